#include "platform/WarningBox.h"

#include <cstdio>

namespace platform {

void WarningBox::show(const QString &text)
{
    // One box per cause at a time: while a box with this text is open (its
    // own event loop runs on, so more frames may hit the same fault), the
    // same warning is not stacked on it.
    if (m_open.contains(text))
        return;
    m_open.append(text);
    struct Closed
    {
        QStringList &open;
        ~Closed() { open.removeLast(); }
    } closed{m_open};
    if (m_present)
        m_present(text);
    else
        std::fprintf(stderr, "Warning: %s\n", qUtf8Printable(text));
}

WarningBox::Presenter WarningBox::setPresenter(Presenter presenter)
{
    return std::exchange(m_present, std::move(presenter));
}

} // namespace platform
