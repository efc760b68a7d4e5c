/*
 * Turns a file into a small picture. loadThumbnail lets Qt's image readers try the file first and
 * goes to FFmpeg only when they yield no picture, so a readable still image needs no decoder here.
 * Both paths end in scaleFrame, which takes an AVFrame; a QImage is therefore presented as a frame
 * that borrows its pixels. A file that cannot be decoded gives a null image and no error text.
 */
#include "VideoThumbnail.h"
#include "FfmpegPtr.h"

#include <QImageReader>
#include <cmath>
#include <memory>

namespace {

// The first decodable video frame of a media file, or null.
AvFramePtr firstVideoFrame(const QString &path) {
    AVFormatContext *raw = nullptr;
    // A failed open leaves nothing to free, so the raw pointer gets its owner only after success.
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return nullptr;
    AvInputPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return nullptr;
    const AVCodec *codec = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return nullptr;
    AvCodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder ||
        avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;

    AvPacketPtr packet(av_packet_alloc());
    AvFramePtr frame(av_frame_alloc());
    // A damaged file gets a bounded look, not a scan of all of it.
    for (int packets = 0; packets < 600; ++packets) {
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0) {
            // Decoders may hold frames back for reordering; a null packet makes them give these
            // up. This is the last pass, so a short clip still gets its picture from the receive
            // below.
            avcodec_send_packet(decoder.get(), nullptr); // drain what the decoder holds
        } else if (packet->stream_index != stream) {
            // Packets of other streams use up the 600 as well.
            av_packet_unref(packet.get());
            continue;
        } else {
            // The result is not checked: a packet the decoder rejects is passed over and the next
            // one is tried.
            avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
        }
        if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
            return frame;
        if (read < 0)
            break;
    }
    return nullptr;
}

QImage scaleFrame(const AVFrame &frame, QSize target) {
    SwsPtr sws(sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format),
                              target.width(), target.height(), AV_PIX_FMT_BGRA, SWS_LANCZOS,
                              nullptr, nullptr, nullptr));
    if (!sws)
        return {};
    // RGB32 lies in memory as B, G, R, A on a little-endian machine, which matches the scaler's
    // BGRA output.
    QImage image(target, QImage::Format_RGB32);
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws.get(), frame.data, frame.linesize, 0, frame.height, dst, dstStride);
    return image;
}

} // namespace

QSize thumbnailSize(QSize source, int longSide) {
    if (source.isEmpty())
        return {};
    // With longSide 72, 1080 x 1920 gives 1080 * 72 / 1920 = 40.5, rounded to 41 x 72. A 10 x
    // 10000 strip would round to width 0, hence the lower bound of 1.
    if (source.width() < source.height())
        return {std::max(1, int(std::lround(double(source.width()) * longSide / source.height()))),
                longSide};
    return {longSide,
            std::max(1, int(std::lround(double(source.height()) * longSide / source.width())))};
}

Thumbnail loadThumbnail(const QString &path, int longSide) {
    Thumbnail result;
    QImageReader reader(path);
    if (reader.canRead()) {
        QImage picture = reader.read();
        if (!picture.isNull()) {
            result.sourceSize = picture.size();
            // Through the same Lanczos scaler as video frames.
            picture = picture.convertToFormat(QImage::Format_RGB32);
            // The frame owns nothing: its data points into `picture`, which must stay alive and
            // unchanged until scaleFrame returns.
            AVFrame frame{};
            frame.width = picture.width();
            frame.height = picture.height();
            frame.format = AV_PIX_FMT_BGRA;
            frame.data[0] = picture.bits();
            frame.linesize[0] = int(picture.bytesPerLine());
            result.image = scaleFrame(frame, thumbnailSize(picture.size(), longSide));
            return result;
        }
    }
    const auto frame = firstVideoFrame(path);
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return result;
    result.sourceSize = QSize(frame->width, frame->height);
    result.image = scaleFrame(*frame, thumbnailSize(result.sourceSize, longSide));
    return result;
}
