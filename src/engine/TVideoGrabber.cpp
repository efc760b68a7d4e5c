/*
 * Collects the settings of a screen recording and hands them to a RecordingPipeline in one go. The
 * setters store values in Impl and StartRecording copies them into a Config, so a change made
 * while recording counts for the next one; the crop position is the exception, read through
 * pointers. Impl::pipeline doubles as the state: a successful start sets it, the frame counters
 * read from it, and StopRecording saves their last values before letting it go. Sound may be
 * opened ahead by PrepareAudioRecording, for StartRecording to take over or DiscardPreparedAudio
 * to close. What the pipeline reports comes back as queued signals.
 */
#include "TVideoGrabber.h"
#include "CompressorTable.h"
#include "FfmpegLog.h"
#include "RecordingPipeline.h"
#include "SkippedFrames.h"
#include "audio/AudioControl.h"

#include <QFileInfo>
#include <QMap>
#include <array>
#include <atomic>
#include <cstdio>
#include <future>

struct TVideoGrabber::Impl {
    // geometry; crop X/Y are read by the stream thread for every frame, without a lock
    bool croppingEnabled = false;
    // StartRecording puts the addresses of these two into the pipeline's Config, so Impl must stay
    // where it is for as long as a pipeline exists.
    std::atomic<int> cropX{0}, cropY{0};
    int cropWidth = 160, cropHeight = 120;
    int requestedWidth = 0, requestedHeight = 0;
    bool withCursor = true;
    double frameRate = 30;
    // Taken from the pipeline after a successful start and kept after the stop; 0 until the first
    // recording.
    int width = 0, height = 0;

    QString fileName;
    TCompressionType compressionType = ct_AudioVideo;
    QString recoveryFolder;
    std::function<std::unique_ptr<RecordingAudio>()> audioFactory;
    std::function<std::unique_ptr<ScreenSource>()> screenFactory;
    std::unique_ptr<RecordingAudio> preparedAudio; // opened at the countdown, for the next Record
    // The task works on preparedAudio through a raw pointer, so wait for it before that source is
    // used, moved or destroyed.
    std::future<void> preparing; // opens preparedAudio off the UI thread (the server may be slow)

    // The lists must stay declared above the two indexes: members are initialised in the order of
    // declaration, and recommendedIndex reads the finished lists.
    std::vector<CompressorEntry> videoList = availableVideoCompressors();
    std::vector<CompressorEntry> audioList = availableAudioCompressors();
    int videoCompressor = recommendedIndex(videoList);
    int audioCompressor = recommendedIndex(audioList);
    // Keyed by encoder name, not by list index; holds just the encoders whose settings were set,
    // the others get the defaults.
    QMap<QString, VideoEncoderSettings> videoSettings;
    QMap<QString, AudioEncoderSettings> audioSettings;

    std::array<ImageOverlaySettings, 2> overlays;
    int overlaySlot = 0;

    // Stays set after a recording failed by itself, until StopRecording; a new StartRecording is
    // refused up to then.
    std::unique_ptr<RecordingPipeline> pipeline;
    // Final counts of the last recording, answered by the getters once the pipeline is gone.
    int64_t lastSkipped = 0, lastWritten = 0, lastRecorded = 0, lastRepeatsEncoded = 0;
    std::vector<SkippedSpan> lastSkippedSpans;

    // The index needs no check here, as SetImageOverlaySelector lets in 0 and 1 only.
    ImageOverlaySettings &overlay() { return overlays[size_t(overlaySlot)]; }
    VideoEncoderSettings videoSettingsFor(const QString &enc) const {
        return videoSettings.contains(enc) ? videoSettings[enc] : defaultVideoSettings(enc);
    }
    AudioEncoderSettings audioSettingsFor(const QString &enc) const {
        return audioSettings.contains(enc) ? audioSettings[enc] : defaultAudioSettings(enc);
    }
};

TVideoGrabber::TVideoGrabber(QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>()), m_audio(std::make_unique<AudioControl>([this] {
          // Queued, so the signal goes out from the event loop of this object's thread, whichever
          // thread the callback runs on, and not in the middle of an AudioControl call.
          QMetaObject::invokeMethod(this, &TVideoGrabber::OnAudioDeviceSelected,
                                    Qt::QueuedConnection);
      })) {
    quietFfmpegLog();
}

