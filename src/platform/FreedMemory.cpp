#include "platform/FreedMemory.h"

// Any C library header says which library this is (__GLIBC__); without one
// the test below never held and neither call was made.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {
namespace {

// The C library's own starting size for a block of its own pages; setting it
// keeps it there instead of letting it grow.
constexpr int LargeBlockBytes = 128 * 1024;

} // namespace

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
#endif
}

} // namespace platform

