/*
 * Translates the engine's ffmpeg options into the arguments of two other recorders, so that their
 * encodings can be set beside the engine's. Both translators look options up with valueOf and take
 * an empty string as "not given": an absent crf, quantiser, bitrate or GOP length adds no
 * argument. Some numbers are rescaled on the way, because the encoders count in different units.
 * Nothing is launched here; the result is a list with one argument per element.
 */
#include "WaylandPeers.h"

#include <cmath>

namespace {
// The value after `option` in ffmpeg's arguments, or empty.
QString valueOf(const QStringList &args, const char *option) {
    // The first exact match counts. indexOf gives -1 for an absent option, and the bounds test
    // also covers an option that stands last with no value after it.
    const int i = int(args.indexOf(QLatin1String(option)));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

std::string kbpsToBits(const QString &rate) { // "6000k" -> "6000000"
    // QString(rate) is a copy, since remove() edits in place. A rate without the "k" is taken as
    // kilobits too; text that is no number becomes "0".
    return std::to_string(QString(rate).remove(QLatin1Char('k')).toLongLong() * 1000);
}

bool endsWith(const std::string &s, const char *tail) {
    const std::string t(tail);
    // The length test must come first: the sizes are unsigned, so the subtraction would wrap for a
    // string shorter than the tail.
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
} // namespace

std::vector<std::string> wfRecorderArgs(const QStringList &ffmpegArgs, const QRect &area,
                                        const QSize &output, const std::string &file) {
    std::vector<std::string> a = {"wf-recorder", "-c", valueOf(ffmpegArgs, "-c:v").toStdString()};
    auto param = [&](const std::string &name, const std::string &value) {
        a.insert(a.end(), {"-p", name + "=" + value});
    };
    if (const QString crf = valueOf(ffmpegArgs, "-crf"); !crf.isEmpty())
        param("crf", crf.toStdString());
    if (const QString q = valueOf(ffmpegArgs, "-q:v"); !q.isEmpty()) {
        // ffmpeg's -q:v: a fixed quantiser, in lambda units (FF_QP2LAMBDA = 118)
        param("flags", "+qscale");
        // For example, -q:v 3 becomes global_quality=354.
        param("global_quality", std::to_string(q.toInt() * 118));
    }
    if (const QString b = valueOf(ffmpegArgs, "-b:v"); !b.isEmpty())
        param("b", kbpsToBits(b));
    // o + 1 skips the dash, so "-g" with 60 becomes the codec parameter "g=60". This is the GOP
    // length, unlike the "-g" below, which is wf-recorder's own option for the area.
    for (const char *o : {"-g", "-preset", "-tune"})
        if (const QString v = valueOf(ffmpegArgs, o); !v.isEmpty())
            param(std::string(o + 1), v.toStdString());
    if (const QString p = valueOf(ffmpegArgs, "-pix_fmt"); !p.isEmpty())
        a.insert(a.end(), {"-x", p.toStdString()});
    // A full-output area needs no option. Otherwise the geometry is a single argument with a space
    // inside it, such as "100,50 800x600".
    if (area != QRect(QPoint(0, 0), output))
        a.insert(a.end(), {"-g", QStringLiteral("%1,%2 %3x%4")
                                     .arg(area.x())
                                     .arg(area.y())
                                     .arg(area.width())
                                     .arg(area.height())
                                     .toStdString()});
    a.insert(a.end(), {"-f", file});
    return a;
}

std::vector<std::string> gstPipeline(const QStringList &ffmpegArgs, double fps, const QRect &area,
                                     const QSize &output, const std::string &file) {
    const QString codec = valueOf(ffmpegArgs, "-c:v");
    const QString crf = valueOf(ffmpegArgs, "-crf"), q = valueOf(ffmpegArgs, "-q:v"),
                  bitrate = valueOf(ffmpegArgs, "-b:v"), gop = valueOf(ffmpegArgs, "-g");
    std::vector<std::string> encoder;
    if (codec == QLatin1String("libx264")) {
        // The preset is written without a test for empty, so libx264 arguments passed in here must
        // contain -preset.
        encoder = {"x264enc", "speed-preset=" + valueOf(ffmpegArgs, "-preset").toStdString(),
                   "tune=zerolatency"};
        if (!crf.isEmpty())
            encoder.insert(encoder.end(), {"pass=qual", "quantizer=" + crf.toStdString()});
        if (!bitrate.isEmpty()) // x264enc counts kbit/s
            encoder.push_back("bitrate=" + QString(bitrate).remove(QLatin1Char('k')).toStdString());
        if (!gop.isEmpty())
            encoder.push_back("key-int-max=" + gop.toStdString());
    } else if (codec == QLatin1String("msmpeg4v2") || codec == QLatin1String("mpeg4") ||
               codec == QLatin1String("wmv2") || codec == QLatin1String("mjpeg")) {
        encoder = {"avenc_" + codec.toStdString()};
        // avenc takes the quantiser as it stands, without the factor of 118 used for wf-recorder.
        if (!q.isEmpty())
            encoder.insert(encoder.end(), {"pass=quant", "quantizer=" + q.toStdString()});
        if (!bitrate.isEmpty())
            encoder.push_back("bitrate=" + kbpsToBits(bitrate));
        if (!gop.isEmpty())
            encoder.push_back("gop-size=" + gop.toStdString());
    } else {
        return {};
    }
    // The stream's frames come only when the screen changed: videorate repeats the last one,
    // so the file has the constant rate the engine's has.
    std::vector<std::string> p = {
        "videorate", "!",
        "video/x-raw,framerate=" + std::to_string(int(std::lround(fps * 1000))) + "/1000", "!"};
    // videocrop wants the margins to cut off, not a size. QRect::right() is x + width - 1, hence
    // the extra - 1: with a 1920 wide output, x = 100 and width 800, right() is 899 and the right
    // margin 1020, and 100 + 800 + 1020 = 1920.
    if (area != QRect(QPoint(0, 0), output))
        p.insert(p.end(), {"videocrop", "left=" + std::to_string(area.x()),
                           "top=" + std::to_string(area.y()),
                           "right=" + std::to_string(output.width() - area.right() - 1),
                           "bottom=" + std::to_string(output.height() - area.bottom() - 1), "!"});
    p.insert(p.end(), {"videoconvert", "!", "video/x-raw,format=I420", "!"});
    p.insert(p.end(), encoder.begin(), encoder.end());
    const char *mux = endsWith(file, ".avi")   ? "avimux"
                      : endsWith(file, ".mp4") ? "mp4mux"
                                               : "matroskamux";
    p.insert(p.end(), {"!", mux, "!", "filesink", "location=" + file});
    return p;
}
