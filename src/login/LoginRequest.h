#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace platform {
class WarningBox;
}

// The client code of this build: sent as MacCode and mixed into Flag.
extern const QString ClientMacCode;

// "Content-Type: application/x-www-form-urlencoded" followed by LF, CR, NUL.
extern const QString LoginHeaderText;

struct LoginRequest
{
    QString address;      // the navigation address with the machine marker
    QString token;        // the marker's
    QString body;         // MacCode=..&DiskCode=..&Flag=..&CustomerNumber=..
    QString headers;      // LoginHeaderText
    QByteArray bodyBytes; // one byte per body character
};

// A login navigation goes to an address containing "login.aspx" and not
// "machine" (ASCII letters compared case-insensitively, anywhere in it).
bool IsLoginNavigation(const QString &address);

// The digits of "yyyymmddhhnnsszz", each written as its value times four.
QString MakeRandToken(const QDateTime &localTime);

QString AppendMachineMarker(const QString &address, const QString &token);

QString FormEncode(const QString &text);

// Lowercase hex MD5 of the uppercase hex MD5 of ClientMacCode + machine code.
QString MakeLoginFlag(const QString &machineCode);

// Reads customerNumber from app.config at the moment of the call; a failed
// read shows `warnings`.
QString BuildLoginBody(const QString &machineCode, platform::WarningBox &warnings);
QString BuildLoginBody(const QString &machineCode, const std::function<QString()> &customerNumber);

// Throws platform::Error when the customer number holds a character that
// does not fit one byte (unsendableCharacterText).
LoginRequest BuildLoginRequest(const QString &address, platform::WarningBox &warnings);
LoginRequest BuildLoginRequest(const QString &address, const QString &machineCode,
                               const QDateTime &localTime,
                               const std::function<QString()> &customerNumber);

// The body as bytes, one per character; throws platform::Error naming the
// first character above U+00FF.
QByteArray LoginBodyBytes(const QString &body);

// What the user is told when the customer number holds a character that
// cannot be sent (above U+00FF): the setting, the character, its code and
// its place in the value. Empty when every character can be sent.
QString unsendableCharacterText(const QString &customerNumber);
