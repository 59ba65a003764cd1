#pragma once

#include <QDateTime>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QUrl>

// The decisions behind what the shell does for a page: downloads, sign-in,
// certificates, zoom, find and the keyboard. Free of any widget or engine.
namespace services {

// --- Downloads ---

// A file name from a server cannot choose the folder nor hide itself: only
// its last part is kept, characters no file system takes are replaced,
// invisible characters that change how a name reads (bidirectional
// overrides and isolates, other format characters) are dropped, so are
// leading dots and blanks, and it is cut to fit (fitDownloadFileName). An
// empty name becomes "download".
QString safeFileName(const QString &suggested);

// The engine writes into "<name>.download": the name is cut, its extension
// kept where it can be, so that this fits a file system's 255 bytes.
inline constexpr int MaxFileNameBytes = 255;
inline const QString PartialFileSuffix = QStringLiteral(".download");
QString fitDownloadFileName(const QString &name);

// Where the save dialog starts: the suggested name in `folder`.
QString suggestedSavePath(const QString &folder, const QString &suggestedName);

enum class DownloadPhase { Running, Finished, Failed, Cancelled };

struct DownloadProgress
{
    DownloadPhase phase = DownloadPhase::Running;
    qint64 received = 0;
    qint64 total = -1; // unknown
    int interruptReason = 0; // QWebEngineDownloadRequest::DownloadInterruptReason
};

// "1.5 MB", "812 KB", "40 字节".
QString byteSizeText(qint64 bytes);

// 0..100, or -1 while the size is unknown.
int downloadPercent(qint64 received, qint64 total);

// Why a download stopped, in the user's words.
QString interruptReasonText(int reason);

// The line under a download's name.
QString downloadStatusText(const DownloadProgress &progress);

inline const QString DownloadWindowTitle = QStringLiteral("下载");
inline const QString SaveDialogTitle = QStringLiteral("另存为");
inline const QString OpenFileText = QStringLiteral("打开文件");
inline const QString OpenFolderText = QStringLiteral("打开所在文件夹");
inline const QString CancelDownloadText = QStringLiteral("取消");

// Whether the desktop, handed the file to open, would run or install it
// rather than show it: executable (`executable`: any execute bit of its
// mode), a launcher (.desktop), a script or another program, a package or
// bundle an installer takes (.deb, .rpm, .flatpak, .snap, .AppImage, ...),
// by its name or its content's type (`mimeType`), and by every type the
// desktop's type database says those types are a kind of.
bool desktopWouldRun(const QString &fileName, const QString &mimeType, bool executable);
// The same for the file at `path`: its mode, and the type the desktop's
// type database gives its content and name.
bool desktopWouldRunFile(const QString &path);
inline const QString RefusedToOpenTitle = QStringLiteral("无法打开文件");
QString refusedToOpenText(const QString &fileName);

// --- Sign-in ---

inline const QString SignInTitle = QStringLiteral("登录");
inline const QString SignInButtonText = QStringLiteral("登录");
inline const QString CancelText = QStringLiteral("取消");
inline const QString UserNameLabel = QStringLiteral("用户名(&U):");
inline const QString PasswordLabel = QStringLiteral("密码(&P):");

// "host" or "host:port" when the port is not the scheme's own.
QString hostText(const QUrl &url);

// What the sign-in dialog says: who asks (a server or a proxy) and its realm.
QString signInPrompt(const QString &host, const QString &realm, bool proxy);

// --- Certificates ---

// The fault of a server's certificate (QWebEngineCertificateError::Type),
// in the user's words.
QString certificateFaultText(int errorType);

// The page shown in place of a site whose certificate was refused. It offers
// no way on.
QString certificateErrorPage(const QString &host, const QString &fault);

// One line of the client certificate list.
QString clientCertificateLabel(const QString &subject, const QString &issuer, const QDateTime &expiry);

inline const QString ClientCertificateTitle = QStringLiteral("选择证书");
QString clientCertificatePrompt(const QString &host);

// --- Zoom ---

// The engine's zoom range, in the steps users know from browsers.
inline const QList<qreal> ZoomSteps{0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0,
                                    1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};
qreal zoomedIn(qreal current);
qreal zoomedOut(qreal current);

// --- Find ---

inline const QString FindLabel = QStringLiteral("查找(&F):");
inline const QString FindNextText = QStringLiteral("下一个");
inline const QString FindPreviousText = QStringLiteral("上一个");
inline const QString CloseText = QStringLiteral("关闭");

// "第 2 项，共 5 项", "无匹配项", or nothing while there is nothing to find.
QString findStatusText(const QString &searched, int activeMatch, int numberOfMatches);

// --- Keyboard ---

enum class ShellCommand { Find, Print, ZoomIn, ZoomOut, ZoomReset, Back, Forward };

// The keys of each command of a shell window.
QList<QKeySequence> shortcutsFor(ShellCommand command);
inline const QList<ShellCommand> ShellCommands{ShellCommand::Find,    ShellCommand::Print,
                                               ShellCommand::ZoomIn,  ShellCommand::ZoomOut,
                                               ShellCommand::ZoomReset, ShellCommand::Back,
                                               ShellCommand::Forward};

// Ctrl with the wheel zooms: +1 in, -1 out, 0 not a zoom.
int wheelZoomDirection(int angleDeltaY, Qt::KeyboardModifiers modifiers);

// --- Permissions ---

// Whether the shell grants a page's request for a device or a service
// (QWebEnginePage::Feature). The web application needs none of them.
bool grantsPermission(int feature);

} // namespace services
