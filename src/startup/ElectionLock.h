#pragma once

#include <QString>

namespace startup {

// What stands at the election lock's place, as far as the election cares.
enum class LockShape {
    Absent,      // nothing: the lock can be taken
    LockFile,    // a regular file this user can read and write: a lock, held or left
    NotALockFile // a directory, a FIFO, a device, a socket, a link (dangling or not), or a
                 // file this user cannot read or write: no lock can ever be taken or judged
                 // there, and opening it could block for good (a FIFO)
};

// Looks at the path itself without opening it (so a FIFO never blocks) and
// without following a link.
LockShape electionLockShape(const QString &path);

// Which file stands at the lock's place (none: 0). A file that keeps its
// identity while it names no holder is no lock being written.
quint64 lockFileIdentity(const QString &path);

// What the refusal box says about a lock that is not a lock file.
QString lockRefusalText(const QString &path);
inline const QString LockRefusalCaption = QStringLiteral("错误提示");

} // namespace startup