// Both steps must come before the members go: m_audio is declared after d and so destroyed first,
// while the pipeline's callbacks hold `this` and a prepared source may still be opening on its own
// thread.
TVideoGrabber::~TVideoGrabber() {
    if (d->pipeline)
        d->pipeline->stop();
    DiscardPreparedAudio();
}

void TVideoGrabber::SetVideoRenderer(TVideoRenderer) {}
void TVideoGrabber::SetVideoSource(TVideoSource) {} // the screen is the only source
void TVideoGrabber::SetCropping_Enabled(bool on) {
    d->croppingEnabled = on;
}
void TVideoGrabber::SetCropping_X(int x) {
    // Relaxed order is enough: the number announces no other data, the reader just needs a whole
    // value.
    d->cropX.store(x, std::memory_order_relaxed);
}
void TVideoGrabber::SetCropping_Y(int y) {
    d->cropY.store(y, std::memory_order_relaxed);
}
void TVideoGrabber::SetCropping_Width(int width) {
    d->cropWidth = width;
}
void TVideoGrabber::SetCropping_Height(int height) {
    d->cropHeight = height;
}
void TVideoGrabber::SetCropping_Outbounds(bool) {} // the block may always reach past the desktop
void TVideoGrabber::UseNearestVideoSize(int width, int height, bool) {
    d->requestedWidth = width;
    d->requestedHeight = height;
}
void TVideoGrabber::SetScreenRecordingWithCursor(bool on) {
    d->withCursor = on;
}
void TVideoGrabber::SetFrameRate(double fps) {
    // Anything outside the range leaves the former rate in place: 240 is taken, 0, -5 and 241 are
    // not, nor is NaN, which fails both comparisons.
    if (fps > 0 && fps <= 240)
        d->frameRate = fps;
}
double TVideoGrabber::GetFrameRate() const {
    return d->frameRate;
}
int TVideoGrabber::GetVideoWidth() const {
    return d->width;
}
int TVideoGrabber::GetVideoHeight() const {
    return d->height;
}

void TVideoGrabber::SetRecordingFileName(const QString &path) {
    d->fileName = path;
}
QString TVideoGrabber::GetRecordingFileName() const {
    return d->fileName;
}
void TVideoGrabber::SetCompressionMode(TCompressionMode) {} // always compressed on the fly
void TVideoGrabber::SetCompressionType(TCompressionType type) {
    d->compressionType = type;
}
void TVideoGrabber::SetRecordingCanPause(bool) {} // a pause is always a gap in the same file
void TVideoGrabber::SetHoldRecording(bool) {}
void TVideoGrabber::SetRecoveryFolder(const QString &folder) {
    d->recoveryFolder = folder;
}
QString TVideoGrabber::GetRecoveryFolder() const {
    return d->recoveryFolder;
}
void TVideoGrabber::SetRecordingAudioFactory(
    std::function<std::unique_ptr<RecordingAudio>()> factory) {
    d->audioFactory = std::move(factory);
}

void TVideoGrabber::SetScreenSourceFactory(std::function<std::unique_ptr<ScreenSource>()> factory) {
    d->screenFactory = std::move(factory);
}

// Starts by dropping an earlier prepared source, so calling it twice leaves one source, the newer.
// If the factory gives null, nothing is prepared and StartRecording asks for a source again.
void TVideoGrabber::PrepareAudioRecording() {
    DiscardPreparedAudio();
    if (d->pipeline || d->audioCompressor < 0 || d->audioCompressor >= int(d->audioList.size()))
        return; // recording, or no sound compressor: nothing to open
    d->preparedAudio = d->audioFactory ? d->audioFactory() : m_audio->createRecordingAudio();
    // The lambda gets the plain pointer while preparedAudio keeps ownership. The future has to be
    // stored: one from std::async waits in its destructor, so dropping it here would block the UI
    // thread until the source is open.
    if (RecordingAudio *audio = d->preparedAudio.get())
        d->preparing = std::async(std::launch::async, [audio] { audio->prepare(); });
}

