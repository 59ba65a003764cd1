/*
 * Answers from the names in a device directory, without opening a device.
 */
#include "platform/GraphicsDevice.h"

#include <QDir>

namespace platform {

bool hasHardwareRenderingDevice()
{
#if defined(Q_OS_LINUX)
    // Device nodes are neither regular files nor directories, so the System filter is needed to
    // list them.
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
#else
    return true;
#endif
}

} // namespace platform
