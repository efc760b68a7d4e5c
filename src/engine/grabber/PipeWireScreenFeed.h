#pragma once

#include "ScreenGeometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One monitor the desktop shares: its PipeWire node and where it lies in desktop coordinates
// (logical pixels). An empty rectangle: at 0,0 with the stream's own size.
struct PipeWireStreamPlace {
    uint32_t node = 0;
    ScreenRect rect;
};

// The frames of the desktop's screen-sharing streams, received on PipeWire's own thread from
// the remote the portal opened. Each stream's newest frames are kept (the buffers themselves,
// no copy: shared memory, MemFd or MemPtr), with the moment each shows when the compositor
// stamps them, so a grab takes the picture of its moment; the compositor sends a frame
// only when the screen changed. Formats BGRx, BGRA, RGBx and RGBA at any size, renegotiated
// whenever the desktop wants. A desktop that offers DMA-BUF buffers alone is reported as the
// reason the feed ended.
// Thread contract: every member may be called from any thread; the ended callback runs on
// PipeWire's thread, once.
class PipeWireScreenFeed {
public:
    // Takes ownership of `pipeWireFd`; `onEnded` says why the desktop ended the streams.
    PipeWireScreenFeed(int pipeWireFd, std::vector<PipeWireStreamPlace> streams,
                       std::function<void(const std::string &why)> onEnded);
    ~PipeWireScreenFeed();
    PipeWireScreenFeed(const PipeWireScreenFeed &) = delete;
    PipeWireScreenFeed &operator=(const PipeWireScreenFeed &) = delete;

    bool isOpen() const;
    const std::string &error() const;
    bool ended() const;

    // Frames received so far, all streams together: a new value means a new picture.
    uint64_t frameSerial() const;
    // Waits until the serial passes `serial`, at most `timeoutMs`; true when it did.
    bool waitForFrameAfter(uint64_t serial, int timeoutMs) const;
    // The stream rectangles in desktop coordinates (an unknown one takes its frame's size once
    // a frame came), and the desktop they span from 0,0.
    std::vector<ScreenRect> streamRects() const;
    ScreenRect desktop() const;
    // The frames carry the compositor's time of each (its stamp in the buffer's header, on
    // the steady clock): the moment the newest frame of all streams shows, -1 while none came
    // with a time (then the newest frame is all there is).
    int64_t newestFrameUs() const;
    // When the last frame came (steady clock, microseconds), -1 before the first.
    int64_t lastArrivalUs() const;
    // The largest recent delay from a frame's time to its arrival, -1 when frames carry none.
    int64_t arrivalDelayUs() const;
    // The shortest recent gap between two frames' times (the compositor's fastest pace), 0
    // while unknown.
    int64_t frameGapUs() const;
    // Waits until a frame showing a moment after `momentUs` came (then every frame of that
    // moment is here: a stream's frames come in order), until the steady clock reaches
    // `untilUs`, or until the feed ended.
    void waitForFramePast(int64_t momentUs, int64_t untilUs) const;
    // Copies `area` (desktop coordinates) of the frames that show the screen at `momentUs`
    // (steady clock; each stream's latest not after it, the newest where frames carry no time)
    // into `dst` (BGRx top-down, outW x outH, scaled when the sizes differ: a stream larger
    // than its place, as with HiDPI scaling, is scaled down). What no stream shows is black.
    // False when no frame came yet, or a stream has only frames newer than the moment.
    // `newerLeft`: a newer frame than the one copied is here.
    bool copyArea(const ScreenRect &area, uint8_t *dst, int outW, int outH, int dstStride,
                  int64_t momentUs = INT64_MAX, bool *newerLeft = nullptr) const;

    struct Impl; // the PipeWire side, reached by its C callbacks

private:
    std::unique_ptr<Impl> d;
};
