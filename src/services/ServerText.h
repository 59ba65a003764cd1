#pragma once

#include <QByteArray>
#include <QString>

// Names and texts that servers of the old control's time sent in the bytes of
// the system's code page: a download's file name, a sign-in realm. The engine
// hands them over as if they were Latin-1, one character per byte; the old
// control read them in the code page of the user's system.
namespace services {

// The code page the old control used on a system of this locale (its ANSI
// code page): GB18030 for Simplified Chinese, Big5 for Traditional Chinese,
// and so on; windows-1252 where the locale names none of the others. The
// locale is the one of the C library's character type: LC_ALL, then
// LC_CTYPE, then LANG ("zh_CN.UTF-8", "zh_TW", "C").
QByteArray legacyCodePage(const QByteArray &lcAll, const QByteArray &lcCtype, const QByteArray &lang);

// The same, for the locale this program runs under, read at each call.
QByteArray legacyCodePageOfThisSystem();

// What a server meant by `engineText`, text the engine read from header bytes:
// unchanged where a character is beyond Latin-1 (already decoded) or every
// byte is ASCII; the bytes read as UTF-8 where they are valid UTF-8, else in
// `codePage`; unchanged where they are neither.
QString textFromServerBytes(const QString &engineText, const QByteArray &codePage);

} // namespace services
