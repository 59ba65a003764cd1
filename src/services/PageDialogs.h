#pragma once

#include "engine/BrowserControl.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QCheckBox;
class QDialog;
class QWidget;

// The alert, confirm and prompt boxes of one page. Each holds up the page's
// script until answered, never the window: the window can still be closed
// (the boxes then answer "cancel" and any further one is answered at once),
// and from the second box a page shows, the user may stop it showing more
// until it is loaded again.
class PageDialogs : public QObject, public PageBoxes
{
    Q_OBJECT

public:
    // Boxes come up over the window of `view`, which takes no input meanwhile.
    explicit PageDialogs(QWidget &view);

    void alert(const QString &caption, const QString &message) override;
    bool confirm(const QString &caption, const QString &message) override;
    bool prompt(const QString &caption, const QString &message, const QString &defaultValue,
                QString *result) override;

    // A new document in the page: it may show boxes again.
    void pageChanged() override;
    // Answers every open box with "cancel" and every further one at once.
    void endAll() override;
    bool isShowing() const { return !m_open.isEmpty(); }

signals:
    // The last open box closed after endAll().
    void ended();

private:
    bool answersAtOnce() const { return m_ending || m_stopped; }
    QCheckBox *stopBox();
    bool run(QDialog &dialog, QCheckBox *stop);

    QWidget &m_view;
    int m_shown = 0;
    bool m_stopped = false;
    bool m_ending = false;
    QList<QPointer<QDialog>> m_open;
};
