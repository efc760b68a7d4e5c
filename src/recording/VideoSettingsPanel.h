#pragma once

#include "CollapsiblePanel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class TVideoGrabber;
class UpDownButtons;

// "Video Settings": output format, frame rate and the two compressors of the next recording.
// Every change reaches the engine at once, so Record finds it set up; only the output format
// is read by Record itself. The chosen format is kept with the other recorder settings. Lives in
// the main window until its first showing, then in the Settings dialog's "Video" page. UI thread
// only.
class VideoSettingsPanel : public CollapsiblePanel {
    Q_OBJECT
public:
    // Frame-rate limits of the track bar; everything stored or typed is held to them.
    static constexpr int MinFps = 10;
    static constexpr int MaxFps = 30;

    explicit VideoSettingsPanel(TVideoGrabber &engine, QWidget *parent = nullptr);

    // Fills both compressor lists from the engine and selects the engine's current entries.
    void fillCompressorLists();
    // The stored choices: `video` / `audio` are list indexes (-1 = pick the recommended
    // entry); a stored name that is in the list wins over its index. Selects without raising
    // the change handlers; the engine gets them with applyCompressorsToEngine().
    void selectCompressors(int video, const QString &videoName, int audio,
                           const QString &audioName);
    void applyCompressorsToEngine();
    // The stored output format (held to the list); the compressors are then held to what it
    // carries, as when the user chooses a format.
    void selectOutputFormat(int format);
    // Sets the frame rate held to MinFps..MaxFps and hands it to the engine.
    void setFrameRate(int fps);

    int outputFormat() const;         // 0 "AVI File", 1 "WMV File", 2 "MP4 File", 3 "MKV File"
    QString outputExtension() const;  // ".avi" / ".wmv" / ".mp4" / ".mkv"
    int frameRate() const;            // the track bar's position
    int videoCompressorIndex() const; // -1 when none
    int audioCompressorIndex() const;
    QString videoCompressorName() const;
    QString audioCompressorName() const;
    // "Record AVI File with <video>, <audio>" (an empty name where a list has no selection).
    QString summary() const override;

    // Where the compressors' own settings are kept between runs ("" = not kept).
    void setCompressorSettingsFile(const QString &path) { m_compressorSettingsFile = path; }
    // While a recording runs nothing here may change.
    void setRecordingLock(bool locked);
    // The panel has moved into the Settings dialog: its section button and the video hint
    // line are hidden there.
    void movedIntoDialog();

private:
    void trackBarChanged(int position);
    void editChanged();
    void showCompressorSettings(bool video);
    // The output format changed (or the lists were filled): entries the format cannot carry
    // are greyed, the hints name what suits it, and on the user's change a compressor the
    // format cannot carry (or, with `fillEmpty`, none) is replaced by the one recommended for
    // it.
    void containerChanged(bool userChoice, bool fillEmpty = true);

    TVideoGrabber &m_engine;
    QComboBox *m_format = nullptr;
    QSlider *m_fps = nullptr;
    QLineEdit *m_fpsEdit = nullptr;
    UpDownButtons *m_upDown = nullptr;
    QComboBox *m_video = nullptr;
    QComboBox *m_audio = nullptr;
    QLabel *m_videoHint = nullptr;
    QLabel *m_audioHint = nullptr;
    QLabel *m_containerHint = nullptr;
    QString m_compressorSettingsFile;
};
