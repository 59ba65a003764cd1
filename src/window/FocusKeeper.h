#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Gives a window's keyboard focus back to the widget that had it last, once
// the window is in front again and that widget takes input: after any
// dialog over the window (a page's box or dialog window, printing, sign-in,
// saving), however it closed. A dialog that disables the window's page while
// it is open takes the focus from it for good otherwise: Qt moves focus off a
// widget as it is disabled and never brings it back, and a first Tab then
// starts the page's tab order from its top. The page keeps its own focused
// element meanwhile, so a key typed next lands where it was.
class FocusKeeper : public QObject
{
public:
    // Watches `window` and the widgets below `content` (whose input a dialog
    // may turn off while it is open).
    FocusKeeper(QWidget &window, QWidget &content);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void remember(QWidget *now);
    void restoreSoon();
    void restore();

    QWidget &m_window;
    QWidget &m_content;
    QPointer<QWidget> m_last;
    bool m_pending = false;
};
