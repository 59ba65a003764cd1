// The program entry. It links only Qt Core and Qt Network, so a second start
// hands over to the running copy without loading the browser engine; the
// first copy loads the window part (appshell-gui) and runs it.

#include "platform/ProgramLocation.h"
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

} // namespace

int main(int argc, char **argv)
{
    const QString lockPath = startup::electionLockPath();
    if (lockPath.isEmpty()) // no private place: nothing to meet the running copy in
        return startup::handOverToRunningCopy() ? 0 : runFirstCopy(argc, argv, nullptr);

    // The election: the start that holds the lock runs, and holds it as long
    // as it runs; every other start hands over as soon as that copy listens.
    // The lock passes on only when its holder has ended (a dead holder's lock
    // is taken over at once), never by age: a holder that is slow, or stopped,
    // keeps the others waiting rather than running beside it.
    QLockFile election(lockPath);
    election.setStaleLockTime(0);
    for (;;) {
        if (startup::handOverToRunningCopy())
            return 0;
        if (election.tryLock(ElectionPollMs))
            break;
        if (election.error() != QLockFile::LockFailedError) // no lock to be had here: run alone
            return runFirstCopy(argc, argv, nullptr);
        // A lock of a process that ended, whose number this start now has.
        qint64 holder = 0;
        QString host, application;
        if (election.getLockInfo(&holder, &host, &application) && holder == QCoreApplication::applicationPid()
            && host == QSysInfo::machineHostName())
            election.removeStaleLockFile();
    }
    return runFirstCopy(argc, argv, &election);
}
