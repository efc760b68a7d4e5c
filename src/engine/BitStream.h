#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bit-level reading and writing of codec headers, most significant bit first, with the
// Exp-Golomb codes of H.264. Plain helpers for SkipFrameMaker; no state beyond the position.

class BitReader {
public:
    BitReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    // Reading past the end yields zeros and sets overrun(): callers check once at the end.
    uint32_t bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            uint32_t bit = 0;
            if (m_pos < m_size * 8)
                bit = (m_data[m_pos / 8] >> (7 - m_pos % 8)) & 1u;
            else
                m_overrun = true;
            ++m_pos;
            v = (v << 1) | bit;
        }
        return v;
    }
    uint32_t ue() {
        int zeros = 0;
        while (bits(1) == 0) {
            if (++zeros > 31 || m_overrun) {
                m_overrun = true;
                return 0;
            }
        }
        return zeros ? ((1u << zeros) - 1 + bits(zeros)) : 0;
    }
    int32_t se() {
        const uint32_t k = ue();
        return (k & 1) ? int32_t((k + 1) / 2) : -int32_t(k / 2);
    }
    bool overrun() const { return m_overrun; }
    size_t position() const { return m_pos; } // in bits from the start

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_overrun = false;
};

class BitWriter {
public:
    void bits(int n, uint32_t v) {
        for (int i = n - 1; i >= 0; --i) {
            if (m_fill == 0)
                m_bytes.push_back(0);
            if ((v >> i) & 1u)
                m_bytes.back() |= uint8_t(0x80u >> m_fill);
            m_fill = (m_fill + 1) % 8;
        }
    }
    // Runs of `n` one bits (a skipped macroblock each in MS-MPEG4).
    void ones(size_t n) {
        for (; n >= 32; n -= 32)
            bits(32, 0xffffffffu);
        if (n)
            bits(int(n), (1u << n) - 1);
    }
    void ue(uint32_t v) {
        const uint64_t x = uint64_t(v) + 1;
        int len = 0;
        while ((x >> len) > 1)
            ++len;
        bits(len, 0);
        bits(len + 1, uint32_t(x));
    }
    void se(int32_t v) { ue(v > 0 ? uint32_t(2 * v - 1) : uint32_t(-2 * int64_t(v))); }
    // Pads with zero bits to the next byte.
    void align() { m_fill = 0; }
    const std::vector<uint8_t> &bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    int m_fill = 0; // bits used in the last byte
};
