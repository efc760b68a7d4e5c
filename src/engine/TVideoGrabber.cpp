#include "TVideoGrabber.h"
#include "audio/AudioControl.h"

// Skeleton: keeps the settings; recording is not wired yet, so StartRecording refuses.
struct TVideoGrabber::Impl {
    double frameRate = 30;
    int width = 0, height = 0;
    QString fileName;
    int videoCompressor = 0, audioCompressor = 0;
};

TVideoGrabber::TVideoGrabber(QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>()),
      m_audio(std::make_unique<AudioControl>([this] {
          QMetaObject::invokeMethod(this, &TVideoGrabber::OnAudioDeviceSelected, Qt::QueuedConnection);
      })) {}
TVideoGrabber::~TVideoGrabber() = default;

void TVideoGrabber::SetVideoRenderer(TVideoRenderer) {}
void TVideoGrabber::SetVideoSource(TVideoSource) {}
void TVideoGrabber::SetCropping_Enabled(bool) {}
void TVideoGrabber::SetCropping_X(int) {}
void TVideoGrabber::SetCropping_Y(int) {}
void TVideoGrabber::SetCropping_Width(int) {}
void TVideoGrabber::SetCropping_Height(int) {}
void TVideoGrabber::SetCropping_Outbounds(bool) {}
void TVideoGrabber::UseNearestVideoSize(int, int, bool) {}
void TVideoGrabber::SetScreenRecordingWithCursor(bool) {}
void TVideoGrabber::SetFrameRate(double fps) { d->frameRate = fps; }
double TVideoGrabber::GetFrameRate() const { return d->frameRate; }
int TVideoGrabber::GetVideoWidth() const { return d->width; }
int TVideoGrabber::GetVideoHeight() const { return d->height; }
void TVideoGrabber::SetRecordingFileName(const QString &path) { d->fileName = path; }
QString TVideoGrabber::GetRecordingFileName() const { return d->fileName; }
void TVideoGrabber::SetCompressionMode(TCompressionMode) {}
void TVideoGrabber::SetCompressionType(TCompressionType) {}
void TVideoGrabber::SetRecordingCanPause(bool) {}
void TVideoGrabber::SetHoldRecording(bool) {}
bool TVideoGrabber::StartRecording() { return false; }
bool TVideoGrabber::PauseRecording() { return false; }
bool TVideoGrabber::ResumeRecording() { return false; }
bool TVideoGrabber::StopRecording() { return true; }
bool TVideoGrabber::IsRecording() const { return false; }
bool TVideoGrabber::StartPreview() { return true; }
bool TVideoGrabber::StopPreview() { return true; }
int64_t TVideoGrabber::FramesSkipped() const { return 0; }
int64_t TVideoGrabber::FramesWritten() const { return 0; }
QString TVideoGrabber::GetVideoCompressors() const { return QStringLiteral("Microsoft MPEG-4 Video Codec V2"); }
int TVideoGrabber::GetVideoCompressor() const { return d->videoCompressor; }
void TVideoGrabber::SetVideoCompressor(int index) { d->videoCompressor = index; }
QString TVideoGrabber::GetAudioCompressors() const { return QStringLiteral("LAME Audio Encoder"); }
int TVideoGrabber::GetAudioCompressor() const { return d->audioCompressor; }
void TVideoGrabber::SetAudioCompressor(int index) { d->audioCompressor = index; }
bool TVideoGrabber::ShowDialog(TDialog, QWidget *) { return false; }
void TVideoGrabber::SetImageOverlaySelector(int) {}
void TVideoGrabber::SetImageOverlayEnabled(bool) {}
void TVideoGrabber::SetImageOverlay_UseTransparentColor(bool) {}
void TVideoGrabber::SetImageOverlay_Transparent(bool) {}
void TVideoGrabber::SetImageOverlay_AlphaBlendValue(int) {}
void TVideoGrabber::SetImageOverlay_TransparentColorValue(uint32_t) {}
void TVideoGrabber::SetImageOverlay_AlphaBlend(bool) {}
bool TVideoGrabber::SetImageOverlayFromImageFile(const QString &) { return false; }
void TVideoGrabber::SetImageOverlay_LeftLocation(int) {}
void TVideoGrabber::SetImageOverlay_TopLocation(int) {}
void TVideoGrabber::SetImageOverlay_Width(int) {}
void TVideoGrabber::SetImageOverlay_Height(int) {}
