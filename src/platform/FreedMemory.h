#pragma once

namespace platform {

// Hands memory the program has freed back to the system. The C library keeps
// freed blocks for reuse: after a page has loaded or a window has closed, the
// large picture buffers of the window system and the renderer it let go of
// would otherwise stay counted against the program for as long as it runs.
// Where the C library offers no such call this does nothing.
void returnFreedMemory();

// Large blocks (a window's picture buffers) get pages of their own, which go
// back to the system as each is freed, for as long as the program runs. The
// C library otherwise takes a freed large block as the size to keep in its
// heap from then on: once the window manager had resized the window, its
// next buffers stayed in the heap, about 4 MB the program held for good.
// Called before anything is allocated for a window; where the C library
// offers no such setting this does nothing.
void keepLargeBlocksMapped();

} // namespace platform
