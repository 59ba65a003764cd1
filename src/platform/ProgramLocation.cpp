#include "platform/ProgramLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace platform {

QString programDirectory()
{
    QString programFile;
#if defined(Q_OS_WIN)
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    programFile = QString::fromWCharArray(buffer, int(length));
#elif defined(Q_OS_LINUX)
    programFile = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
    QString directory = programFile.isEmpty() ? QCoreApplication::applicationDirPath()
                                              : QFileInfo(programFile).absolutePath();
    directory = QDir::toNativeSeparators(directory);
    if (!directory.endsWith(QDir::separator()))
        directory += QDir::separator();
    return directory;
}

} // namespace platform
