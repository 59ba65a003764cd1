#include "services/PageServiceRules.h"

#include "channel/PageSource.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <cmath>

namespace services {

// Works in a fixed order: folders off, characters dropped or replaced, ends stripped, length cut
// last. The ends can only be judged once invisible characters are gone, or one in front of a dot
// would shield it from the stripping.
QString safeFileName(const QString &suggested)
{
    QString name = suggested;
    // Backslashes count as separators on every platform, so "C:\dir\a.txt" gives "a.txt" on Linux
    // too. A name ending in a separator leaves an empty last part and ends up as "download".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString cleaned;
    for (QChar c : name) {
        // Invisible, and they change how the rest reads ("invoice\u202Efdp.sh"
        // shows as "invoicehs.pdf"): dropped.
        const QChar::Category category = c.category();
        if (category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            continue;
        // Control characters and the reserved ones become "_" instead of vanishing, so "a:b" and
        // "ab" stay different names. The halves of a surrogate pair match neither test and pass
        // through in order, which keeps the pair whole.
        const bool forbidden = category == QChar::Other_Control
            || QStringView(u"<>:\"|?*").contains(c);
        cleaned.append(forbidden ? QLatin1Char('_') : c);
    }
    // Takes off other Unicode blanks, such as a no-break space, at both ends; the loops below look
    // for the dot and the plain space only, in any mixture.
    cleaned = cleaned.trimmed();
    // A leading dot hides the file, and with "." or ".." it names a folder.
    while (cleaned.startsWith(QLatin1Char('.')) || cleaned.startsWith(QLatin1Char(' ')))
        cleaned.remove(0, 1);
    // Windows drops trailing dots and blanks.
    while (cleaned.endsWith(QLatin1Char('.')) || cleaned.endsWith(QLatin1Char(' ')))
        cleaned.chop(1);
    // Names made of nothing but dots and blanks, "..." for one, arrive here empty.
    if (cleaned.isEmpty())
        return QStringLiteral("download");
    return fitDownloadFileName(cleaned);
}

namespace {

// The longest start of `text` that takes at most `bytes` in UTF-8, not
// splitting a character.
QString fitBytes(const QString &text, qsizetype bytes)
{
    // Adds whole characters while they fit and stops at the first that does not, so the result is
    // a true prefix. With 4 bytes, "éàx" gives "éà": 2 + 2 fill the room and "x" would make 5. A
    // limit of zero or less gives an empty string.
    QString kept;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size();) {
        // Characters outside the basic plane take two UTF-16 units. They are measured and copied
        // together, since half a pair is not valid text and has no UTF-8 form of its own.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        const qsizetype size = character.toUtf8().size();
        if (used + size > bytes)
            break;
        kept += character;
        used += size;
        i += units;
    }
    return kept;
}

} // namespace

QString fitDownloadFileName(const QString &name)
{
    // The room is 255 - 9 = 246 bytes, as ".download" is added to the name while the engine
    // writes. File systems count bytes, not characters, hence the UTF-8 sizes.
    const qsizetype limit = MaxFileNameBytes - PartialFileSuffix.toUtf8().size();
    if (name.toUtf8().size() <= limit)
        return name;
    // The extension says what the file is: kept when it is a short one.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The 16 includes the dot, and a dot in first place does not start an extension. Anything
    // longer is treated as part of the base and may be cut. At three bytes for each unit after the
    // dot an extension takes at most 46 bytes, so the base keeps at least 200.
    const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    const QString base = name.left(name.size() - extension.size());
    // 300 letters and ".pdf" become 242 letters and ".pdf", 246 bytes in all.
    return fitBytes(base, limit - extension.toUtf8().size()) + extension;
}

bool desktopWouldRun(const QString &fileName, const QString &mimeType, bool executable)
{
    if (executable)
        return true;
    // Launchers, scripts the desktop hands to a shell, programs, and the
    // packages and bundles it hands to an installer, by names the desktop's
    // type database may not know.
    static const QStringList runSuffixes{
        "desktop", "kdelnk", "sh", "bash", "zsh", "csh", "tcsh", "ksh", "fish", "command", "run", "bin",
        "appimage", "flatpak", "flatpakref", "flatpakrepo", "snap", "deb", "udeb", "ddeb", "rpm", "apk", "xpi",
        "crx", "msix", "appx", "exe", "com", "scr", "pif", "bat", "cmd", "msi", "jar", "jnlp", "ps1", "vbs",
        "vbe", "wsf", "hta", "lnk"};
    const QString suffix = fileName.section(QLatin1Char('.'), -1).toLower();
    if (fileName.contains(QLatin1Char('.')) && runSuffixes.contains(suffix))
        return true;
    // By type: the content's and those of the name, as the desktop's type
    // database (shared-mime-info) has them, with every type each is a kind
    // of: a Perl or Python script is a kind of program, an Android package
    // a kind of Java program.
    static const QStringList runTypes{
        "application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
        "application/x-desktop", "application/x-shellscript", "application/x-csh",
        "application/x-ms-dos-executable", "application/x-msdownload", "application/x-msi",
        "application/x-ms-shortcut", "application/x-java-archive", "application/x-java-jnlp-file",
        "application/vnd.appimage", "application/x-iso9660-appimage", "application/x-bat",
        "application/vnd.debian.binary-package", "application/x-rpm", "application/vnd.flatpak",
        "application/vnd.flatpak.ref", "application/vnd.flatpak.repo", "application/x-flatpak-ref",
        "application/vnd.snap", "application/vnd.android.package-archive", "application/x-xpinstall"};
    const QMimeDatabase database;
    QList<QMimeType> types = database.mimeTypesForFileName(fileName);
    types.append(database.mimeTypeForName(mimeType));
    if (runTypes.contains(mimeType))
        return true; // a name the database does not know
    for (const QMimeType &type : std::as_const(types)) {
        if (!type.isValid())
            continue;
        const QStringList kinds = QStringList{type.name()} + type.aliases() + type.allAncestors();
        for (const QString &kind : kinds) {
            if (runTypes.contains(kind))
                return true;
        }
    }
    return false;
}

bool desktopWouldRunFile(const QString &path)
{
    const QFileInfo file(path);
    const bool executable = file.permissions() & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther);
    return desktopWouldRun(file.fileName(), QMimeDatabase().mimeTypeForFile(file).name(), executable);
}

