#pragma once

#include "EncoderSettings.h"
#include "EngineTypes.h"
#include "SkippedFrames.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AudioControl;
class RecordingAudio;
class ScreenSource;

// The capture engine: records the screen (and sound) into AVI or ASF (.wmv) files.
// Operations keep the names the rest of the program knows them by.
//
// Thread contract: every operation is called on the UI thread and returns without waiting
// for more than a frame's work, except StopRecording, which returns once the file is
// complete and closed. The engine's own threads (stream, encoder/muxer, sound) never touch
// widgets; what they need to tell arrives as the signals below, queued to the UI thread.
// SetCropping_X / SetCropping_Y may be called at any time and take effect at the next frame.
class TVideoGrabber : public QObject {
    Q_OBJECT
public:
    explicit TVideoGrabber(QObject *parent = nullptr);
    ~TVideoGrabber() override;

    // --- source and geometry -------------------------------------------------------------
    void SetVideoRenderer(TVideoRenderer renderer);
    void SetVideoSource(TVideoSource source);
    void SetCropping_Enabled(bool on);
    void SetCropping_X(int x);
    void SetCropping_Y(int y);
    void SetCropping_Width(int width);
    void SetCropping_Height(int height);
    void SetCropping_Outbounds(bool on);
    void UseNearestVideoSize(int width, int height, bool stretch);
    void SetScreenRecordingWithCursor(bool on);
    void SetFrameRate(double framesPerSecond);
    double GetFrameRate() const;
    // The size of the stream negotiated by the last StartRecording/StartPreview.
    int GetVideoWidth() const;
    int GetVideoHeight() const;

    // --- recording -------------------------------------------------------------------------
    void SetRecordingFileName(const QString &path);
    QString GetRecordingFileName() const;
    void SetCompressionMode(TCompressionMode mode);
    void SetCompressionType(TCompressionType type);
    void SetRecordingCanPause(bool on);
    void SetHoldRecording(bool on);
    // True only when the file is being written.
    bool StartRecording();
    bool PauseRecording();
    bool ResumeRecording();
    // On return the file is complete and closed. Safe at any time on the UI thread, also from
    // a UnixSignalWatcher slot on SIGTERM/SIGINT/SIGHUP and after OnRecordingError. False
    // when the recording failed on the way or its end could not be written (the file then
    // keeps what was written; OnRecordingError tells why).
    bool StopRecording();
    bool IsRecording() const;
    // No renderer: a preview draws nothing and does not grab.
    bool StartPreview();
    bool StopPreview();
    // Frames left out on the constant-rate grid because encoding lagged, in the last recording.
    int64_t FramesSkipped() const;
    // Where they are in the last recording (the first spans of them), in frame slots.
    std::vector<SkippedSpan> SkippedSpans() const;
    // The compressor to try when frames were skipped (fasterCompressorName for the chosen one).
    std::string FasterCompressor() const;
    // Frames written into the last recording.
    int64_t FramesWritten() const;
    // Repeats of a still screen that were encoded again, as the codec has no coded repeat
    // (the others cost no encoding), in the running or last recording.
    int64_t FramesRepeatedByEncoding() const;
    // Frame slots in the file (written, repeated or skipped) of the running or last recording.
    int64_t FramesRecorded() const;
    // Where StartRecording notes an unfinished recording until StopRecording (empty: a hidden
    // marker beside the recording). Give the same folder to repairUnfinishedRecordings()
    // (RecordingRecovery.h) at start-up.
    void SetRecoveryFolder(const QString &folder);
    QString GetRecoveryFolder() const;
    // Media time of the running recording in milliseconds (paused spans cut out); 0 when idle.
    int64_t RecordedMilliseconds() const;
    // Opens the sound source of the next recording now (at the countdown's start), so that it
    // runs when StartRecording starts the clock and the file has sound from its first frame:
    // a source the server suspended when idle takes a moment to run again. StartRecording
    // takes the prepared source (and opens one itself when none was prepared);
    // DiscardPreparedAudio closes it when the recording does not start. The source opens on a
    // thread of its own, so the countdown never waits for a slow sound server.
    void PrepareAudioRecording();
    void DiscardPreparedAudio();
    // Tests and the benchmark: where the sound of the next recordings comes from instead of the
    // sound server (null: the engine's own AudioControl).
    void SetRecordingAudioFactory(std::function<std::unique_ptr<RecordingAudio>()> factory);
    // Where the pictures of the next recordings come from (a Wayland desktop's screen-sharing
    // stream); null: the X server.
    void SetScreenSourceFactory(std::function<std::unique_ptr<ScreenSource>()> factory);

