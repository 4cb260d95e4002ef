#include "core/HeapTuning.h"

#include <cstdlib> // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace HeapTuning {

void keepReplySizedBlocks()
{
#if defined(__GLIBC__)
    // Fixed values (set, they also stop glibc's own adjusting): blocks below
    // 4 MB come from the heap; a heap keeps up to 8 MB free at its top.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

} // namespace HeapTuning
