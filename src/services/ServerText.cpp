/*
 * Recovers readable text from server bytes that arrive as one character each, trying UTF-8 before
 * a code page derived from the locale. legacyCodePage() picks the locale variable that decides and
 * passes its name to windowsCodePage(); the result is what textFromServerBytes() takes as
 * codePage. Nothing is kept between calls, and a failed decoding gives back the input, not
 * half-read text.
 */
#include "services/ServerText.h"

#include <QLocale>
#include <QStringDecoder>

namespace services {

namespace {

QByteArray windowsCodePage(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Chinese: {
        // Either sign is enough: zh_TW gives Big5 by its territory, zh_CN falls to GB18030.
        const bool traditional = locale.script() == QLocale::TraditionalHanScript
            || locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong
            || locale.territory() == QLocale::Macao;
        return traditional ? "Big5" : "GB18030";
    }
    case QLocale::Japanese:
        return "Shift_JIS";
    case QLocale::Korean:
        return "windows-949";
    case QLocale::Thai:
        return "windows-874";
    case QLocale::Vietnamese:
        return "windows-1258";
    case QLocale::Czech:
    case QLocale::Polish:
    case QLocale::Hungarian:
    case QLocale::Slovak:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Bosnian:
        return "windows-1250";
    case QLocale::Serbian:
        return locale.script() == QLocale::LatinScript ? "windows-1250" : "windows-1251";
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Tatar:
    case QLocale::Mongolian:
        return "windows-1251";
    case QLocale::Greek:
        return "windows-1253";
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return "windows-1254";
    case QLocale::Hebrew:
        return "windows-1255";
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return "windows-1256";
    case QLocale::Lithuanian:
    case QLocale::Latvian:
    case QLocale::Estonian:
        return "windows-1257";
    default:
        return "windows-1252";
    }
}

} // namespace

QByteArray legacyCodePage(const QByteArray &lcAll, const QByteArray &lcCtype, const QByteArray &lang)
{
    // An empty value counts as unset. With LC_ALL empty and LC_CTYPE "ja_JP.UTF-8", the name
    // becomes "ja_JP" and the answer Shift_JIS, whatever LANG says.
    const QByteArray &chosen = !lcAll.isEmpty() ? lcAll : !lcCtype.isEmpty() ? lcCtype : lang;
    // "zh_CN.UTF-8@modifier": the language and territory only.
    const QByteArray name = chosen.split('.').constFirst().split('@').constFirst();
    // "C.UTF-8" ends here too, since its suffix is already cut.
    if (name.isEmpty() || name == "C" || name == "POSIX")
        return "windows-1252";
    return windowsCodePage(QLocale(QString::fromLatin1(name)));
}

QByteArray legacyCodePageOfThisSystem()
{
    return legacyCodePage(qgetenv("LC_ALL"), qgetenv("LC_CTYPE"), qgetenv("LANG"));
}

QString textFromServerBytes(const QString &engineText, const QByteArray &codePage)
{
    bool ascii = true;
    for (const QChar c : engineText) {
        if (c.unicode() > 0xFF)
            return engineText;
        ascii = ascii && c.unicode() < 0x80;
    }
    if (ascii)
        return engineText;
    const QByteArray bytes = engineText.toLatin1();
    // UTF-8 goes first because its strict form rarely fits other encodings by chance: E4 B8 AD
    // reads as 中, while D6 D0 fails here and gives 中 in GB18030. Stateless makes a sequence cut
    // off at the end an error instead of holding it back.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8(bytes);
    if (!utf8.hasError())
        return asUtf8;
    QStringDecoder legacy(codePage.constData(), QStringDecoder::Flag::Stateless);
    // The decoder is invalid where this Qt build does not know the code page.
    if (!legacy.isValid())
        return engineText;
    const QString decoded = legacy(bytes);
    return legacy.hasError() || decoded.contains(QChar::ReplacementCharacter) ? engineText : decoded;
}

} // namespace services
