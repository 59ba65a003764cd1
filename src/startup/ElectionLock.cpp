#include "startup/ElectionLock.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace startup {

LockShape electionLockShape(const QString &path)
{
#ifdef Q_OS_WIN
    // The lock lives in the user's own temporary folder; Windows has no FIFOs
    // at a path, and the lock file API fails rather than blocks.
    return QFile::exists(path) ? LockShape::LockFile : LockShape::Absent;
#else
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::lstat(native.constData(), &info) != 0)
        return errno == ENOENT ? LockShape::Absent : LockShape::NotALockFile;
    if (!S_ISREG(info.st_mode))
        return LockShape::NotALockFile;
    if (::access(native.constData(), R_OK | W_OK) == 0)
        return LockShape::LockFile;
    // Gone since it was looked at: another start took over a dead holder's
    // lock, which removes the file before making it anew.
    return errno == ENOENT ? LockShape::Absent : LockShape::NotALockFile;
#endif
}

quint64 lockFileIdentity(const QString &path)
{
#ifdef Q_OS_WIN
    const QDateTime made = QFileInfo(path).birthTime();
    return made.isValid() ? quint64(made.toMSecsSinceEpoch()) : 0;
#else
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return (quint64(info.st_dev) << 40) ^ quint64(info.st_ino);
#endif
}

QString lockRefusalText(const QString &path)
{
    return QStringLiteral("程序无法启动：单实例锁 %1 不是本程序可用的锁文件（它是目录、管道、链接，或无法读写的文件）。"
                          "请删除它后再启动程序。")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace startup
