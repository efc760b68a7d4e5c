#pragma once

#include <cstddef>
#include <cstdint>

// Memory for large buffers that a recording reuses all the time (the encoder's frame pool, the
// grab images), made resident ahead of use rather than on first use, where that first use
// would cost a recording's slot. The block is aligned to a transparent huge page and asks for
// huge pages, so the kernel fills it a 2 MiB page at a time: at 64 MB about a tenth of the
// time of 4 KiB pages (one fault and one zeroing per page), and a tenth of the time to give it
// back. With `resident` false no page is filled yet (makeResident does it for a part).
class ResidentBlock {
public:
    ResidentBlock() = default;
    explicit ResidentBlock(size_t size, bool resident = true);
    ~ResidentBlock();
    ResidentBlock(ResidentBlock &&other) noexcept;
    ResidentBlock &operator=(ResidentBlock &&other) noexcept;
    ResidentBlock(const ResidentBlock &) = delete;
    ResidentBlock &operator=(const ResidentBlock &) = delete;

    uint8_t *data() const { return m_data; }
    size_t size() const { return m_size; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    void release();
    uint8_t *m_data = nullptr;
    size_t m_size = 0;   // what was asked for
    size_t m_mapped = 0; // the mapping, a whole number of huge pages
};

// Fills the pages of [data, data + size) now, in one call (no fault per page and no writing in
// user space). Safe while other threads use the memory: pages already there are left as they
// are. False where the kernel cannot (before 5.14): the pages then come on first use.
bool populatePages(uint8_t *data, size_t size);
// populatePages, else zeros written: only for memory nobody uses yet.
void makeResident(uint8_t *data, size_t size);
