#include "window/WindowRules.h"

namespace window {

QString mainWindowCaption(const QString &appName)
{
    for (QChar c : appName) {
        if (c.unicode() > 0x20)
            return appName;
    }
    return MakerName;
}

QString titleAsWritten(const QString &caption)
{
    QString title = caption;
    return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

bool isDroppedKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
{
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_F5)
        return !(held & Qt::AltModifier);
    if (key == Qt::Key_N)
        return held == Qt::ControlModifier;
    return false;
}

} // namespace window

#include <QUrl>

namespace window {

QList<QPair<QByteArray, QByteArray>> headerFields(const QString &headers)
{
    QList<QPair<QByteArray, QByteArray>> fields;
    QString normalised = headers;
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

} // namespace window

namespace window {

PanelWidths resizedPanelWidths(PanelWidths current, int outerWidth)
{
    current.notice = 300;
    current.progress = 150;
    if (outerWidth - 450 > 150)
        current.state = outerWidth - 450;
    return current;
}

QString stateText(int readyState, const QString &current)
{
    switch (readyState) {
    case 0:
    case 4:
        return MakerName;
    case 1:
        return RequestingText;
    case 2:
    case 3:
        return LoadingText;
    default:
        return current;
    }
}

} // namespace window

namespace window {

bool isPageAddress(const QUrl &address)
{
    return address.isValid() && !address.isEmpty() && address.scheme() != QLatin1String("about")
        && address.scheme() != QLatin1String("data");
}

bool offerToStopDialogs(int shownBefore)
{
    return shownBefore >= 1;
}

RendererRecovery recoverRenderer(QList<qint64> &lossTimesMs, qint64 nowMs)
{
    lossTimesMs.removeIf([nowMs](qint64 at) { return nowMs - at >= RendererLossWindowMs; });
    lossTimesMs.append(nowMs);
    return lossTimesMs.size() <= MaxRendererRestarts ? RendererRecovery::Reload : RendererRecovery::GiveUp;
}

QString rendererLostPage(const QUrl &address)
{
    const QString target = address.toString(QUrl::FullyEncoded).toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>页面无法显示</title></head>"
                          "<body style=\"font-family: sans-serif; margin: 3em;\">"
                          "<h2>页面无法显示</h2>"
                          "<p>显示此页面的进程多次意外结束，已停止自动重新加载。</p>"
                          "<p><a id=\"retry\" href=\"%1\">重试</a></p>"
                          "</body></html>")
        .arg(target);
}

} // namespace window
