#include "window/StatusBar.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionProgressBar>

PanelProgressBar::PanelProgressBar()
{
    // Its steps reach the screen through its status bar; its own repaint on
    // each step would paint and flush the window at once.
    setUpdatesEnabled(false);
}

void PanelProgressBar::setRange(int minimum, int maximum)
{
    // QProgressBar raises a maximum below the minimum to the minimum, so setRange(5, 3) ends as 5
    // to 5. The stored bounds are therefore compared, not the arguments.
    const int oldMinimum = QProgressBar::minimum(), oldMaximum = QProgressBar::maximum();
    QProgressBar::setRange(minimum, maximum);
    if ((QProgressBar::minimum() != oldMinimum || QProgressBar::maximum() != oldMaximum) && onRangeChanged)
        onRangeChanged();
}

StatusBar::StatusBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(window::StatusBarHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    m_nextFrame.setSingleShot(true);
    connect(&m_nextFrame, &QTimer::timeout, this, &StatusBar::paintPending);
}

StatusBar::~StatusBar()
{
    // A child progress bar is destroyed later, by the QWidget base, when the members here are
    // already gone, so its filter and callback are removed first.
    setProgressBar(nullptr);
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
    // With state 663 and progress 150, panel 1 starts at 663 and panel 2 at 813, which leaves 300
    // in a bar 1113 wide. The notice width is not read.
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
    paintSoon(panelRect(panel));
    // A screen reader reads the panel's text as its name (window/Accessibility.cpp).
    if (QAccessible::isActive() && panel != 1) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        changed.setChild(panel == 0 ? 0 : 1);
        QAccessible::updateAccessibility(&changed);
    }
}

QString StatusBar::panelText(int panel) const
{
    return m_texts[panel];
}

void StatusBar::setProgressBar(PanelProgressBar *bar)
{
    // Detaching first also keeps a bar that is set twice from being connected twice.
    if (m_progressBar) {
        m_progressBar->removeEventFilter(this);
        m_progressBar->onRangeChanged = nullptr;
        m_progressBar->disconnect(this);
    }
    m_progressBar = bar;
    if (!bar)
        return;
    bar->installEventFilter(this);
    const auto changed = [this] {
        if (m_progressBar)
            paintSoon(m_progressBar->geometry());
    };
    connect(bar, &QProgressBar::valueChanged, this, changed);
    bar->onRangeChanged = changed;
}

bool StatusBar::eventFilter(QObject *watched, QEvent *event)
{
    // These events change what paintEvent draws without a new value. The whole panel is repainted,
    // as the bar's former place must be cleared too.
    if (watched == m_progressBar) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
            paintSoon(panelRect(1));
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int StatusBar::frameMs() const
{
    return window::frameMs(screen() ? screen()->refreshRate() : 0);
}

// The first change after a quiet frame is painted with the next paint of the
// window; those that follow within the frame wait for its end and are painted
// together.
void StatusBar::paintSoon(const QRect &rect)
{
    if (m_painting)
        return; // the paint under way draws it (the progress bar placed by its owner)
    m_pending += rect;
    if (m_nextFrame.isActive())
        return;
    // With a 17 ms frame and the last paint 5 ms ago, the timer runs for 12 ms, and changes in
    // that time only join m_pending.
    const int delay = window::paintDelayMs(m_lastPaint.isValid() ? m_lastPaint.elapsed() : -1, frameMs());
    if (delay == 0)
        paintPending();
    else
        m_nextFrame.start(delay);
}

void StatusBar::paintPending()
{
    if (!m_pending.isEmpty())
        update(m_pending);
    m_pending = QRegion();
}

void StatusBar::paintEvent(QPaintEvent *)
{
    m_lastPaint.start();
    const QScopedValueRollback painting(m_painting, true);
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
    // Panel 1: the progress bar, where its owner placed it.
    if (m_progressBar && m_progressBar->parentWidget() == this && m_progressBar->isVisible()) {
        QStyleOptionProgressBar option;
        m_progressBar->initStyleOption(&option);
        option.rect = m_progressBar->geometry();
        // The style's rounded outline reaches a pixel past the bar; drawn there, it
        // would outlive the bar, as a hidden bar repaints only its own panel.
        painter.setClipRect(option.rect, Qt::IntersectClip);
        m_progressBar->style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, m_progressBar);
    }
}
