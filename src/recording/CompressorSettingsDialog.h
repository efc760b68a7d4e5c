#pragma once

#include "EncoderSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QRadioButton;
class QSpinBox;

// The settings dialog of the selected compressor (ShowDialog): quality or bit rate, key-frame
// interval and what that encoder offers. UI thread only.
class CompressorSettingsDialog : public QDialog {
    Q_OBJECT
public:
    CompressorSettingsDialog(const QString &title, const QString &encoder,
                             const VideoEncoderSettings &settings, QWidget *parent = nullptr);
    CompressorSettingsDialog(const QString &title, const QString &encoder,
                             const AudioEncoderSettings &settings, QWidget *parent = nullptr);

    // The x264 speed presets the dialog offers, fastest first.
    static QStringList presets();

    VideoEncoderSettings videoSettings() const;
    AudioEncoderSettings audioSettings() const;

private:
    QFormLayout *beginLayout(const QString &title);
    void updateEnabled();

    QString m_encoder;
    bool m_video = true;
    VideoEncoderSettings m_vs;
    AudioEncoderSettings m_as;
    QRadioButton *m_quality = nullptr, *m_bitrate = nullptr;
    QSpinBox *m_qualityValue = nullptr, *m_bitrateValue = nullptr, *m_keyFrames = nullptr;
    QSpinBox *m_threads = nullptr, *m_audioBitrate = nullptr;
    QComboBox *m_preset = nullptr;
};
