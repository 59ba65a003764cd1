#include "legacy/LegacyDialogRules.h"

#include "channel/PageProtocol.h"
#include "channel/PageSource.h"
#include "channel/Tokens.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

namespace legacy {
namespace {

// A CSS length in pixels at 96 dots per inch; em and ex after a 16-pixel font.
std::optional<int> length(const QString &text)
{
    // The whole text must match, sign and fraction included: "300 px" and ".5in" are read, "50%"
    // and "300px wide" are not.
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*(px|pt|pc|in|cm|mm|em|ex)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const double number = match.captured(1).toDouble();
    const QString unit = match.captured(2).toLower();
    double pixels = number;
    if (unit == QLatin1String("pt"))
        pixels = number * 96.0 / 72.0;
    else if (unit == QLatin1String("pc"))
        pixels = number * 16.0;
    else if (unit == QLatin1String("in"))
        pixels = number * 96.0;
    else if (unit == QLatin1String("cm"))
        pixels = number * 96.0 / 2.54;
    else if (unit == QLatin1String("mm"))
        pixels = number * 96.0 / 25.4;
    else if (unit == QLatin1String("em"))
        pixels = number * 16.0;
    else if (unit == QLatin1String("ex"))
        pixels = number * 8.0;
    // Keeps the rounded number well inside an int; a very long row of digits could otherwise
    // overflow the conversion.
    if (!std::isfinite(pixels) || std::abs(pixels) > 100000.0)
        return std::nullopt;
    // "12pt" is 12 * 96 / 72 = 16 pixels; "2.54cm" is 96.
    return int(std::lround(pixels));
}

std::optional<bool> yesNo(const QString &text)
{
    const QString value = text.trimmed().toLower();
    if (value == QLatin1String("yes") || value == QLatin1String("on") || value == QLatin1String("1")
        || value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("no") || value == QLatin1String("off") || value == QLatin1String("0")
        || value == QLatin1String("false"))
        return false;
    // Neither yes nor no: the caller leaves the switch as it was.
    return std::nullopt;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

DialogFeatures parseDialogFeatures(const QString &features)
{
    DialogFeatures result;
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    static const QRegularExpression nameValue(QStringLiteral("[:=]"));
    // Items are read in order, so of two readable values for one name the last wins, while an
    // unreadable one leaves the earlier value standing.
    for (const QString &item : features.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype at = item.indexOf(nameValue);
        if (at < 0)
            continue;
        const QString name = item.left(at).trimmed().toLower();
        const QString value = item.mid(at + 1);
        if (name == QLatin1String("dialogwidth")) {
            // A size must be above zero after rounding: "0.4px" becomes 0 and is ignored. Places
            // further down may be zero or negative.
            if (const auto pixels = length(value); pixels && *pixels > 0)
                result.width = *pixels;
        } else if (name == QLatin1String("dialogheight")) {
            if (const auto pixels = length(value); pixels && *pixels > 0)
                result.height = *pixels;
        } else if (name == QLatin1String("dialogleft")) {
            if (const auto pixels = length(value))
                result.left = *pixels;
        } else if (name == QLatin1String("dialogtop")) {
            if (const auto pixels = length(value))
                result.top = *pixels;
        } else if (name == QLatin1String("center")) {
            if (const auto on = yesNo(value))
                result.center = *on;
        } else if (name == QLatin1String("resizable")) {
            if (const auto on = yesNo(value))
                result.resizable = *on;
        } else if (name == QLatin1String("status")) {
            if (const auto on = yesNo(value))
                result.status = *on;
        }
    }
    return result;
}

QRect placeDialog(const DialogFeatures &features, const QRect &available, int statusBarHeight)
{
    // The asked height is the page's alone, so a status bar that is shown is added: 480 with a bar
    // of 20 gives a client area of 500.
    const int status = features.status ? statusBarHeight : 0;
    // std::clamp needs its lower bound not above its upper one. On an area only 80 wide, the inner
    // max lifts the upper bound to 100, and the dialog is 100 wide.
    const int width = std::clamp(features.width.value_or(DefaultDialogWidth), MinimumDialogSide,
                                 std::max(MinimumDialogSide, available.width()));
    const int height = std::clamp(features.height.value_or(DefaultDialogHeight) + status, MinimumDialogSide,
                                  std::max(MinimumDialogSide, available.height()));
    QRect placed(0, 0, width, height);
    // The starting place; a given left or top then overrides its own axis only, and the other
    // stays centred.
    placed.moveCenter(available.center());
    if (features.left)
        placed.moveLeft(*features.left);
    if (features.top)
        placed.moveTop(*features.top);
    // Kept on the desktop, its top-left corner first.
    placed.moveLeft(std::max(available.left(), std::min(placed.left(), available.right() + 1 - width)));
    // QRect's bottom() is the last row inside, hence the + 1. On an area from 0 with height 768, a
    // dialog 500 high asked at 400 moves up to 767 + 1 - 500 = 268. If the dialog is higher than
    // the area, the outer max keeps its top edge visible and lets the bottom run over.
    placed.moveTop(std::max(available.top(), std::min(placed.top(), available.bottom() + 1 - height)));
    return placed;
}

std::optional<DialogRequest> parseDialogRequest(const QUrl &url)
{
    if (url.scheme() != QLatin1String(channel::DialogScheme) || !url.host().isEmpty())
        return std::nullopt;
    DialogRequest request;
    const QString path = url.path();
    if (path == QLatin1String("modal"))
        request.kind = DialogRequest::Kind::Modal;
    else if (path == QLatin1String("modeless"))
        request.kind = DialogRequest::Kind::Modeless;
    else if (path == QLatin1String("close"))
        request.kind = DialogRequest::Kind::Close;
    else if (path == QLatin1String("state"))
        request.kind = DialogRequest::Kind::State;
    else if (path == QLatin1String("arguments"))
        request.kind = DialogRequest::Kind::Arguments;
    else if (path == QLatin1String("notice") || path == QLatin1String("print"))
        request.kind = DialogRequest::Kind::Window;
    else if (path == QLatin1String("refused"))
        request.kind = DialogRequest::Kind::Refused;
    else
        return std::nullopt;

    const QUrlQuery query(url);
    request.requestId = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    if (!channel::isToken(request.requestId))
        return std::nullopt;
    if (request.kind == DialogRequest::Kind::Arguments || request.kind == DialogRequest::Kind::Refused)
        return request;
    if (request.kind == DialogRequest::Kind::Window) {
        const QString what = query.queryItemValue(QStringLiteral("what"), QUrl::FullyDecoded);
        static const QHash<QString, WindowCommand> notices{{QStringLiteral("favorite"), WindowCommand::FavoriteNotKept}};
        static const QHash<QString, WindowCommand> prints{{QStringLiteral("print"), WindowCommand::Print},
                                                          {QStringLiteral("preview"), WindowCommand::PrintPreview},
                                                          {QStringLiteral("setup"), WindowCommand::PageSetUp}};
        const QHash<QString, WindowCommand> &known = path == QLatin1String("notice") ? notices : prints;
        if (!known.contains(what))
            return std::nullopt;
        request.command = known.value(what);
        return request;
    }
    if (request.kind == DialogRequest::Kind::Close || request.kind == DialogRequest::Kind::State) {
        request.dialogId = query.queryItemValue(QStringLiteral("dialog"), QUrl::FullyDecoded);
        if (!channel::isToken(request.dialogId))
            return std::nullopt;
        return request;
    }
    request.address = QUrl(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded));
    if (!request.address.isValid() || request.address.isRelative())
        return std::nullopt;
    request.features = query.queryItemValue(QStringLiteral("features"), QUrl::FullyDecoded);
    const auto arguments = parseTransfer(query.queryItemValue(QStringLiteral("args"), QUrl::FullyDecoded).toUtf8());
    if (!arguments)
        return std::nullopt;
    request.arguments = *arguments;
    return request;
}

bool mayShowInDialog(const QUrl &address, const QUrl &initiator)
{
    const QString scheme = address.scheme().toLower();
    // A web address without a host has no site to load from.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !address.host().isEmpty();
    if (scheme == QLatin1String("about"))
        return address.path() == QLatin1String("blank");
    // Only the initiator's scheme counts here, not its folder, so a web page cannot open a local
    // file in a dialog.
    if (scheme == QLatin1String("file"))
        return initiator.scheme() == QLatin1String("file");
    return false;
}

bool mayReadDialogArguments(const QUrl &reader, const QUrl &caller)
{
    if (!reader.isValid() || !caller.isValid() || reader.scheme().isEmpty())
        return false;
    const int defaultPort = reader.scheme() == QLatin1String("https") ? 443 : 80;
    return reader.scheme().compare(caller.scheme(), Qt::CaseInsensitive) == 0
        && reader.host().compare(caller.host(), Qt::CaseInsensitive) == 0
        && reader.port(defaultPort) == caller.port(defaultPort);
}

bool mayGiveReturnValue(const QUrl &dialogPage, const QUrl &caller)
{
    return mayReadDialogArguments(dialogPage, caller);
}

std::optional<QJsonArray> parseTransfer(const QByteArray &json)
{
    // Measured in bytes before parsing, so an oversized text costs no parsing work. Text outside
    // ASCII counts more than one byte a character in UTF-8.
    if (json.size() > channel::MaxTransferBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // "[]" and "[5]" pass; "5" is no array, and "[1,2]" has two elements where a list as value
    // would be "[[1,2]]".
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() > 1)
        return std::nullopt;
    return document.array();
}

QString readReturnValueScript()
{
    return channel::pageScript(QStringLiteral("legacy/return-value.js"), {});
}

QString transferFunctionSource()
{
    return channel::pageFile(QStringLiteral("legacy/transfer.js"));
}

QByteArray returnValueReply(const QJsonArray &transfer)
{
    // The array goes in whole, which keeps undefined apart from null: {"returnValue":[]} against
    // {"returnValue":[null]}.
    return compact(QJsonObject{{QStringLiteral("returnValue"), transfer}});
}

QByteArray argumentsReply(const QJsonArray &transfer)
{
    return compact(QJsonObject{{QStringLiteral("arguments"), transfer}});
}

QByteArray modelessDialogReply(const QString &dialogId)
{
    return compact(QJsonObject{{QStringLiteral("dialog"), dialogId}});
}

QByteArray dialogStateReply(bool closed)
{
    return compact(QJsonObject{{QStringLiteral("closed"), closed}});
}

QByteArray dialogErrorReply(const QString &message)
{
    return compact(QJsonObject{{QStringLiteral("error"), message}});
}

QByteArray windowCommandReply()
{
    return compact(QJsonObject{});
}

QString dialogRequestKey()
{
    // Made on the first call and kept until the program ends, so the script that sends the key and
    // the check of it must both get it from here.
    static const QString key = channel::makeToken();
    return key;
}

} // namespace legacy
