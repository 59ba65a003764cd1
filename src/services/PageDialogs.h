#pragma once

#include "engine/BrowserControl.h"

#include <QObject>
#include <QString>

class QDialog;
class QWidget;

namespace engine {
class DialogGate;
}

// The alert, confirm and prompt boxes of one page. Each holds up the page's
// script until answered, never the window: the window can still be closed
// (the boxes then answer "cancel"). Whether a box is shown, and whether it
// offers to stop its document's dialogs, is the program's one rule for
// every dialog of a page (engine/DialogGate.h); a stopped document's box is
// answered "cancel" at once: alert returns, confirm and prompt cancel.
class PageDialogs : public QObject, public PageBoxes
{
    Q_OBJECT

public:
    // Boxes come up over the window of `view`, which takes no input meanwhile.
    PageDialogs(QWidget &view, engine::DialogGate &gate);

    void alert(const QUrl &origin, const QString &caption, const QString &message) override;
    bool confirm(const QUrl &origin, const QString &caption, const QString &message) override;
    bool prompt(const QUrl &origin, const QString &caption, const QString &message, const QString &defaultValue,
                QString *result) override;

private:
    QWidget &m_view;
    engine::DialogGate &m_gate;
};
