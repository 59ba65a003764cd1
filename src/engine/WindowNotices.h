#pragma once

class QString;
class QWidget;

namespace engine {

// Says something to the user in one of the program's windows (its status
// bar), for the parts below the windows that have something to say there: a
// page's refused dialog or window. The program implements it.
class WindowNotices
{
public:
    virtual ~WindowNotices() = default;
    virtual void tellUser(QWidget *window, const QString &text) = 0;
};

} // namespace engine
