/*
 * Makes tokens and checks text for their shape, with the pattern page scripts also get, not
 * whether a token was handed out.
 */
#include "channel/Tokens.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace channel {

QString makeToken()
{
    quint32 words[TokenLength / 8];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    token.reserve(TokenLength);
    // Zero-padded: 0x2a gives "0000002a", so four words always fill 32 digits.
    for (quint32 word : words)
        token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return token;
}

QString tokenPattern()
{
    return QStringLiteral("^[0-9a-f]{%1}$").arg(TokenLength);
}

bool isToken(const QString &text)
{
    static const QRegularExpression pattern(tokenPattern());
    return pattern.match(text).hasMatch();
}

} // namespace channel
