/*
 * Streams a picture out as a PNG: signature, IHDR, IDAT chunks, IEND. Rows are converted one at a
 * time and fed to a single zlib stream, whose output leaves through writeChunk buffer by buffer. A
 * failed write returns false with the output incomplete, so the caller has to discard it.
 */
#include "WatermarkPng.h"

#include <QIODevice>
#include <QtEndian>
#include <vector>
#include <zlib.h>

namespace {
bool writeChunk(QIODevice &out, const char type[4], const unsigned char *data, size_t size) {
    unsigned char head[8];
    qToBigEndian<quint32>(quint32(size), head);
    std::copy(type, type + 4, head + 4);
    // The checksum covers the type and the data but not the length.
    uLong crc = crc32(0, head + 4, 4);
    // Given a null pointer, crc32 returns its initial value and would lose the type's checksum, so
    // the empty IEND skips this call.
    if (size)
        crc = crc32(crc, data, uInt(size));
    unsigned char tail[4];
    qToBigEndian<quint32>(quint32(crc), tail);
    return out.write(reinterpret_cast<const char *>(head), 8) == 8 &&
           (size == 0 ||
            out.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size)) &&
           out.write(reinterpret_cast<const char *>(tail), 4) == 4;
}
} // namespace

bool writeWatermarkPng(const QImage &picture, QIODevice &out) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    const int w = image.width(), h = image.height();
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (out.write(signature, 8) != 8)
        return false;
    unsigned char header[13];
    qToBigEndian<quint32>(quint32(w), header);
    qToBigEndian<quint32>(quint32(h), header + 4);
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering (each row says its filter: none here)
    header[12] = 0; // not interlaced
    if (!writeChunk(out, "IHDR", header, sizeof header))
        return false;

    // Zeroed allocator fields make zlib use its default ones; they must be set before deflateInit.
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
        return false;
    std::vector<unsigned char> row(size_t(w) * 4 + 1, 0);
    std::vector<unsigned char> buffer(1 << 18);
    bool ok = true;
    const auto drain = [&](int flush) {
        // A completely filled buffer may mean more output is pending, so deflate runs again until
        // space is left over. That last call may have nothing to do and report Z_BUF_ERROR, which
        // is harmless; only Z_STREAM_ERROR stops here.
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            if (deflate(&z, flush) == Z_STREAM_ERROR)
                return false;
            const size_t produced = buffer.size() - z.avail_out;
            if (produced && !writeChunk(out, "IDAT", buffer.data(), produced))
                return false;
        } while (z.avail_out == 0);
        return true;
    };
    for (int y = 0; y < h && ok; ++y) {
        // row[0] is the row's filter, "none"; then R, G, B, A of each pixel
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        unsigned char *to = row.data() + 1;
        for (int x = 0; x < w; ++x, to += 4) {
            const QRgb p = line[x];
            to[0] = uchar(qRed(p));
            to[1] = uchar(qGreen(p));
            to[2] = uchar(qBlue(p));
            to[3] = uchar(qAlpha(p));
        }
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        ok = drain(Z_NO_FLUSH);
    }
    if (ok) {
        z.next_in = nullptr;
        z.avail_in = 0;
        ok = drain(Z_FINISH);
    }
    // Reached after a failed row too, as the loop ends through ok instead of returning, so zlib's
    // memory is released either way.
    deflateEnd(&z);
    return ok && writeChunk(out, "IEND", nullptr, 0);
}
