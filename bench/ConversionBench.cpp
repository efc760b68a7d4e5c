// The frame conversion (BGRx to 4:2:0): the engine's own kernel against libyuv, on one core and
// split across the cores by ColorConverter, at 1080p and 4K.
#include "Bgr0ToYuv420.h"
#include "ColorConverter.h"

#include <benchmark/benchmark.h>
#include <libyuv/convert.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>
#include <vector>

namespace {
struct Picture {
    int w, h;
    std::vector<uint8_t> bgr0, y, u, v;
    Picture(int width, int height)
        : w(width), h(height), bgr0(size_t(width) * height * 4), y(size_t(width) * height),
          u(y.size() / 4), v(y.size() / 4) {
        uint32_t seed = 1;
        for (uint8_t &b : bgr0)
            b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    }
};

void kernel(benchmark::State &state) {
    Picture p(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        bgr0ToYuv420Kernel(p.bgr0.data(), p.w * 4, p.y.data(), p.w, p.u.data(), p.v.data(), p.w / 2,
                           p.w, p.h);
}

void libyuvArgb(benchmark::State &state) {
    Picture p(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        libyuv::ARGBToI420(p.bgr0.data(), p.w * 4, p.y.data(), p.w, p.u.data(), p.w / 2, p.v.data(),
                           p.w / 2, p.w, p.h);
}

// What the engine does per frame: the chosen conversion, split across the cores when large.
void converter(benchmark::State &state) {
    Picture p(int(state.range(0)), int(state.range(1)));
    AVFrame *f = av_frame_alloc();
    f->width = p.w;
    f->height = p.h;
    f->format = AV_PIX_FMT_YUV420P;
    av_frame_get_buffer(f, 0);
    ColorConverter c;
    c.init(p.w, p.h, AV_PIX_FMT_YUV420P, false, false);
    for (auto _ : state)
        c.convert(p.bgr0.data(), p.w * 4, f);
    av_frame_free(&f);
}
} // namespace

BENCHMARK(kernel)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(libyuvArgb)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(converter)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
