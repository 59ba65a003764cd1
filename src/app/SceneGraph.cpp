#include "app/SceneGraph.h"

#include "platform/GraphicsDevice.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace app {

bool useSoftwareSceneGraph(bool rendererChosenByUser, bool hardwareRenderingDevice)
{
    return !rendererChosenByUser && !hardwareRenderingDevice;
}

void chooseSceneGraph()
{
    // QT_QUICK_BACKEND is Qt's own setting: whoever set it keeps their choice.
    if (useSoftwareSceneGraph(qEnvironmentVariableIsSet("QT_QUICK_BACKEND"), platform::hasHardwareRenderingDevice()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace app
