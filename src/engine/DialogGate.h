#pragma once

#include "engine/DialogRules.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <functional>

class QCheckBox;
class QDialog;
class QEventLoop;
class QWidget;

namespace engine {

// Every dialog a page causes passes here, whatever its kind (boxes, modal
// and modeless dialogs, printing, sign-in, a download's save dialog): one
// rule (DialogRules.h) decides whether it is shown, offers the way to stop
// its document's dialogs, and answers a stopped document's request as
// cancelled, saying so in the page's window. Dialogs the engine waits for run
// here too, in a loop of their own: never modal for the window system, so
// that no page can take a window's close box away; closing the main window
// ends every one of them. One for the program (BrowserProfile).
class DialogGate : public QObject
{
    Q_OBJECT

public:
    explicit DialogGate(QObject *parent = nullptr);
    ~DialogGate() override;

    // Milliseconds on a steady clock (tests give their own).
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);

    // A page's document asks for a dialog. `view` is the page's view (a
    // browser control), `origin` the address of the document that asks.
    struct Ticket
    {
        QPointer<QWidget> view;
        QString origin;
        bool granted = false;
        bool offerStop = false;
        bool stopsPage = false; // the stop offered is the whole page's
    };
    Ticket open(QWidget &view, const QUrl &origin);
    // The dialog of `ticket` closed; the user ticked the stop or not.
    void close(const Ticket &ticket, bool stopChosen);

    // The box that offers to stop the document's dialogs, for `ticket`'s
    // dialog: none when not offered.
    QCheckBox *stopBox(const Ticket &ticket, QWidget *parent) const;

    // Shows `dialog` over its window and returns its result once it is
    // answered, or QDialog::Rejected once it was ended. The page's view takes
    // no input meanwhile; everything else of the program goes on.
    int exec(QDialog &dialog, QWidget *view);
    // The same for a dialog that hands its result over only from its own
    // exec() (Qt's page set-up). It must have no parent: modal to no window,
    // it takes no window's close box.
    int execOwnLoop(QDialog &dialog, QWidget *view);

    // Ends every dialog of `view`'s page (its window closes): each open one
    // answered "cancel", every further one refused at once.
    void endFor(QWidget &view);
    // Ends every dialog of the program and refuses every further one, until
    // resume() (the program ends; its main window goes).
    void endAll();
    void resume() { m_endingAll = false; }
    bool isEnding(const QWidget *view) const;
    // A dialog of `view` runs in a loop here.
    bool isRunning(const QWidget *view) const;

    // Downloads: the places a document asked for; once it is stopped, a
    // request of its page to one of them is not sent.
    void noteDownload(const Ticket &ticket, const QUrl &address);
    bool blocksRequest(QWidget &view, const QUrl &origin, const QUrl &address);

    // Tells the page's window that a stopped document was answered.
    void reportStopped(QWidget *view) const;

signals:
    // The last dialog running for `view` returned after endFor().
    void endedFor(QWidget *view);
    // endAll(): every dialog of every page goes.
    void endingAll();

private:
    using Key = QPair<const QWidget *, QString>;
    struct Document
    {
        DocumentDialogs dialogs;
        QList<QUrl> downloads;
    };
    struct Running
    {
        QPointer<QDialog> dialog;
        const QWidget *view = nullptr;
    };
    Document &documentOf(QWidget &view, const QString &origin);
    void watch(QWidget &view);
    void newDocument(const QWidget *view, const QString &origin);
    void updateInput(QWidget *view);
    int run(QDialog &dialog, QWidget *view, const std::function<int()> &loop);

    Clock m_clock;
    QElapsedTimer m_steady;
    QHash<Key, Document> m_documents;
    QHash<const QWidget *, PageDialogs> m_pages;
    QSet<const QWidget *> m_watched;
    QSet<const QWidget *> m_ending;
    QHash<const QWidget *, bool> m_viewWasEnabled;
    QList<Running> m_running;
    bool m_endingAll = false;
};

} // namespace engine
