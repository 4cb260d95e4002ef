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
    // No "fast bins": a small block freed past the thread's own cache is
    // merged with its free neighbours at once. With them, the blocks of a
    // board let go of on one thread pile up unmerged in the heap of the
    // thread that decoded them, and that thread's next large request (the
    // next load's pages) first walks and merges all of them: about a tenth
    // of a load's processor time.
    mallopt(M_MXFAST, 0);
    // The heap grows by 16 MB past each request instead of 128 KB. A start
    // to a large board fills some 40 MB of heap on several threads at once,
    // and each step of growth is a system call that changes the process's
    // memory map; in 16 MB steps the window's content was made about 30 ms
    // sooner (2,000-issue board). The room costs address space only until
    // it is written, and giveBackFreeMemory() still returns all of it.
    mallopt(M_TOP_PAD, 16 << 20);
#endif
}

void giveBackFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace HeapTuning