    // --- compressors: names one a line, indexes into those lists, -1 = none --------------
    QString GetVideoCompressors() const;
    int GetVideoCompressor() const;
    void SetVideoCompressor(int index);
    QString GetAudioCompressors() const;
    int GetAudioCompressor() const;
    void SetAudioCompressor(int index);
    // The FFmpeg encoder behind an entry of the lists ("" when out of range), and the settings
    // each encoder records with (quality, key frames, bit rate, ...): a compressor's own
    // settings dialog edits them; the next recording uses them.
    QString videoCompressorEncoder(int index) const;
    QString audioCompressorEncoder(int index) const;
    VideoEncoderSettings videoEncoderSettings(const QString &encoder) const;
    void setVideoEncoderSettings(const QString &encoder, const VideoEncoderSettings &settings);
    AudioEncoderSettings audioEncoderSettings(const QString &encoder) const;
    void setAudioEncoderSettings(const QString &encoder, const AudioEncoderSettings &settings);

    // --- image overlays (slots 0 and 1), laid over every frame ---------------------------
    void SetImageOverlaySelector(int slot);
    void SetImageOverlayEnabled(bool on);
    void SetImageOverlay_UseTransparentColor(bool on);
    void SetImageOverlay_Transparent(bool on);
    void SetImageOverlay_AlphaBlendValue(int value);
    void SetImageOverlay_TransparentColorValue(uint32_t colorRef);
    void SetImageOverlay_AlphaBlend(bool on);
    bool SetImageOverlayFromImageFile(const QString &path);
    void SetImageOverlay_LeftLocation(int x);
    void SetImageOverlay_TopLocation(int y);
    void SetImageOverlay_Width(int width);   // -1: the picture's own width
    void SetImageOverlay_Height(int height); // -1: the picture's own height

    // --- sound: devices, inputs and formats one a line -----------------------------------
    QString GetAudioDevices() const;
    int GetAudioDevice() const;
    void SetAudioDevice(int index);
    QString GetAudioInputs() const;
    int GetAudioInput() const;
    void SetAudioInput(int index);
    QString GetAudioFormats() const;
    int GetAudioFormat() const;
    void SetAudioFormat(int index);
    int GetAudioInputLevel() const; // 0..65535
    void SetAudioInputLevel(int level);
    int GetAudioInputBalance() const; // -32768..32767
    void SetAudioInputBalance(int balance);
    void SetAudioRecording(bool on);
    bool GetAudioRecording() const;
    // A second sound source mixed into the same track (an index of GetAudioDevices, -1 for
    // none) with its own level (0..65535); recorded only while SetSecondAudioRecording is on.
    int GetSecondAudioDevice() const;
    void SetSecondAudioDevice(int index);
    int GetSecondAudioInputLevel() const;
    void SetSecondAudioInputLevel(int level);
    void SetSecondAudioRecording(bool on);
    bool GetSecondAudioRecording() const;

signals:
    // The device chosen with SetAudioDevice is now current (inputs, level, balance are its own),
    // or the device list changed under the current choice.
    void OnAudioDeviceSelected();
    // The recording ended by itself (a write error such as a full disk); what was written
    // up to then is kept as a complete file. The caller runs its Stop path.
    void OnRecordingError(const QString &fileName, const QString &reason);
    // The sound source of the running recording vanished; the recording goes on with silence.
    void OnAudioDeviceLost(const QString &reason);
    // The lost source records again (its server came back); the track goes on with its sound.
    void OnAudioDeviceRestored(const QString &message);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::unique_ptr<AudioControl> m_audio;
    friend class AudioControl;
};
