#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How a starting copy finds the running one and asks it to come forward. The
// running copy listens on a local socket named after the window class, in a
// directory only the user can enter.
namespace startup {

inline const QString WindowClassName = QStringLiteral("{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}");
inline constexpr unsigned RestoreRequestMessage = 0x1400;

// What the desktop gave this start to bring its window forward with, passed on
// to the running copy with the foreground request: Wayland's activation token
// (XDG_ACTIVATION_TOKEN) or X11's startup identifier (DESKTOP_STARTUP_ID).
// Printable ASCII without blanks, and at most this long.
inline constexpr int MaxActivationTokenLength = 200;
// Longest request line; anything longer is not ours.
inline constexpr int MaxRequestLength = 16 + MaxActivationTokenLength;
// How long either side waits for the other's next line.
inline constexpr int RequestTimeoutMs = 5000;

enum class Request { Restore, Foreground };

QString instanceSocketPath();
QString electionLockPath();

bool isActivationToken(const QByteArray &token);
// This start's token: XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID; empty
// when neither is a token.
QByteArray activationTokenOfThisStart();

// The foreground request carries a token where there is one.
QByteArray encodeRequest(Request request, const QByteArray &activationToken = {});
std::optional<Request> parseRequest(QByteArray line, QByteArray *activationToken = nullptr);
inline const QByteArray HandledReply = QByteArrayLiteral("OK\n");

// Sends the restore request and the foreground request to the running copy,
// which handles them in that order, and waits for both to be handled. True when a running copy was reached, even if it was
// too busy to answer in time; false when there is none. `answered`, when
// given, says whether it answered both in time.
bool handOverToRunningCopy(bool *answered = nullptr);

// What a second start says when the running copy took its requests but did
// not answer them in time (stopped, or hung).
inline const QString NotAnsweringText =
    QStringLiteral("程序已在运行，但没有响应，无法切换到它。请稍等片刻再打开；如果它一直没有响应，"
                   "请在系统监视器（任务管理器）中结束正在运行的程序，然后重新打开。");
inline const QString NotAnsweringCaption = QStringLiteral("错误提示");

} // namespace startup