void TVideoGrabber::DiscardPreparedAudio() {
    // wait() leaves the future valid, so a later call passes here again and returns at once.
    // Resetting the source before the wait would destroy it under the running task.
    if (d->preparing.valid())
        d->preparing.wait();
    d->preparedAudio.reset();
}

// The early returns leave a prepared source open, for another try or for DiscardPreparedAudio.
// Past them the source belongs to this attempt and is gone if the start fails.
bool TVideoGrabber::StartRecording() {
    if (d->pipeline || d->fileName.isEmpty())
        return false;
    if (d->videoCompressor < 0 || d->videoCompressor >= int(d->videoList.size())) {
        std::fprintf(stderr, "capturo engine: no video compressor selected\n");
        return false;
    }
    RecordingPipeline::Config cfg;
    cfg.grab.croppingEnabled = d->croppingEnabled;
    cfg.grab.cropWidth = d->cropWidth;
    cfg.grab.cropHeight = d->cropHeight;
    cfg.grab.requestedWidth = d->requestedWidth;
    cfg.grab.requestedHeight = d->requestedHeight;
    cfg.grab.withCursor = d->withCursor;
    // Pointers, unlike the sizes above: the block can move during the recording, but its size is
    // fixed at the start.
    cfg.grab.cropX = &d->cropX;
    cfg.grab.cropY = &d->cropY;
    cfg.frameRate = d->frameRate;
    cfg.screenSource = d->screenFactory;
    cfg.recoveryFolder = d->recoveryFolder;
    // Made absolute now, so that a later change of the working directory does not move the target.
    cfg.writer.path = QFileInfo(d->fileName).absoluteFilePath();
    cfg.writer.container = containerForFileName(d->fileName);
    cfg.writer.videoEncoder = QString::fromLatin1(d->videoList[size_t(d->videoCompressor)].encoder);
    cfg.writer.video = d->videoSettingsFor(cfg.writer.videoEncoder);
    // Both slots are copied in slot order, enabled or not; each entry carries its own enabled
    // flag.
    for (const auto &o : d->overlays)
        cfg.overlays.push_back(o);
    const bool soundWanted = d->compressionType == ct_AudioVideo && d->audioCompressor >= 0 &&
                             d->audioCompressor < int(d->audioList.size());
    // A source prepared at the countdown is this recording's; one not wanted any more closes.
    if (d->preparing.valid())
        d->preparing.wait(); // long done after a countdown
    // Moved out whether or not sound is wanted: if it is not, the local pointer closes the source
    // when this function returns, and none is left over for the next recording.
    std::unique_ptr<RecordingAudio> prepared = std::move(d->preparedAudio);
    if (soundWanted) {
        cfg.audio = prepared          ? std::move(prepared)
                    : d->audioFactory ? d->audioFactory()
                                      : m_audio->createRecordingAudio();
        cfg.writer.audioEncoder =
            QString::fromLatin1(d->audioList[size_t(d->audioCompressor)].encoder);
        cfg.writer.audioSettings = d->audioSettingsFor(cfg.writer.audioEncoder);
    }
    // The strings are captured by value because the queued call runs after this callback has
    // returned. With `this` as the context object, Qt drops calls still waiting when the grabber
    // is destroyed.
    cfg.onError = [this](const QString &file, const QString &reason) {
        QMetaObject::invokeMethod(
            this, [this, file, reason] { emit OnRecordingError(file, reason); },
            Qt::QueuedConnection);
    };
    cfg.onAudioLost = [this](const QString &reason) {
        QMetaObject::invokeMethod(
            this, [this, reason] { emit OnAudioDeviceLost(reason); }, Qt::QueuedConnection);
    };
    cfg.onAudioRestored = [this](const QString &message) {
        QMetaObject::invokeMethod(
            this, [this, message] { emit OnAudioDeviceRestored(message); }, Qt::QueuedConnection);
    };
    // Kept local until start() succeeds, so a failed start leaves d->pipeline null and the size
    // and counts of the last recording untouched.
    auto pipeline = std::make_unique<RecordingPipeline>();
    QString error;
    if (!pipeline->start(std::move(cfg), error)) {
        std::fprintf(stderr, "capturo engine: cannot start recording %s: %s\n",
                     qPrintable(d->fileName), qPrintable(error));
        return false;
    }
    d->width = pipeline->width();
    d->height = pipeline->height();
    d->lastSkipped = d->lastWritten = d->lastRecorded = d->lastRepeatsEncoded = 0;
    // SkippedSpans() reads this list even while recording, so without the clearing it would show
    // the previous recording's spans.
    d->lastSkippedSpans.clear();
    d->pipeline = std::move(pipeline);
    return true;
}

