#include "window/FocusKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

FocusKeeper::FocusKeeper(QWidget &window, QWidget &content) : QObject(&window), m_window(window), m_content(content)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { remember(now); });
    window.installEventFilter(this);
    content.installEventFilter(this);
}

void FocusKeeper::remember(QWidget *now)
{
    if (now && now->window() == &m_window)
        m_last = now;
}

bool FocusKeeper::eventFilter(QObject *, QEvent *event)
{
    // In front again, or its page taking input again (a dialog lets the
    // page go only after it is gone, or just before): whichever comes last.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::EnabledChange)
        restoreSoon();
    return false;
}

// Once the event that brought the window back is done: the window's own
// handling of it (Qt's focus on activation) comes first.
void FocusKeeper::restoreSoon()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        restore();
    });
}

void FocusKeeper::restore()
{
    if (!m_window.isActiveWindow() || !m_content.isEnabled() || !m_last)
        return;
    // Focus the user or the page put elsewhere in the window stays there.
    if (QWidget *current = m_window.focusWidget(); current && current->isEnabled() && current->isVisible())
        return;
    if (m_last->window() == &m_window && m_last->isEnabled() && m_last->isVisible())
        m_last->setFocus(Qt::ActiveWindowFocusReason);
}
