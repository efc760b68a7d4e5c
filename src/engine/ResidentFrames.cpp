/*
 * Carves one memory block into equally sized slices and wraps each as a video frame. Ownership
 * runs through two layers of reference-counted buffers: a frame's buffer covers its own slice and
 * holds a reference on the buffer that owns the whole block. The block is therefore deleted when
 * the last such reference goes, whatever order the frames are freed in.
 */
#include "ResidentFrames.h"
#include "ResidentMemory.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
}

#include <cstdint>

namespace {

void freeBlock(void *opaque, uint8_t *) {
    delete static_cast<ResidentBlock *>(opaque);
}

void unrefBlock(void *opaque, uint8_t *) {
    AVBufferRef *block = static_cast<AVBufferRef *>(opaque);
    av_buffer_unref(&block);
}

size_t alignUp(size_t n, size_t a) {
    return (n + a - 1) / a * a;
}

} // namespace

std::vector<AvFramePtr> allocateResidentFrames(int count, AVPixelFormat format, int width,
                                               int height) {
    std::vector<AvFramePtr> frames;
    if (count <= 0 || width <= 0 || height <= 0)
        return frames;
    // Rows padded as av_frame_get_buffer pads them, so SIMD code may read whole vectors.
    const int align = int(av_cpu_max_align());
    int linesize[4] = {};
    // Doubles the width padding until every stride is a multiple of `align`. For YUV 4:2:0, 1000
    // wide with align 32, padding to 16 gives strides 1008 and 504, which fail; padding to 32
    // gives 1024 and 512.
    for (int w = 1; w <= align; w += w) {
        if (av_image_fill_linesizes(linesize, format, FFALIGN(width, w)) < 0)
            return frames;
        bool aligned = true;
        for (int ls : linesize)
            aligned = aligned && ls % align == 0;
        if (aligned)
            break;
    }
    size_t planeSize[4] = {};
    const ptrdiff_t lines[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    // Two more rows per plane for code that reads a little past the picture.
    if (av_image_fill_plane_sizes(planeSize, format, height + 2, lines) < 0)
        return frames;
    size_t frameSize = 0;
    for (size_t s : planeSize)
        frameSize += alignUp(s, size_t(align));
    // Frames start a multiple of 4096 bytes apart, so one can be made resident by its own range.
    frameSize = alignUp(frameSize, 4096);

    auto *block = new ResidentBlock(frameSize * size_t(count), false);
    if (!*block) {
        delete block;
        return frames;
    }
    AVBufferRef *owner = av_buffer_create(block->data(), block->size(), freeBlock, block, 0);
    // A failed create takes no ownership, so the block is still deleted by hand here.
    if (!owner) {
        delete block;
        return frames;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t *base = block->data() + frameSize * size_t(i);
        AvFramePtr f(av_frame_alloc());
        AVBufferRef *ref = f ? av_buffer_ref(owner) : nullptr;
        if (ref)
            f->buf[0] = av_buffer_create(base, frameSize, unrefBlock, ref, 0);
        // Until the slice buffer exists, `ref` belongs to this loop; afterwards unrefBlock
        // releases it. One failure drops all frames, so callers get the full count or none.
        if (!f || !ref || !f->buf[0]) {
            av_buffer_unref(&ref);
            frames.clear();
            break;
        }
        f->format = format;
        f->width = width;
        f->height = height;
        uint8_t *p = base;
        for (int k = 0; k < 4; ++k) {
            f->linesize[k] = linesize[k];
            f->data[k] = planeSize[k] ? p : nullptr;
            p += alignUp(planeSize[k], size_t(align));
        }
        f->extended_data = f->data;
        frames.push_back(std::move(f));
    }
    // Drops the local reference: the frames alone now keep the block, or it is freed here if the
    // loop failed.
    av_buffer_unref(&owner);
    return frames;
}

void makeResidentFrame(const AVFrame *frame, bool inUse) {
    for (const AVBufferRef *b : frame->buf)
        if (b) {
            if (inUse)
                populatePages(b->data, b->size);
            else
                makeResident(b->data, b->size);
        }
}
