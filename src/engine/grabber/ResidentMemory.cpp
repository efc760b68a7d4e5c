#include "ResidentMemory.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

ResidentBlock::ResidentBlock(size_t size, bool resident) {
    if (size == 0)
        return;
    const size_t mapped = (size + kHugePage - 1) & ~(kHugePage - 1);
    // Over-map by a huge page and trim, so the block starts on a huge-page boundary.
    void *p = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (p == MAP_FAILED)
        return;
    const uintptr_t raw = uintptr_t(p);
    const uintptr_t start = (raw + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (start > raw)
        munmap(p, start - raw);
    if (const size_t tail = raw + mapped + kHugePage - (start + mapped))
        munmap(reinterpret_cast<void *>(start + mapped), tail);
    m_data = reinterpret_cast<uint8_t *>(start);
    m_size = size;
    m_mapped = mapped;
    madvise(m_data, m_mapped, MADV_HUGEPAGE);
    if (resident)
        makeResident(m_data, m_size);
}

bool populatePages(uint8_t *data, size_t size) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(data) + size) & ~(page - 1);
    return to > from &&
           madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0;
}

void makeResident(uint8_t *data, size_t size) {
    if (!populatePages(data, size))
        std::memset(data, 0, size);
}

ResidentBlock::~ResidentBlock() {
    release();
}

ResidentBlock::ResidentBlock(ResidentBlock &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)) {}

ResidentBlock &ResidentBlock::operator=(ResidentBlock &&other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void ResidentBlock::release() {
    if (m_data)
        munmap(m_data, m_mapped);
    m_data = nullptr;
    m_size = m_mapped = 0;
}
