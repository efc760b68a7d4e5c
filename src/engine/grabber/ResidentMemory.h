#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// Makes the pages of a large buffer resident now rather than on first use, where that first use
// would cost a recording's slot. The kernel fills them in one call (no fault per page, no
// zeroing a second time in user space), with transparent huge pages where the buffer spans
// whole ones. Falls back to writing the buffer.
inline void makeResident(uint8_t *data, size_t size) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(data) + size) & ~(page - 1);
    if (to > from) {
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
        if (madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0)
            return;
    }
    std::memset(data, 0, size);
}
