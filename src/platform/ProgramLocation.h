#pragma once

#include <QString>

namespace platform {

// Directory of the running program file, with a trailing separator. On Linux
// symbolic links are resolved, so a link on the PATH finds the files beside
// its target; on Windows it is the folder of the file that was started (a
// shortcut is resolved by the shell before that). Works before any
// application object exists.
QString programDirectory();

// A Windows path without the "\\?\" prefix of the long-path form:
// "\\?\C:\dir" becomes "C:\dir" and "\\?\UNC\server\share" becomes
// "\\server\share". Other paths, volume GUID paths among them, are returned
// as they are. Qt adds the prefix itself where a path needs it.
QString withoutLongPathPrefix(const QString &path);

} // namespace platform
