/*
 * Turns a startup identifier into its launch time or its closing message, and cuts that message
 * into fixed-size pieces for sending.
 */
#include "platform/StartupNotification.h"

namespace platform {

quint32 startupLaunchTime(const QByteArray &startupId)
{
    // The last mark counts, as the text before it may contain "_TIME" too.
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool ok = false;
    // Trailing letters or a number beyond 32 bits fail here and give 0.
    const quint32 time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

QByteArray startupRemoveMessage(const QByteArray &startupId)
{
    // A value with blanks, quotes or backslashes is quoted, those escaped.
    QByteArray value;
    bool quote = false;
    for (const char c : startupId) {
        if (c == ' ' || c == '"' || c == '\\')
            quote = true;
        if (c == '"' || c == '\\')
            value += '\\';
        value += c;
    }
    return "remove: ID=" + (quote ? '"' + value + '"' : value);
}

QList<QByteArray> startupMessagePieces(const QByteArray &message)
{
    QByteArray bytes = message + '\0';
    // Rounds up: 20 characters plus the zero make 21 bytes, so two pieces, padded to 40.
    const qsizetype pieces = (bytes.size() + StartupMessagePieceSize - 1) / StartupMessagePieceSize;
    bytes.resize(pieces * StartupMessagePieceSize, '\0');
    QList<QByteArray> result;
    for (qsizetype i = 0; i < pieces; ++i)
        result.append(bytes.mid(i * StartupMessagePieceSize, StartupMessagePieceSize));
    return result;
}

} // namespace platform