bool TVideoGrabber::PauseRecording() {
    if (!d->pipeline)
        return false;
    d->pipeline->pause();
    return true;
}

bool TVideoGrabber::ResumeRecording() {
    if (!d->pipeline)
        return false;
    d->pipeline->resume();
    return true;
}

bool TVideoGrabber::StopRecording() {
    // Nothing to stop counts as success, so a second call in a row returns true, even after a
    // first that returned false.
    if (!d->pipeline)
        return true;
    // A recording that failed on the way (full disk, write error) was closed as well as it
    // could be, but it is not a saved recording: say so.
    const bool ok = d->pipeline->stop() && !d->pipeline->failed();
    // Read after stop(), when the counts are final, and before the reset below, which destroys
    // their source.
    d->lastSkipped = d->pipeline->framesSkipped();
    d->lastWritten = d->pipeline->framesWritten();
    d->lastRepeatsEncoded = d->pipeline->framesRepeatedByEncoding();
    d->lastRecorded = d->pipeline->framesRecorded();
    d->lastSkippedSpans = d->pipeline->skippedSpans();
    // With 1 slot skipped of 300, libx264 in the list and another encoder chosen, the line reads
    // "1 frame of 300 could not be recorded in time; try H.264, which uses every core", then the
    // file name.
    if (d->lastSkipped > 0)
        std::fprintf(stderr, "capturo engine: %s (%s)\n",
                     skippedFramesText(d->lastSkipped, d->lastRecorded, FasterCompressor()).c_str(),
                     qPrintable(d->fileName));
    d->pipeline.reset();
    return ok;
}

// False after a failure although the pipeline still exists; StopRecording is still needed then to
// save the counts and allow a new start.
bool TVideoGrabber::IsRecording() const {
    return d->pipeline && !d->pipeline->failed();
}
bool TVideoGrabber::StartPreview() {
    return true;
}
bool TVideoGrabber::StopPreview() {
    return true;
}
int64_t TVideoGrabber::FramesSkipped() const {
    return d->pipeline ? d->pipeline->framesSkipped() : d->lastSkipped;
}
std::string TVideoGrabber::FasterCompressor() const {
    const bool h264 = std::any_of(d->videoList.begin(), d->videoList.end(), [](const auto &e) {
        return std::string(e.encoder) == "libx264";
    });
    // An index of -1 turns into the largest size_t, so the one comparison below also catches "none
    // selected" and gives an empty name.
    const size_t i = size_t(d->videoCompressor);
    return i < d->videoList.size() ? fasterCompressorName(d->videoList[i].encoder, h264)
                                   : std::string();
}
// Filled by StopRecording, so it is empty during a recording, unlike FramesSkipped(), which counts
// live.
std::vector<SkippedSpan> TVideoGrabber::SkippedSpans() const {
    return d->lastSkippedSpans;
}
int64_t TVideoGrabber::FramesWritten() const {
    return d->pipeline ? d->pipeline->framesWritten() : d->lastWritten;
}
int64_t TVideoGrabber::FramesRepeatedByEncoding() const {
    return d->pipeline ? d->pipeline->framesRepeatedByEncoding() : d->lastRepeatsEncoded;
}
int64_t TVideoGrabber::FramesRecorded() const {
    return d->pipeline ? d->pipeline->framesRecorded() : d->lastRecorded;
}
int64_t TVideoGrabber::RecordedMilliseconds() const {
    // Rounds down: 1999999 microseconds give 1999. No last value is kept, so it falls back to 0
    // after StopRecording.
    return d->pipeline ? d->pipeline->clock().mediaNowUs() / 1000 : 0;
}

