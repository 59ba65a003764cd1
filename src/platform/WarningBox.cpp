#include "platform/WarningBox.h"

#include <QStringList>
#include <cstdio>

namespace platform {
namespace {

// Until a GUI installs the real box (command-line tools, fuzzers), the
// warning still reaches a person.
void printWarning(const QString &text)
{
    std::fprintf(stderr, "Warning: %s\n", qUtf8Printable(text));
}

WarningPresenter currentPresenter = &printWarning;

} // namespace

void showWarningBox(const QString &text)
{
    // One box per cause at a time: while a box with this text is open (its
    // own event loop runs on, so more frames may hit the same fault), the
    // same warning is not stacked on it.
    static QStringList open;
    if (open.contains(text))
        return;
    open.append(text);
    struct Closed
    {
        QStringList &open;
        ~Closed() { open.removeLast(); }
    } closed{open};
    currentPresenter(text);
}

WarningPresenter setWarningPresenter(WarningPresenter presenter)
{
    WarningPresenter previous = currentPresenter;
    currentPresenter = presenter ? presenter : &printWarning;
    return previous;
}

} // namespace platform