QString refusedToOpenText(const QString &fileName)
{
    return QStringLiteral("“%1”是程序、安装包、脚本或启动器，打开它就会运行或安装它，因此不直接打开。\n"
                          "如确认它可信，请在所在文件夹中自行处理。是否打开所在文件夹？")
        .arg(fileName);
}

QString suggestedSavePath(const QString &folder, const QString &suggestedName)
{
    // The name is cleaned before it is joined, because QDir::filePath returns an absolute name as
    // it is and would ignore the folder. "/etc/passwd" lands in the folder as "passwd".
    return QDir(folder).filePath(safeFileName(suggestedName));
}

QString byteSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    // Below 10 KB one decimal is shown, from there on none: 1536 bytes give "1.5 KB", 10240 give
    // "10 KB".
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(QString::number(bytes / 1024.0, 'f', bytes < 10 * 1024 ? 1 : 0));
    if (bytes < 1024LL * 1024 * 1024)
        return QStringLiteral("%1 MB").arg(QString::number(bytes / (1024.0 * 1024.0), 'f', 1));
    return QStringLiteral("%1 GB").arg(QString::number(bytes / (1024.0 * 1024.0 * 1024.0), 'f', 2));
}

int downloadPercent(qint64 received, qint64 total)
{
    // An unknown size is -1 and an empty file has 0; neither can be divided by.
    if (total <= 0)
        return -1;
    // Caps the result when more arrives than was announced.
    if (received >= total)
        return 100;
    // Multiplied first, as received / total in integers would be 0. The division rounds down: 999
    // of 1000 gives 99, so 100 appears only when everything has arrived.
    return int(received * 100 / total);
}

