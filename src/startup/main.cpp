// The program entry. It links only Qt Core and Qt Network, so a second start
// hands over to the running copy without loading the browser engine; the
// first copy loads the window part (libappshell-gui) and runs it.

#include "platform/ProgramLocation.h"
#include "startup/InstanceChannel.h"

#include <QLibrary>
#include <QLockFile>
#include <cstdio>

namespace {

using RunFirstCopy = int (*)(int argc, char **argv, QLockFile *election);

constexpr int ElectionWaitMs = 15000;

int runFirstCopy(int argc, char **argv, QLockFile *election)
{
    QLibrary gui(platform::programDirectory() + QStringLiteral("libappshell-gui.so"));
    const auto run = reinterpret_cast<RunFirstCopy>(gui.resolve("appshell_run_first_copy"));
    if (!run) {
        std::fprintf(stderr, "appshell: the installation is incomplete: %s\n",
                     qUtf8Printable(gui.errorString()));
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
