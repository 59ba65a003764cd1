#include "services/FindBar.h"

#include "services/PageServiceRules.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEngineView>

FindBar::FindBar(QWebEngineView &view, QWidget *parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("findBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *label = new QLabel(services::FindLabel, this);
    edit = new QLineEdit(this);
    label->setBuddy(edit);
    auto *previous = new QToolButton(this);
    previous->setText(services::FindPreviousText);
    auto *next = new QToolButton(this);
    next->setText(services::FindNextText);
    status = new QLabel(this);
    auto *closeButton = new QToolButton(this);
    closeButton->setText(services::CloseText);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(status, 1);
    layout->addWidget(closeButton);

    edit->installEventFilter(this);
    // Searches once typing pauses: a search per key overtakes itself in the
    // engine, whose answers then come back empty.
    m_typing.setSingleShot(true);
    m_typing.setInterval(150);
    connect(&m_typing, &QTimer::timeout, this, [this] { find(false); });
    connect(edit, &QLineEdit::textChanged, &m_typing, qOverload<>(&QTimer::start));
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(closeButton, &QToolButton::clicked, this, &FindBar::dismiss);
    // What was searched while the page was still arriving is searched again
    // in the whole page (the engine goes on from the match it highlighted).
    connect(&m_view, &QWebEngineView::loadFinished, this, [this] {
        if (isVisible() && !edit->text().isEmpty())
            find(false);
    });
    hide();
}

void FindBar::open()
{
    show();
    edit->setFocus(Qt::ShortcutFocusReason);
    edit->selectAll();
    if (!edit->text().isEmpty())
        find(false);
}

void FindBar::dismiss()
{
    hide();
    status->clear();
    m_view.page()->findText(QString()); // clears the highlight
    m_view.setFocus();
}

void FindBar::findNext()
{
    find(false);
}

void FindBar::findPrevious()
{
    find(true);
}

void FindBar::find(bool backward)
{
    m_typing.stop();
    const QString text = edit->text();
    if (text.isEmpty()) {
        status->clear();
        m_view.page()->findText(QString());
        return;
    }
    // Typing searches at every key; the engine drops the searches overtaken
    // by the next one, so only the answer for what the bar now holds counts.
    m_view.page()->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
                            [bar = QPointer<FindBar>(this), text](const QWebEngineFindTextResult &result) {
                                if (!bar || bar->edit->text() != text)
                                    return;
                                bar->status->setText(services::findStatusText(text, result.activeMatch(),
                                                                            result.numberOfMatches()));
                            });
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
