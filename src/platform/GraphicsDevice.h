#pragma once

namespace platform {

// Whether the machine has a device that can render graphics in hardware. On
// Linux that is a render node under /dev/dri (none in most virtual machines,
// remote desktops and virtual displays: there OpenGL is drawn by the
// processor). Elsewhere the system decides and this says yes.
bool hasHardwareRenderingDevice();

} // namespace platform