QString interruptReasonText(int reason)
{
    using R = QWebEngineDownloadRequest;
    switch (reason) {
    case R::FileAccessDenied:
        return QStringLiteral("没有权限写入所选位置");
    case R::FileNoSpace:
        return QStringLiteral("磁盘空间不足");
    case R::FileNameTooLong:
        return QStringLiteral("文件名太长");
    case R::FileTooLarge:
        return QStringLiteral("文件太大");
    case R::FileVirusInfected:
    case R::FileBlocked:
    case R::FileSecurityCheckFailed:
        return QStringLiteral("文件被系统阻止");
    case R::FileFailed:
    case R::FileTransientError:
    case R::FileTooShort:
    case R::FileHashMismatch:
        return QStringLiteral("无法写入文件");
    case R::NetworkTimeout:
        return QStringLiteral("网络连接超时");
    case R::NetworkFailed:
    case R::NetworkDisconnected:
    case R::NetworkServerDown:
    case R::NetworkInvalidRequest:
        return QStringLiteral("网络连接中断");
    case R::ServerUnauthorized:
    case R::ServerForbidden:
        return QStringLiteral("服务器拒绝访问该文件");
    case R::ServerCertProblem:
        return QStringLiteral("服务器证书有问题");
    case R::ServerUnreachable:
        return QStringLiteral("服务器上找不到该文件");
    case 38: // the server sent less than it announced
    case R::ServerFailed:
    case R::ServerBadContent:
        return QStringLiteral("服务器传输失败");
    case R::UserCanceled:
        return QStringLiteral("已取消");
    case 41: // the program was closing
        return QStringLiteral("程序关闭时下载被中止");
    // Also takes 0, the value a DownloadProgress starts with, and codes not listed above.
    default:
        return QStringLiteral("未知错误");
    }
}

QString downloadStatusText(const DownloadProgress &progress)
{
    switch (progress.phase) {
    case DownloadPhase::Running:
        // Without a known total only the amount received is shown.
        if (progress.total > 0)
            return QStringLiteral("正在下载… %1 / %2").arg(byteSizeText(progress.received), byteSizeText(progress.total));
        return QStringLiteral("正在下载… %1").arg(byteSizeText(progress.received));
    case DownloadPhase::Finished:
        // Uses the received count, which is right even if the total was never known.
        return QStringLiteral("下载完成，%1").arg(byteSizeText(progress.received));
    case DownloadPhase::Failed:
        return QStringLiteral("下载失败：%1").arg(interruptReasonText(progress.interruptReason));
    case DownloadPhase::Cancelled:
        return QStringLiteral("已取消");
    }
    return QString();
}

QString hostText(const QUrl &url)
{
    const int port = url.port();
    // Other schemes get -1, which no explicit port equals, so their port is always shown. https
    // with 443 gives the bare host, http with 443 gives "host:443".
    const int schemePort = url.scheme() == QLatin1String("https") ? 443 : url.scheme() == QLatin1String("http") ? 80 : -1;
    if (port < 0 || port == schemePort)
        return url.host();
    return QStringLiteral("%1:%2").arg(url.host()).arg(port);
}

QString signInPrompt(const QString &host, const QString &realm, bool proxy)
{
    QString text = proxy ? QStringLiteral("代理服务器 %1 要求输入用户名和密码。").arg(host)
                         : QStringLiteral("服务器 %1 要求输入用户名和密码。").arg(host);
    // The realm is the server's own wording, so it stands in quotes on a line that says who
    // speaks. It is filled into a separate template, which keeps a "%1" inside it from being
    // replaced.
    if (!realm.isEmpty())
        text += QStringLiteral("\n该服务器提示：“%1”").arg(realm);
    return text;
}

QString certificateFaultText(int errorType)
{
    using E = QWebEngineCertificateError;
    switch (errorType) {
    case E::CertificateCommonNameInvalid:
        return QStringLiteral("证书上的名称与网站地址不符");
    case E::CertificateDateInvalid:
        return QStringLiteral("证书已过期或尚未生效");
    case E::CertificateAuthorityInvalid:
        return QStringLiteral("证书不是由受信任的机构颁发的");
    case E::CertificateRevoked:
        return QStringLiteral("证书已被颁发机构吊销");
    case E::CertificateWeakSignatureAlgorithm:
    case E::CertificateWeakKey:
        return QStringLiteral("证书使用的加密强度不足");
    case E::CertificateNameConstraintViolation:
    case E::CertificateNonUniqueName:
        return QStringLiteral("证书对该网站无效");
    case E::CertificateValidityTooLong:
        return QStringLiteral("证书的有效期过长");
    case E::SslObsoleteVersion:
        return QStringLiteral("网站使用的安全协议已过时");
    case E::CertificateNoRevocationMechanism:
    case E::CertificateUnableToCheckRevocation:
        return QStringLiteral("无法检查证书是否已被吊销");
    default:
        return QStringLiteral("证书无效");
    }
}

