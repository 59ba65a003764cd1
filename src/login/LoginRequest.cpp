#include "login/LoginRequest.h"

#include "config/ConfigFile.h"
#include "login/MachineCode.h"
#include "platform/Error.h"

#include <QCryptographicHash>

// The macro must expand to a string literal. The header's extern declaration gives this const
// object external linkage, which a namespace-scope const otherwise lacks.
const QString ClientMacCode = QStringLiteral(APPSHELL_CLIENT_MAC_CODE);

// The NUL is a counted character of the QString, so size() is 47 for the text plus 3.
const QString LoginHeaderText =
    QStringLiteral("Content-Type: application/x-www-form-urlencoded") + QLatin1Char('\n')
    + QLatin1Char('\r') + QChar(u'\0');

namespace {

std::function<QString()> customerNumberReader(platform::WarningBox &warnings)
{
    return [&warnings] { return ReadConfigValue(config::CustomerNumberKey, warnings); };
}

bool isAsciiDigitOrLetter(uint code)
{
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')
        || (code >= 'a' && code <= 'z');
}

QString asciiLower(const QString &text)
{
    QString lower = text;
    for (QChar &c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return lower;
}

QByteArray md5UpperHex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper();
}

// US-ASCII code page: one byte per character, '?' for what it cannot hold.
QByteArray toUsAscii(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return bytes;
}

} // namespace

bool IsLoginNavigation(const QString &address)
{
    const QString lower = asciiLower(address);
    // AppendMachineMarker puts "machine" into the address, so an address already marked is not
    // taken for a login again.
    if (lower.contains(QLatin1String("machine")))
        return false;
    return lower.contains(QLatin1String("login.aspx"));
}

// Milliseconds are padded to at least two digits and may take three, and a digit's product takes
// one or two. So the token's length varies: 2024-01-02 03:04:05.007 gives the stamp
// 2024010203040507 and the token 808160408012016020028.
QString MakeRandToken(const QDateTime &localTime)
{
    const int milliseconds = localTime.time().msec();
    const QString stamp = localTime.toString(QStringLiteral("yyyyMMddhhmmss"))
        + QStringLiteral("%1").arg(milliseconds, 2, 10, QLatin1Char('0'));
    QString token;
    for (QChar digit : stamp)
        token += QString::number(digit.digitValue() * 4);
    return token;
}

QString AppendMachineMarker(const QString &address, const QString &token)
{
    const QString marker = address.contains(QLatin1Char('?')) ? QStringLiteral("&machine&.rand=")
                                                              : QStringLiteral("?machine&.rand=");
    return address + marker + token;
}

// A space becomes '+', ASCII letters and digits stay, and other ASCII characters are escaped, '-'
// as %2D and a line feed as %0A. A code from GetMachineCode holds only hexadecimal digits and
// passes unchanged.
QString FormEncode(const QString &text)
{
    QString encoded;
    for (QChar c : text) {
        const uint low = c.unicode() & 0xFF;
        if (low == 0x20)
            encoded += QLatin1Char('+');
        else if (isAsciiDigitOrLetter(low))
            encoded += c;
        else
            encoded += QLatin1Char('%')
                + QStringLiteral("%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
    }
    return encoded;
}

// The outer hash runs over the 32 characters of the inner hex text, not over its 16 raw bytes, so
// the inner upper case affects the result; the final toLower() changes only the spelling.
QString MakeLoginFlag(const QString &machineCode)
{
    const QByteArray inner = md5UpperHex(toUsAscii(ClientMacCode + machineCode));
    return QString::fromLatin1(md5UpperHex(inner)).toLower();
}

QString BuildLoginBody(const QString &machineCode, const std::function<QString()> &customerNumber)
{
    const QString m = FormEncode(ClientMacCode);
    const QString d = FormEncode(machineCode);
    const QString f = MakeLoginFlag(machineCode);
    const QString c = customerNumber();
    // Joined with + because the encoded values may hold '%' and digits, which a later arg() would
    // take for a place marker. The customer number goes in as returned, without FormEncode.
    return QStringLiteral("MacCode=") + m + QStringLiteral("&DiskCode=") + d
        + QStringLiteral("&Flag=") + f + QStringLiteral("&CustomerNumber=") + c;
}

QString BuildLoginBody(const QString &machineCode, platform::WarningBox &warnings)
{
    return BuildLoginBody(machineCode, customerNumberReader(warnings));
}

QString unsendableCharacterText(const QString &value)
{
    qsizetype position = 0; // in characters as the user sees them
    // Stops at the first character above U+00FF, so each one before it is a single unit and
    // position equals i + 1. "AB中" reports character 3 and U+4E2D; a surrogate pair is reported
    // whole, with its combined code.
    for (qsizetype i = 0; i < value.size(); ++i) {
        ++position;
        const QChar c = value.at(i);
        if (c.unicode() <= 0xFF)
            continue;
        // A character beyond the basic plane is a pair of UTF-16 units.
        const bool pair = c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, value.at(i + 1)) : c.unicode();
        const QString shown = pair ? value.mid(i, 2) : QString(c);
        return QStringLiteral("无法登录：客户编码（app.config 中的 customerNumber）的第 %1 个字符“%2”（U+%3）"
                              "无法发送。登录请求只能发送 U+00FF 以内的字符，请改正客户编码。")
            .arg(position)
            .arg(shown)
            .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'));
    }
    return QString();
}

QByteArray LoginBodyBytes(const QString &body)
{
    QByteArray bytes;
    bytes.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char16_t code = body.at(i).unicode();
        if (code > 0xFF)
            throw platform::Error(QStringLiteral("无法登录：登录请求中的字符“%1”（U+%2）无法发送。")
                                      .arg(body.at(i))
                                      .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, u'0')));
        bytes.append(char(code));
    }
    return bytes;
}

LoginRequest BuildLoginRequest(const QString &address, const QString &machineCode,
                               const QDateTime &localTime,
                               const std::function<QString()> &customerNumber)
{
    LoginRequest request;
    const QString token = MakeRandToken(localTime);
    request.address = AppendMachineMarker(address, token);
    request.token = token;
    // Read once; the user is told which setting and which character stop
    // the login (the only field the administrator writes).
    const QString customer = customerNumber();
    if (const QString fault = unsendableCharacterText(customer); !fault.isEmpty())
        throw platform::Error(fault);
    request.body = BuildLoginBody(machineCode, [&customer] { return customer; });
    request.headers = LoginHeaderText;
    request.bodyBytes = LoginBodyBytes(request.body);
    return request;
}

LoginRequest BuildLoginRequest(const QString &address, platform::WarningBox &warnings)
{
    const QString machineCode = GetMachineCode();
    return BuildLoginRequest(address, machineCode, QDateTime::currentDateTime(),
                             customerNumberReader(warnings));
}
