/*
 * Decides captions, texts, dropped keys, panel widths and paint timing from the arguments alone,
 * keeping no state between calls.
 */
#include "window/WindowRules.h"

#include <cmath>

namespace window {

QString mainWindowCaption(const QString &appName)
{
    // One character above U+0020 is enough to return the name whole, outer spaces included.
    for (QChar c : appName) {
        if (c.unicode() > 0x20)
            return appName;
    }
    return MakerName;
}

QString startAddressFaultText(const QString &address)
{
    if (address.trimmed().isEmpty())
        return QStringLiteral("没有设置要打开的网址：请在 app.config 中填写 url。");
    return QStringLiteral("无法打开网址“%1”：请检查 app.config 中的 url。").arg(address);
}

bool isDroppedKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
{
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Other modifier bits, such as the keypad's, are masked out so that they cannot spoil the
    // exact comparison for Ctrl+N.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_F5)
        return !(held & Qt::AltModifier);
    if (key == Qt::Key_N)
        return held == Qt::ControlModifier;
    return false;
}

PanelWidths resizedPanelWidths(PanelWidths current, int outerWidth)
{
    current.notice = 300;
    current.progress = 150;
    // A width of 1113 gives state 663. At 600 or less the state panel keeps its previous width.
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

int frameMs(qreal refreshRate)
{
    // Written as a negation so that NaN also falls back to 60.
    if (!(refreshRate >= 1))
        refreshRate = 60;
    // Rounded up: 60 Hz gives 16.67 ms, hence 17.
    return qMax(1, int(std::ceil(1000 / refreshRate)));
}

int paintDelayMs(qint64 sinceLastPaintMs, int frameMs)
{
    if (sinceLastPaintMs < 0 || sinceLastPaintMs >= frameMs)
        return 0;
    return int(frameMs - sinceLastPaintMs);
}

} // namespace window
