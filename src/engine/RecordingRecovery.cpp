/*
 * Turns recordings whose writing was cut off into playable files by copying their packets, without
 * decoding, into a fresh container that then replaces the original. Journal markers found in the
 * given folders name the recordings; each marker whose owner is no longer alive leads to one
 * repair attempt and one result, and those results become the text shown to the user. The new
 * container is built beside the recording and renamed over it as the last change, so a repair that
 * fails before that leaves the original as it was.
 */
#include "RecordingRecovery.h"
#include "FfmpegPtr.h"
#include "RecordingJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Best effort: a failed open or sync goes unreported. Read-only access is enough for fsync and is
// the only way to open a directory, which the caller also syncs.
void fsyncPath(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

// Returns true once the repaired file has taken the place of `path`. Both out pointers may be
// null; `detail` is set on success and failure, `seconds` only on success.
bool repairRecordingFile(const QString &path, QString *detail, double *seconds) {
    auto say = [detail](const QString &s) {
        if (detail)
            *detail = s;
        return false;
    };
    const QByteArray in = QFile::encodeName(path);
    AVFormatContext *raw = nullptr;
    // On failure FFmpeg frees the context itself, so ownership passes to the smart pointer only
    // afterwards.
    if (avformat_open_input(&raw, in.constData(), nullptr, nullptr) < 0)
        return say(QStringLiteral("not a readable recording"));
    AvInputPtr input(raw);
    avformat_find_stream_info(input.get(), nullptr);
    if (input->nb_streams == 0)
        return say(QStringLiteral("no streams"));

    const QFileInfo fi(path);
    // The same folder keeps the later rename within one file system, and the kept suffix lets
    // FFmpeg pick the muxer: /v/a.b.mp4 becomes /v/.a.b.repair.mp4.
    const QString tmp = fi.absolutePath() + QLatin1String("/.") + fi.completeBaseName() +
                        QLatin1String(".repair.") + fi.suffix();
    const QByteArray out = QFile::encodeName(tmp);
    AVFormatContext *oraw = nullptr;
    // An ASF input stays ASF whatever its suffix; for other inputs the null format makes FFmpeg
    // choose by the output name.
    if (avformat_alloc_output_context2(&oraw,
                                       input->iformat->name == std::string("asf")
                                           ? av_guess_format("asf", nullptr, nullptr)
                                           : nullptr,
                                       nullptr, out.constData()) < 0 ||
        !oraw)
        return say(QStringLiteral("no muxer"));
    AvOutputPtr output(oraw);
    // Input stream index to output index, -1 for streams left out. Data, video, audio gives {-1,
    // 0, 1}.
    std::vector<int> map(input->nb_streams, -1);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters *par = input->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVStream *st = avformat_new_stream(output.get(), nullptr);
        avcodec_parameters_copy(st->codecpar, par);
        // Only a request: writing the header may change the output time base, which is why each
        // packet is rescaled below.
        st->time_base = input->streams[i]->time_base;
        st->avg_frame_rate = input->streams[i]->avg_frame_rate;
        map[i] = st->index;
    }
    if (avio_open(&output->pb, out.constData(), AVIO_FLAG_WRITE) < 0)
        return say(QStringLiteral("cannot write beside the file"));
    AVDictionary *opts = nullptr;
    if (std::string(output->oformat->name) == "mp4") {
        // a plain MP4 with the moov in front: every player and browser opens it from the start
        av_dict_set(&opts, "movflags", "faststart+write_colr", 0);
    }
    if (std::string(output->oformat->name) == "avi") {
        // raw RGB read back from our AVI is bottom-up; keep it so
        for (unsigned i = 0; i < output->nb_streams; ++i)
            if (output->streams[i]->codecpar->codec_id == AV_CODEC_ID_RAWVIDEO)
                av_dict_set(&opts, "flipped_raw_rgb", "1", 0);
    }
    int r = avformat_write_header(output.get(), &opts);
    // The muxer leaves the options it did not use in the dictionary, so it is freed whether or not
    // the header succeeded.
    av_dict_free(&opts);
    if (r < 0) {
        output.reset();
        QFile::remove(tmp);
        return say(QStringLiteral("cannot write the repaired file"));
    }
    AvPacketPtr pkt(av_packet_alloc());
    int64_t packets = 0;
    double lastSeconds = 0;
    // Stops at the end of the file or at the first read error; what was read before a break is
    // kept.
    while (av_read_frame(input.get(), pkt.get()) >= 0) {
        const int si = pkt->stream_index;
        // a packet cut short by the end of the file is left out, not muxed half
        if (si < 0 || si >= int(map.size()) || map[si] < 0 || (pkt->flags & AV_PKT_FLAG_CORRUPT)) {
            av_packet_unref(pkt.get());
            continue;
        }
        AVStream *ist = input->streams[si];
        AVStream *ost = output->streams[map[si]];
        // Must run before the rescale, since it counts in input units. With a 1/90000 time base,
        // pts 90000 and duration 3000 end at 93000 / 90000 = 1.03 s. The maximum is kept because
        // streams interleave and the last packet read need not end last.
        const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (ts != AV_NOPTS_VALUE) {
            const double end = (ts + std::max<int64_t>(pkt->duration, 0)) * av_q2d(ist->time_base);
            lastSeconds = std::max(lastSeconds, end);
        }
        av_packet_rescale_ts(pkt.get(), ist->time_base, ost->time_base);
        pkt->stream_index = map[si];
        // The byte offset belonged to the old file; -1 means unknown.
        pkt->pos = -1;
        // Takes over the packet's data and leaves `pkt` blank, so no unref is needed before the
        // next read.
        if (av_interleaved_write_frame(output.get(), pkt.get()) < 0) {
            output.reset();
            QFile::remove(tmp);
            return say(QStringLiteral("cannot write the repaired file"));
        }
        ++packets;
    }
    if (packets == 0) {
        output.reset();
        QFile::remove(tmp);
        return say(QStringLiteral("nothing decodable in the file"));
    }
    r = av_write_trailer(output.get());
    // Catches write errors of the buffered output; it has to be read before avio_closep, which
    // frees `pb` and nulls it.
    const bool ioError = output->pb->error < 0;
    avio_closep(&output->pb);
    output.reset();
    if (r < 0 || ioError) {
        QFile::remove(tmp);
        return say(QStringLiteral("cannot write the repaired file"));
    }
    // The data goes to disk before the rename, so that a power cut cannot leave the recording's
    // name on a half-written file.
    fsyncPath(tmp);
    if (::rename(out.constData(), in.constData()) != 0) {
        QFile::remove(tmp);
        return say(QStringLiteral("cannot replace the file"));
    }
    // Syncing the folder makes the rename itself durable.
    fsyncPath(fi.absolutePath());
    if (seconds)
        *seconds = lastSeconds;
    if (detail)
        *detail = QStringLiteral("%1 packets").arg(packets);
    return true;
}

