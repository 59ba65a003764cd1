#include "window/StatusBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

StatusBar::StatusBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(window::StatusBarHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
}

void StatusBar::setPanelWidths(const window::PanelWidths &widths)
{
    if (widths == m_widths)
        return;
    m_widths = widths;
    update();
}

QRect StatusBar::panelRect(int panel) const
{
    const int progressLeft = m_widths.state;
    const int noticeLeft = progressLeft + m_widths.progress;
    switch (panel) {
    case 0:
        return QRect(0, 0, m_widths.state, height());
    case 1:
        return QRect(progressLeft, 0, m_widths.progress, height());
    default:
        return QRect(noticeLeft, 0, qMax(0, width() - noticeLeft), height());
    }
}

void StatusBar::setPanelText(int panel, const QString &text)
{
    if (m_texts[panel] == text)
        return;
    m_texts[panel] = text;
    update(panelRect(panel));
}

QString StatusBar::panelText(int panel) const
{
    return m_texts[panel];
}

void StatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int margin = 2;
    // Panel 0: plain text, no bevel.
    painter.drawText(panelRect(0).adjusted(margin, 0, -margin, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     m_texts[0]);
    // Panel 2: lowered, right-aligned text.
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = panelRect(2);
    frame.lineWidth = 1;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, this);
    painter.drawText(panelRect(2).adjusted(margin, 0, -margin - 2, 0), Qt::AlignVCenter | Qt::AlignRight,
                     m_texts[2]);
    if (onDrawPanel)
        onDrawPanel(1, panelRect(1));
}