QString certificateErrorPage(const QString &host, const QString &fault)
{
    // Both values are escaped, as they go into HTML. They are passed in one arg() call, which
    // fills the places in a single pass, so a "%2" within the first value is left alone.
    return channel::pageFile(QStringLiteral("services/pages/certificate-error.html"))
        .arg(host.toHtmlEscaped(), fault.toHtmlEscaped());
}

QString clientCertificateLabel(const QString &subject, const QString &issuer, const QDateTime &expiry)
{
    return QStringLiteral("%1（颁发者：%2，有效期至 %3）")
        .arg(subject, issuer, expiry.toString(QStringLiteral("yyyy-MM-dd")));
}

QString clientCertificatePrompt(const QString &host)
{
    return QStringLiteral("网站 %1 要求提供证书以确认您的身份。\n请选择一个证书：").arg(host);
}

// Relies on ZoomSteps being in ascending order. The 0.001 absorbs rounding in the factor read
// back: at 1.0999999 the next step is 1.25, not 1.1 again, which would look like a dead key. A
// factor between steps goes to the nearest one above, 0.95 to 1.0.
qreal zoomedIn(qreal current)
{
    for (qreal step : ZoomSteps) {
        if (step > current + 0.001)
            return step;
    }
    return ZoomSteps.last();
}

qreal zoomedOut(qreal current)
{
    for (auto it = ZoomSteps.crbegin(); it != ZoomSteps.crend(); ++it) {
        if (*it < current - 0.001)
            return *it;
    }
    // At or below the smallest step the factor stays at 0.25, or comes back to it.
    return ZoomSteps.first();
}

QString findStatusText(const QString &searched, int activeMatch, int numberOfMatches)
{
    // Tested first: an empty search has no matches either, but should not report a failure.
    if (searched.isEmpty())
        return QString();
    if (numberOfMatches <= 0)
        return QStringLiteral("无匹配项");
    return QStringLiteral("第 %1 项，共 %2 项").arg(activeMatch).arg(numberOfMatches);
}

QList<QKeySequence> shortcutsFor(ShellCommand command)
{
    switch (command) {
    case ShellCommand::Find:
        return {QKeySequence(Qt::CTRL | Qt::Key_F)};
    case ShellCommand::Print:
        return {QKeySequence(Qt::CTRL | Qt::Key_P)};
    case ShellCommand::ZoomIn:
        // Ctrl and the "+/=" key, with or without Shift, and the keypad's plus.
        // Qt offers Ctrl+Shift+"=" both as Ctrl+Shift+= and as Ctrl++; a
        // command listing both matches one key press twice, and Qt then calls
        // the press ambiguous and runs nothing. So each key is listed once,
        // as the character it types: Ctrl++ covers Shift+"=" and the keypad.
        return {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)};
    case ShellCommand::ZoomOut:
        return {QKeySequence(Qt::CTRL | Qt::Key_Minus)};
    case ShellCommand::ZoomReset:
        return {QKeySequence(Qt::CTRL | Qt::Key_0)};
    case ShellCommand::Back:
        return {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)};
    case ShellCommand::Forward:
        return {QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward)};
    }
    return {};
}

int wheelZoomDirection(int angleDeltaY, Qt::KeyboardModifiers modifiers)
{
    // Drops modifiers such as the keypad's, which would otherwise spoil the exact comparison
    // below. Ctrl with Shift, Alt or Meta is not a zoom.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::ControlModifier || angleDeltaY == 0)
        return 0;
    // Only the sign counts, so one event is one step however far the wheel turned.
    return angleDeltaY > 0 ? 1 : -1;
}

bool grantsPermission(int)
{
    // Notifications, location, camera, microphone, screen capture and mouse
    // lock: the web application was built for a browser that had none of
    // them, and none of them is needed to use it.
    return false;
}

} // namespace services