std::vector<RecoveredRecording> repairUnfinishedRecordings(const QStringList &folders) {
    std::vector<RecoveredRecording> done;
    QStringList seen;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        // Hidden is needed for markers whose name starts with a dot to be listed.
        const QStringList markers =
            dir.entryList({QStringLiteral("*") + QLatin1String(RecordingJournal::kSuffix)},
                          QDir::Files | QDir::Hidden);
        for (const QString &m : markers) {
            const QString markerFile = dir.filePath(m);
            // Matters when a folder is given twice and a marker was left in place, as for a live
            // owner.
            if (seen.contains(markerFile))
                continue;
            seen << markerFile;
            RecordingJournal::Entry e;
            // An unreadable marker names no recording, so it is dropped without a result.
            if (!RecordingJournal::read(markerFile, e)) {
                QFile::remove(markerFile);
                continue;
            }
            if (RecordingJournal::ownerAlive(e))
                continue; // another running instance is still writing it
            RecoveredRecording r;
            r.file = e.recording;
            if (!QFileInfo::exists(e.recording)) {
                r.outcome = RecoveredRecording::Missing;
            } else if (repairRecordingFile(e.recording, &r.detail, &r.seconds)) {
                r.outcome = RecoveredRecording::Repaired;
            } else {
                r.outcome = RecoveredRecording::Unrepairable;
                std::fprintf(stderr, "capturo engine: cannot repair %s: %s\n",
                             qPrintable(e.recording), qPrintable(r.detail));
            }
            // Removed whatever the outcome, so an unrepairable file is reported once and not
            // retried at each start. Doing it after the repair means an interrupted repair is
            // tried again.
            QFile::remove(markerFile);
            done.push_back(r);
        }
    }
    return done;
}

// One line per result, in order; no results give an empty string. Seconds are cut, not rounded:
// 12.9 shows as 12.
QString recoveryNotice(const std::vector<RecoveredRecording> &done) {
    QStringList lines;
    for (const auto &r : done) {
        const QString name = QFileInfo(r.file).fileName();
        switch (r.outcome) {
        case RecoveredRecording::Repaired:
            lines << QStringLiteral("%1 was not finished and has been repaired (%2 s).")
                         .arg(name)
                         .arg(int(r.seconds));
            break;
        case RecoveredRecording::Unrepairable:
            lines << QStringLiteral("%1 was not finished and could not be repaired; it is "
                                    "left as it was.")
                         .arg(name);
            break;
        case RecoveredRecording::Missing:
            lines << QStringLiteral("%1 was not finished and no longer exists.").arg(name);
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}