QString TVideoGrabber::GetVideoCompressors() const {
    return compressorNames(d->videoList);
}
int TVideoGrabber::GetVideoCompressor() const {
    return d->videoCompressor;
}
void TVideoGrabber::SetVideoCompressor(int index) {
    // An index outside the list becomes -1 instead of being ignored: with 3 entries, 2 is kept and
    // 3 gives -1. StartRecording then refuses to start.
    d->videoCompressor = (index >= 0 && index < int(d->videoList.size())) ? index : -1;
}
QString TVideoGrabber::GetAudioCompressors() const {
    return compressorNames(d->audioList);
}
int TVideoGrabber::GetAudioCompressor() const {
    return d->audioCompressor;
}
void TVideoGrabber::SetAudioCompressor(int index) {
    // Here -1 does not prevent a recording: StartRecording goes on without sound, and
    // PrepareAudioRecording opens nothing.
    d->audioCompressor = (index >= 0 && index < int(d->audioList.size())) ? index : -1;
}

QString TVideoGrabber::videoCompressorEncoder(int index) const {
    return index >= 0 && index < int(d->videoList.size())
               ? QString::fromLatin1(d->videoList[size_t(index)].encoder)
               : QString();
}
QString TVideoGrabber::audioCompressorEncoder(int index) const {
    return index >= 0 && index < int(d->audioList.size())
               ? QString::fromLatin1(d->audioList[size_t(index)].encoder)
               : QString();
}
VideoEncoderSettings TVideoGrabber::videoEncoderSettings(const QString &encoder) const {
    return d->videoSettingsFor(encoder);
}
void TVideoGrabber::setVideoEncoderSettings(const QString &encoder,
                                            const VideoEncoderSettings &settings) {
    d->videoSettings[encoder] = settings;
}
AudioEncoderSettings TVideoGrabber::audioEncoderSettings(const QString &encoder) const {
    return d->audioSettingsFor(encoder);
}
void TVideoGrabber::setAudioEncoderSettings(const QString &encoder,
                                            const AudioEncoderSettings &settings) {
    d->audioSettings[encoder] = settings;
}

// Choose the slot first: the overlay setters below all write to the slot chosen last, 0 at the
// beginning. Other numbers are ignored and the choice stays.
void TVideoGrabber::SetImageOverlaySelector(int slot) {
    if (slot == 0 || slot == 1)
        d->overlaySlot = slot;
}
void TVideoGrabber::SetImageOverlayEnabled(bool on) {
    d->overlay().enabled = on;
}
void TVideoGrabber::SetImageOverlay_UseTransparentColor(bool on) {
    d->overlay().useTransparentColor = on;
}
void TVideoGrabber::SetImageOverlay_Transparent(bool on) {
    d->overlay().transparent = on;
}
void TVideoGrabber::SetImageOverlay_AlphaBlendValue(int value) {
    d->overlay().alphaBlendValue = value;
}
void TVideoGrabber::SetImageOverlay_TransparentColorValue(uint32_t colorRef) {
    // Keeps the low 24 bits, so 0xFF00FF80 is stored as 0x00FF80.
    d->overlay().transparentColor = colorRef & 0xFFFFFF;
}
void TVideoGrabber::SetImageOverlay_AlphaBlend(bool on) {
    d->overlay().alphaBlend = on;
}
// The path is stored even when the file does not exist. True means just that something exists
// there; the picture is not opened here.
bool TVideoGrabber::SetImageOverlayFromImageFile(const QString &path) {
    d->overlay().file = path;
    return QFileInfo::exists(path);
}
void TVideoGrabber::SetImageOverlay_LeftLocation(int x) {
    d->overlay().left = x;
}
void TVideoGrabber::SetImageOverlay_TopLocation(int y) {
    d->overlay().top = y;
}
void TVideoGrabber::SetImageOverlay_Width(int width) {
    d->overlay().width = width;
}
void TVideoGrabber::SetImageOverlay_Height(int height) {
    d->overlay().height = height;
}
