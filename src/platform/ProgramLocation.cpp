#include "platform/ProgramLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <vector>
#include <windows.h>
#endif

namespace platform {
namespace {

#ifdef Q_OS_WIN
// The program file's full name. GetModuleFileNameW truncates to the buffer
// without failing, so the buffer grows until the name fits; paths may be far
// longer than MAX_PATH. Empty when the name cannot be had.
QString moduleFileName()
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    while (buffer.size() <= 65536) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return QString();
        if (length < buffer.size())
            return withoutLongPathPrefix(QString::fromWCharArray(buffer.data(), int(length)));
        buffer.resize(buffer.size() * 2);
    }
    return QString();
}
#endif

} // namespace

QString withoutLongPathPrefix(const QString &path)
{
    const QString prefix = QStringLiteral("\\\\?\\");
    if (!path.startsWith(prefix))
        return path;
    const QString rest = path.mid(prefix.size());
    if (rest.startsWith(QStringLiteral("UNC\\"), Qt::CaseInsensitive))
        return QStringLiteral("\\\\") + rest.mid(4);
    const bool drive = rest.size() >= 2 && rest.at(1) == QLatin1Char(':')
        && rest.at(0).isLetter() && rest.at(0).unicode() < 128;
    return drive ? rest : path;
}

QString programDirectory()
{
    QString programFile;
#if defined(Q_OS_WIN)
    programFile = moduleFileName();
#elif defined(Q_OS_LINUX)
    programFile = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
    QString directory = programFile.isEmpty()
        ? QCoreApplication::applicationDirPath()
        : QFileInfo(QDir::fromNativeSeparators(programFile)).absolutePath();
    directory = QDir::toNativeSeparators(directory);
    if (!directory.endsWith(QDir::separator()))
        directory += QDir::separator();
    return directory;
}

} // namespace platform
