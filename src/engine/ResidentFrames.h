#pragma once

#include "FfmpegPtr.h"

#include <vector>

// `count` video frames of one format and size whose pixels share one block in huge pages
// (grabber/ResidentMemory.h), not yet resident: the encoder's frame pool, whose frames are made
// resident (makeResidentFrame) ahead of use. Each frame holds a reference to the block, which
// goes when the last frame does. Planes and rows are aligned as av_frame_get_buffer aligns
// them. Empty when out of memory.
std::vector<AvFramePtr> allocateResidentFrames(int count, AVPixelFormat format, int width,
                                               int height);

// The frame's pixels in memory now. `inUse`: another thread may be using the frame, so nothing
// is written (where the kernel cannot populate, its pages come on first use).
void makeResidentFrame(const AVFrame *frame, bool inUse);
