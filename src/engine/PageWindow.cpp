#include "engine/PageWindow.h"

#include <QWidget>

namespace engine {

PageWindow *PageWindow::of(QWidget *widget)
{
    return widget ? dynamic_cast<PageWindow *>(widget->window()) : nullptr;
}

} // namespace engine
