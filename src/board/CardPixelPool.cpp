#include "board/CardPixelPool.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <cstdint>
#include <cstdlib>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t granule = 16 * 1024;      // sizes are rounded up to this
constexpr std::size_t hugePage = 2 * 1024 * 1024;
constexpr std::size_t regionSize = 8 * 1024 * 1024;
constexpr std::size_t largest = 64 * 1024 * 1024; // a larger picture is refused
// Idle blocks keep their memory up to this much in all; beyond it a block
// given back returns its pages to the system (cards of other sizes, after a
// change of scale, would otherwise hold on to what the old sizes used).
constexpr std::size_t keptIdle = 32 * 1024 * 1024;

struct Pool
{
    struct Idle
    {
        void *block;
        bool resident; // its pages still hold memory
    };

    QMutex mutex;
    QHash<std::size_t, QList<Idle>> free; // by rounded size
    std::size_t residentIdle = 0;
    char *next = nullptr;
    std::size_t left = 0;

    void *take(std::size_t bytes)
    {
        QMutexLocker lock(&mutex);
        if (auto it = free.find(bytes); it != free.end() && !it->isEmpty()) {
            const Idle idle = it->takeLast();
            if (idle.resident)
                residentIdle -= bytes;
            return idle.block;
        }
        if (left < bytes && !grow(bytes))
            return nullptr;
        void *block = next;
        next += bytes;
        left -= bytes;
        return block;
    }

    void give(void *block, std::size_t bytes)
    {
        QMutexLocker lock(&mutex);
        bool resident = residentIdle + bytes <= keptIdle;
#if defined(Q_OS_LINUX)
        if (!resident)
            resident = madvise(block, bytes, MADV_DONTNEED) != 0;
#else
        resident = true;
#endif
        if (resident)
            residentIdle += bytes;
        free[bytes].append({block, resident});
    }

    std::size_t idleResident()
    {
        QMutexLocker lock(&mutex);
        return residentIdle;
    }

    // A new region, aligned to huge pages and marked for them. What was
    // left of the last one goes to the free lists in granules it can serve.
    bool grow(std::size_t bytes)
    {
        const std::size_t size = std::max(regionSize, (bytes + hugePage - 1) / hugePage * hugePage);
#if defined(Q_OS_LINUX)
        void *mapped = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return false;
        char *aligned = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(mapped) + hugePage - 1) / hugePage * hugePage);
        madvise(aligned, size, MADV_HUGEPAGE);
#else
        char *aligned = static_cast<char *>(std::malloc(size));
        if (!aligned)
            return false;
#endif
        if (left >= granule)
            free[left].append({next, false}); // untouched: it holds no memory yet
        next = aligned;
        left = size;
        return true;
    }
};

Pool &pool()
{
    static Pool *instance = new Pool(); // lives as long as the pictures it lent
    return *instance;
}

struct Lent
{
    void *block;
    std::size_t bytes;
};

void giveBack(void *info)
{
    auto *lent = static_cast<Lent *>(info);
    pool().give(lent->block, lent->bytes);
    delete lent;
}

} // namespace

QImage CardPixelPool::image(QSize pixels)
{
    if (pixels.isEmpty() || pixels.width() > 16384 || pixels.height() > 16384)
        return {};
    const qsizetype stride = qsizetype(pixels.width()) * 4;
    const std::size_t needed = std::size_t(stride) * std::size_t(pixels.height());
    if (needed > largest)
        return {};
    const std::size_t bytes = (needed + granule - 1) / granule * granule;
    void *block = pool().take(bytes);
    if (!block)
        return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    return QImage(static_cast<uchar *>(block), pixels.width(), pixels.height(), stride,
                  QImage::Format_ARGB32_Premultiplied, giveBack, new Lent{block, bytes});
}

std::size_t CardPixelPool::idleResidentBytes()
{
    return pool().idleResident();
}
