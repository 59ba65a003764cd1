#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QWebEngineView;

// Find in the page (Ctrl+F): a bar above the status bar. Typing searches,
// Enter goes to the next match, Shift+Enter to the previous, Escape closes
// the bar and clears the highlight.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    FindBar(QWebEngineView &view, QWidget *parent);

    void open();
    void dismiss();
    void findNext();
    void findPrevious();

    QLineEdit *edit = nullptr;
    QLabel *status = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void find(bool backward);

    QWebEngineView &m_view;
    QTimer m_typing;
};
