#include "platform/WarningBox.h"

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
    currentPresenter(text);
}

WarningPresenter setWarningPresenter(WarningPresenter presenter)
{
    WarningPresenter previous = currentPresenter;
    currentPresenter = presenter ? presenter : &printWarning;
    return previous;
}

} // namespace platform
