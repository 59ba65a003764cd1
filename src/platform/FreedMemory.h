#pragma once

namespace platform {

// Hands memory the program has freed back to the system. The C library keeps
// freed blocks for reuse: after a page has loaded or a window has closed, the
// large picture buffers of the window system and the renderer it let go of
// would otherwise stay counted against the program for as long as it runs.
// Where the C library offers no such call this does nothing.
void returnFreedMemory();

} // namespace platform
