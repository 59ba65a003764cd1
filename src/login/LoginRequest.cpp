#include "login/LoginRequest.h"

#include "config/ConfigFile.h"
#include "login/MachineCode.h"
#include "platform/Error.h"

#include <QCryptographicHash>

const QString ClientMacCode = QStringLiteral(APPSHELL_CLIENT_MAC_CODE);

const QString LoginHeaderText =
    QStringLiteral("Content-Type: application/x-www-form-urlencoded") + QLatin1Char('\n')
    + QLatin1Char('\r') + QChar(u'\0');

namespace {

QString readCustomerNumber()
{
    return ReadConfigValue(config::CustomerNumberKey);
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
    if (lower.contains(QLatin1String("machine")))
        return false;
    return lower.contains(QLatin1String("login.aspx"));
}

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
    return QStringLiteral("MacCode=") + m + QStringLiteral("&DiskCode=") + d
        + QStringLiteral("&Flag=") + f + QStringLiteral("&CustomerNumber=") + c;
}

QString BuildLoginBody(const QString &machineCode)
{
    return BuildLoginBody(machineCode, readCustomerNumber);
}

QByteArray LoginBodyBytes(const QString &body)
{
    QByteArray bytes;
    bytes.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char16_t code = body.at(i).unicode();
        if (code > 0xFF)
            throw platform::Error(
                QStringLiteral("The login form cannot be sent: character \"%1\" (U+%2) at "
                               "position %3 does not fit in one byte.")
                    .arg(body.at(i))
                    .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'))
                    .arg(i + 1));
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
    request.body = BuildLoginBody(machineCode, customerNumber);
    request.headers = LoginHeaderText;
    request.bodyBytes = LoginBodyBytes(request.body);
    return request;
}

LoginRequest BuildLoginRequest(const QString &address)
{
    const QString machineCode = GetMachineCode();
    return BuildLoginRequest(address, machineCode, QDateTime::currentDateTime(),
                             readCustomerNumber);
}
