/*
 * Builds the form for one compressor from the encoder's name and hands the edited settings back as
 * a copy. Each constructor adds just the rows its encoder supports and leaves the pointers of the
 * others null; updateEnabled() and the two getters test those pointers to know what the form
 * holds. Nothing here reaches the engine or a file: the getters read the widgets however the
 * dialog was closed, so the caller should take their result only after it was accepted.
 */
#include "CompressorSettingsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The title, and the form the constructor fills above the OK / Cancel buttons.
QFormLayout *CompressorSettingsDialog::beginLayout(const QString &title) {
    setObjectName(QStringLiteral("CompressorSettingsDialog"));
    setWindowTitle(title + QStringLiteral(" Settings"));
    // The form has no parent until addLayout() below puts it under the dialog's own layout. Rows
    // added later therefore become children of the dialog, which deletes them.
    auto *form = new QFormLayout;
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(buttons);
    return form;
}

CompressorSettingsDialog::CompressorSettingsDialog(const QString &title, const QString &encoder,
                                                   const VideoEncoderSettings &s, QWidget *parent)
    : QDialog(parent), m_encoder(encoder), m_video(true), m_vs(s) {
    auto *form = beginLayout(title);
    int qmin = 0, qmax = 0;
    // The range comes from the encoder, so the same stored quality can be held to different
    // limits. When there is no range, m_quality stays null and stands for "no quality rows" in the
    // rest of the class.
    if (videoQualityRange(encoder, qmin, qmax)) {
        m_quality = new QRadioButton(QStringLiteral("Constant quality"));
        m_quality->setObjectName(QStringLiteral("quality"));
        m_qualityValue = new QSpinBox;
        m_qualityValue->setObjectName(QStringLiteral("qualityValue"));
        m_qualityValue->setRange(qmin, qmax);
        m_qualityValue->setValue(std::clamp(s.quality, qmin, qmax));
        m_qualityValue->setToolTip(encoder == QLatin1String("libx264")
                                       ? QStringLiteral("CRF: lower is better (18 is near "
                                                        "lossless, 23 the default)")
                                       : QStringLiteral("Quantiser: lower is better (2 best, "
                                                        "31 smallest)"));
        m_bitrate = new QRadioButton(QStringLiteral("Average bit rate"));
        m_bitrate->setObjectName(QStringLiteral("bitrate"));
        m_bitrateValue = new QSpinBox;
        m_bitrateValue->setObjectName(QStringLiteral("bitrateValue"));
        m_bitrateValue->setRange(100, 100000);
        m_bitrateValue->setSingleStep(500);
        m_bitrateValue->setSuffix(QStringLiteral(" kbit/s"));
        // The spin box holds the value to the range set above: a stored 50 shows as 100, and 100
        // is what videoSettings() then returns.
        m_bitrateValue->setValue(s.bitrateKbps);
        (s.useBitrate ? m_bitrate : m_quality)->setChecked(true);
        form->addRow(m_quality, m_qualityValue);
        form->addRow(m_bitrate, m_bitrateValue);
        m_keyFrames = new QSpinBox;
        m_keyFrames->setObjectName(QStringLiteral("keyFrameSeconds"));
        m_keyFrames->setRange(1, 60);
        m_keyFrames->setSuffix(QStringLiteral(" s"));
        m_keyFrames->setValue(std::clamp(s.keyFrameSeconds, 1, 60));
        form->addRow(QStringLiteral("Key frame every:"), m_keyFrames);
        // One connection is enough: both radio buttons end up with the dialog as parent, which
        // makes them exclusive, so choosing the bit rate also toggles m_quality.
        connect(m_quality, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    } else {
        form->addRow(new QLabel(QStringLiteral("Lossless: no quality settings.")));
    }
    if (encoder == QLatin1String("libx264")) {
        m_preset = new QComboBox;
        m_preset->setObjectName(QStringLiteral("preset"));
        m_preset->addItems(presets());
        // An empty preset means "ultrafast". A name outside the list, such as "slow", gives -1 and
        // falls back to index 0, the same entry, so accepting the dialog replaces the unknown
        // name.
        const int i =
            m_preset->findText(s.preset.isEmpty() ? QStringLiteral("ultrafast") : s.preset);
        m_preset->setCurrentIndex(i < 0 ? 0 : i);
        m_preset->setToolTip(QStringLiteral("Faster presets use less CPU for larger files"));
        form->addRow(QStringLiteral("Speed preset:"), m_preset);
    }
    if (encoder == QLatin1String("libx264") || encoder == QLatin1String("ffv1") ||
        encoder == QLatin1String("mpeg4")) {
        // This row depends on the encoder's name alone, so an encoder without quality rows can
        // still have it. The minimum, 0, is shown as "Automatic" and returned as 0.
        m_threads = new QSpinBox;
        m_threads->setObjectName(QStringLiteral("threads"));
        m_threads->setRange(0, 16);
        m_threads->setSpecialValueText(QStringLiteral("Automatic"));
        m_threads->setValue(s.threads);
        form->addRow(QStringLiteral("Encoder threads:"), m_threads);
    }
    // Needed once by hand, because the first setChecked() ran before toggled was connected.
    updateEnabled();
}

CompressorSettingsDialog::CompressorSettingsDialog(const QString &title, const QString &encoder,
                                                   const AudioEncoderSettings &s, QWidget *parent)
    : QDialog(parent), m_encoder(encoder), m_video(false), m_as(s) {
    auto *form = beginLayout(title);
    if (audioHasBitrate(encoder)) {
        m_audioBitrate = new QSpinBox;
        m_audioBitrate->setObjectName(QStringLiteral("audioBitrate"));
        m_audioBitrate->setRange(32, 640);
        m_audioBitrate->setSingleStep(16);
        m_audioBitrate->setSuffix(QStringLiteral(" kbit/s"));
        // Held to 32..640 by the spin box, so a stored 16 shows as 32.
        m_audioBitrate->setValue(s.bitrateKbps);
        form->addRow(QStringLiteral("Bit rate:"), m_audioBitrate);
    } else {
        form->addRow(new QLabel(QStringLiteral("Uncompressed: no settings.")));
    }
}

// The first entry doubles as the fallback for an unknown preset, so a change of order changes that
// too.
QStringList CompressorSettingsDialog::presets() {
    return {QStringLiteral("ultrafast"), QStringLiteral("superfast"), QStringLiteral("veryfast"),
            QStringLiteral("faster"),    QStringLiteral("fast"),      QStringLiteral("medium")};
}

void CompressorSettingsDialog::updateEnabled() {
    if (!m_quality)
        return;
    // The unused value is greyed out but keeps its number, and videoSettings() still returns it,
    // so switching modes later finds it again.
    m_qualityValue->setEnabled(m_quality->isChecked());
    m_bitrateValue->setEnabled(!m_quality->isChecked());
}

VideoEncoderSettings CompressorSettingsDialog::videoSettings() const {
    // Starts from the settings passed in, so a field without a row for this encoder comes back
    // unchanged instead of being reset to a default.
    VideoEncoderSettings s = m_vs;
    if (m_quality) {
        s.useBitrate = m_bitrate->isChecked();
        s.quality = m_qualityValue->value();
        s.bitrateKbps = m_bitrateValue->value();
        s.keyFrameSeconds = m_keyFrames->value();
    }
    if (m_preset)
        s.preset = m_preset->currentText();
    if (m_threads)
        s.threads = m_threads->value();
    return s;
}

AudioEncoderSettings CompressorSettingsDialog::audioSettings() const {
    AudioEncoderSettings s = m_as;
    if (m_audioBitrate)
        s.bitrateKbps = m_audioBitrate->value();
    return s;
}
