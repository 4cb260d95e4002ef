#include "core/HeapTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace HeapTuning {

void keepReplySizedBlocks()
{
#if defined(__GLIBC__)
    // Fixed values (set, they also stop glibc's own adjusting, whose upper
    // bounds are 32 and 64 MB): blocks below 16 MB come from the heap; a heap
    // keeps up to 32 MB free at its top. With smaller values a board load of
    // 40 pages spends much of its time faulting pages in again.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

} // namespace HeapTuning
