#pragma once

#include <QString>

class QLockFile;

namespace startup {

inline const QString RefusalText = QStringLiteral("程序初始化失败，无法加载配置文件. ");
inline const QString RefusalCaption = QStringLiteral("错误提示");

// The box shown when app.config is missing beside the program.
void showStartupRefusal();

} // namespace startup

// The first copy's run: application object, instance channel, main window,
// message loop. `election` is held while the copy runs; it is released early
// only when the copy refuses to run.
extern "C" Q_DECL_EXPORT int appshell_run_first_copy(int argc, char **argv, QLockFile *election);

// A start that cannot run: shows `text` in the system error box, with an
// application object of its own, and returns once the user dismissed it.
extern "C" Q_DECL_EXPORT void appshell_refuse_start(const char *textUtf8, const char *captionUtf8);
