// The program entry. It links only Qt Core and Qt Network, so a second start
// hands over to the running copy without loading the browser engine; the
// first copy loads the window part (appshell-gui) and runs it.

#include "platform/ProgramLocation.h"
#include "startup/ElectionLock.h"
#include "startup/InstanceChannel.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLockFile>
#include <QSysInfo>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

using RunFirstCopy = int (*)(int argc, char **argv, QLockFile *election);
using RefuseStart = void (*)(const char *textUtf8, const char *captionUtf8);

// How long one wait for the election lasts before the start looks again for
// a copy that has begun to listen.
constexpr int ElectionPollMs = 200;

void reportIncompleteInstallation(const QString &reason)
{
    const QString text = QStringLiteral("appshell: the installation is incomplete: ") + reason;
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
#ifdef Q_OS_WIN
    // A GUI program has no console to print to: say it in a box as well.
    MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.utf16()), L"appshell", MB_OK | MB_ICONERROR);
#endif
}

int runFirstCopy(int argc, char **argv, QLockFile *election)
{
    // The base name: QLibrary adds what the platform expects, libappshell-gui.so
    // here and appshell-gui.dll on Windows, both beside the program.
    QLibrary gui(platform::programDirectory() + QStringLiteral("appshell-gui"));
    const auto run = reinterpret_cast<RunFirstCopy>(gui.resolve("appshell_run_first_copy"));
    if (!run) {
        reportIncompleteInstallation(gui.errorString());
        return 1;
    }
    return run(argc, argv, election);
}

// A start that cannot go on says why in a box, which the window library
// shows (this program links no widgets).
int refuseStart(const QString &text, const QString &caption)
{
    std::fprintf(stderr, "appshell: %s\n", qUtf8Printable(text));
    QLibrary gui(platform::programDirectory() + QStringLiteral("appshell-gui"));
    if (const auto refuse = reinterpret_cast<RefuseStart>(gui.resolve("appshell_refuse_start")))
        refuse(text.toUtf8().constData(), caption.toUtf8().constData());
    else
        reportIncompleteInstallation(gui.errorString());
    return 0;
}

// The election lock's place holds something no lock can be taken in (a
// directory, a FIFO, a link...): waiting would never end, and opening it
// could block for good.
int refuseLock(const QString &lockPath)
{
    return refuseStart(startup::lockRefusalText(lockPath), startup::LockRefusalCaption);
}

// Handed over to the running copy; one that took the requests but never
// answered (stopped, or hung) is no start that seems to do nothing.
int handedOver(bool answered)
{
    return answered ? 0 : refuseStart(startup::NotAnsweringText, startup::NotAnsweringCaption);
}

} // namespace

int main(int argc, char **argv)
{
    const QString lockPath = startup::electionLockPath();
    bool answered = false;
    if (lockPath.isEmpty()) // no private place: nothing to meet the running copy in
        return startup::handOverToRunningCopy(&answered) ? handedOver(answered) : runFirstCopy(argc, argv, nullptr);

    // The election: the start that holds the lock runs, and holds it as long
    // as it runs; every other start hands over as soon as that copy listens.
    // The lock passes on only when its holder has ended (a dead holder's lock
    // is taken over at once), never by age: a holder that is slow, or stopped,
    // keeps the others waiting rather than running beside it.
    QLockFile election(lockPath);
    election.setStaleLockTime(0);
    quint64 namelessLock = 0;
    for (;;) {
        if (startup::handOverToRunningCopy(&answered))
            return handedOver(answered);
        // Looked at anew each round: the place may change while a start waits.
        if (startup::electionLockShape(lockPath) == startup::LockShape::NotALockFile)
            return refuseLock(lockPath);
        if (election.tryLock(ElectionPollMs))
            break;
        if (election.error() != QLockFile::LockFailedError) // no lock to be had here: run alone
            return runFirstCopy(argc, argv, nullptr);
        qint64 holder = 0;
        QString host, application;
        if (!election.getLockInfo(&holder, &host, &application)) {
            // A file that names no holder: the lock of a start that ended before
            // writing it (a crash, a power cut, a full disk), or no lock at all.
            // A start writes its name right after making the file, so one seen
            // nameless in two rounds is not being written. Removing it only
            // succeeds when no process holds the file's native lock, as every
            // running holder does.
            const quint64 file = startup::lockFileIdentity(lockPath);
            if (file != 0 && file == namelessLock)
                election.removeStaleLockFile();
            namelessLock = file;
            continue;
        }
        namelessLock = 0;
        // A lock of a process that ended, whose number this start now has.
        if (holder == QCoreApplication::applicationPid() && host == QSysInfo::machineHostName())
            election.removeStaleLockFile();
    }
    return runFirstCopy(argc, argv, &election);
}
