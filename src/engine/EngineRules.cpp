/*
 * Holds the browser control's small decisions: splitting header text and form bodies, naming
 * origins, and choosing when to reload a lost renderer, let a page open a window, or offer which
 * upload filters. The functions do not call one another and keep nothing between calls. Only
 * recoverRenderer changes an argument, the caller's list of loss times, which must therefore live
 * as long as the page's history matters.
 */
#include "engine/EngineRules.h"

#include "channel/PageSource.h"

#include <QMimeDatabase>

namespace engine {

QList<QPair<QByteArray, QByteArray>> headerFields(const QString &headers)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    QString normalised = headers;
    // CR LF turns into two line feeds; the empty piece between them is dropped by the split.
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n')).replace(QChar(u'\0'), QLatin1Char('\n'));
    for (const QString &line : normalised.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        fields.append({line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toLatin1()});
    }
    return fields;
}

QList<QPair<QString, QString>> formFields(const QByteArray &body)
{
    const auto decode = [](QByteArray part) {
        // Blanks go in before percent decoding; the other way round, a literal plus sent as %2B
        // would become a blank too. Splitting at & and = also precedes decoding, so %26 stays
        // inside its value.
        part.replace('+', ' ');
        return QString::fromLatin1(QByteArray::fromPercentEncoding(part));
    };
    QList<QPair<QString, QString>> fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            fields.append({decode(pair), QString()});
        else
            fields.append({decode(pair.left(equals)), decode(pair.mid(equals + 1))});
    }
    return fields;
}

QString pageOrigin(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    const int schemePort = scheme == QLatin1String("https") ? 443 : 80;
    const int port = address.port(schemePort);
    QString host = address.host(QUrl::FullyEncoded).toLower();
    // QUrl gives an IPv6 host without its brackets, and the port's colon would be ambiguous
    // without them.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // IPv6
    return scheme + QStringLiteral("://") + host
        + (port == schemePort ? QString() : QLatin1Char(':') + QString::number(port));
}

bool isPageAddress(const QUrl &address)
{
    return address.isValid() && !address.isEmpty() && address.scheme() != QLatin1String("about")
        && address.scheme() != QLatin1String("data");
}

RendererRecovery recoverRenderer(QList<qint64> &lossTimesMs, qint64 nowMs)
{
    // Old losses go first, so only those under 60000 ms old count. Losses at 0, 10000 and 20000
    // each reload; a fourth at 30000 makes four entries and gives up, while at 60000 the first has
    // dropped out and it reloads.
    lossTimesMs.removeIf([nowMs](qint64 at) { return nowMs - at >= RendererLossWindowMs; });
    lossTimesMs.append(nowMs);
    return lossTimesMs.size() <= MaxRendererRestarts ? RendererRecovery::Reload : RendererRecovery::GiveUp;
}

QString rendererLostPage(const QUrl &address)
{
    // Escaped because the address is placed in HTML, where characters such as & and < would be
    // read as markup.
    return channel::pageFile(QStringLiteral("engine/pages/renderer-lost.html"))
        .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped());
}

bool mayOpenWindow(int openNow, bool askedByUser)
{
    return askedByUser || openNow < MaxWindowsOpenedByPages;
}

QStringList uploadNameFilters(const QStringList &accepted)
{
    const QMimeDatabase types;
    QStringList filters;
    QStringList globs;
    const auto add = [&](const QString &comment, const QStringList &patterns) {
        // A type without patterns would give a filter that matches nothing.
        if (patterns.isEmpty())
            return;
        filters.append(QStringLiteral("%1 (%2)").arg(comment, patterns.join(QLatin1Char(' '))));
        for (const QString &pattern : patterns) {
            // Types can share a pattern; the combined filter lists it once.
            if (!globs.contains(pattern))
                globs.append(pattern);
        }
    };
    for (const QString &entry : accepted) {
        const QString type = entry.trimmed().toLower();
        if (type.startsWith(QLatin1Char('.')) && type.size() > 1) {
            // Matching by extension needs only a name, so no such file has to exist.
            add(types.mimeTypeForFile(QStringLiteral("name") + type, QMimeDatabase::MatchExtension).comment(),
                {QLatin1Char('*') + type});
        } else if (type.endsWith(QLatin1String("/*"))) {
            const QString kind = type.chopped(1);
            for (const QMimeType &known : types.allMimeTypes()) {
                if (known.name().startsWith(kind))
                    add(known.comment(), known.globPatterns());
            }
        } else if (const QMimeType known = types.mimeTypeForName(type); known.isValid()) {
            add(known.comment(), known.globPatterns());
        }
    }
    // With a single filter, a combined one would merely repeat it.
    if (filters.size() > 1)
        filters.prepend(QStringLiteral("%1 (%2)").arg(AcceptedFilesText, globs.join(QLatin1Char(' '))));
    filters.append(AllFilesText + QStringLiteral(" (*)"));
    return filters;
}

} // namespace engine
