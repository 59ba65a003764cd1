// The program entry. It links only Qt Core and Qt Network, so a second start
// hands over to the running copy without loading the browser engine; the
// first copy loads the window part (appshell-gui) and runs it.

#include "platform/ProgramLocation.h"
#include "startup/InstanceChannel.h"

#include <QLibrary>
#include <QLockFile>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

using RunFirstCopy = int (*)(int argc, char **argv, QLockFile *election);

constexpr int ElectionWaitMs = 15000;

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
    if (startup::handOverToRunningCopy())
        return 0;

    // Starts that race are put in a row: the first becomes the running copy,
    // the others find it once it listens. A lock left by a dead copy is taken over.
    const QString lockPath = startup::electionLockPath();
    QLockFile election(lockPath);
    const bool elected = !lockPath.isEmpty() && election.tryLock(ElectionWaitMs);
    if (startup::handOverToRunningCopy())
        return 0;
    return runFirstCopy(argc, argv, elected ? &election : nullptr);
}
