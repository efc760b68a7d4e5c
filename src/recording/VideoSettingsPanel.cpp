/*
 * Builds the page for output format, frame rate and compressors, and passes the choices on to the
 * video engine. The frame rate is held in a slider, a read-only edit and an up-down, which update
 * one another through their change signals until they agree. The compressor lists are filled from
 * the engine; containerChanged then greys the entries the format cannot carry and may replace the
 * selection. Compressor selections made from code reach the engine by no signal, so those paths
 * call it directly or leave it to applyCompressorsToEngine.
 */
#include "VideoSettingsPanel.h"

#include "CompressorDialogs.h"
#include "CompressorTable.h"
#include "OutputFormats.h"
#include "SettingsChoices.h"
#include "TVideoGrabber.h"
#include "UpDownButtons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>

#include <cstring>

VideoSettingsPanel::VideoSettingsPanel(TVideoGrabber &engine, QWidget *parent)
    : CollapsiblePanel("SpeedButton17", QStringLiteral("Video Settings "), "Label12", parent),
      m_engine(engine) {
    setObjectName(QStringLiteral("VideoSettingsPanel"));
    QWidget *page = body();
    auto *grid = new QGridLayout(page);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Output Format:"), page), row, 0);
    m_format = new QComboBox(page);
    m_format->setObjectName(QStringLiteral("ComboBox3"));
    m_format->addItems(outputFormatNames());
    m_format->setCurrentIndex(0);
    grid->addWidget(m_format, row++, 1, 1, 3);
    // Which compressors suit the chosen format, for the formats that do not carry them all.
    m_containerHint = new QLabel(page);
    m_containerHint->setObjectName(QStringLiteral("ContainerHint"));
    m_containerHint->setWordWrap(true);
    m_containerHint->setEnabled(false);
    m_containerHint->hide();
    grid->addWidget(m_containerHint, row++, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Frame per second (FPS):"), page), row, 0);
    m_fps = new QSlider(Qt::Horizontal, page);
    m_fps->setObjectName(QStringLiteral("TrackBar3"));
    m_fps->setRange(MinFps, MaxFps);
    m_fps->setSingleStep(1);
    m_fps->setPageStep(1);
    m_fps->setTickPosition(QSlider::TicksBelow);
    m_fps->setValue(20);
    grid->addWidget(m_fps, row, 1);
    m_fpsEdit = new QLineEdit(QStringLiteral("20"), page);
    m_fpsEdit->setObjectName(QStringLiteral("Edit2"));
    m_fpsEdit->setReadOnly(true);
    m_fpsEdit->setFixedWidth(40);
    grid->addWidget(m_fpsEdit, row, 2);
    // The up-down has its own range of 0 to 100; what it writes into the edit raises editChanged,
    // which brings the value within MinFps to MaxFps.
    m_upDown = new UpDownButtons(m_fpsEdit, 0, 100, page);
    m_upDown->setObjectName(QStringLiteral("UpDown1"));
    m_upDown->setPosition(20);
    grid->addWidget(m_upDown, row++, 3);

    // Adds two grid rows, the list with its button and a greyed hint below, and advances `row`.
    // The combo is passed as a reference to the pointer so that the member itself is set; the
    // button and the hint are returned for the caller to connect or keep.
    const auto compressorRow = [&](const char *label, const char *list, const char *button,
                                   const char *hint, QComboBox *&combo) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), page), row, 0);
        combo = new QComboBox(page);
        combo->setObjectName(QString::fromLatin1(list));
        combo->setMinimumContentsLength(24);
        grid->addWidget(combo, row, 1, 1, 2);
        auto *settings = new QPushButton(QStringLiteral("Settings"), page);
        settings->setObjectName(QString::fromLatin1(button));
        grid->addWidget(settings, row++, 3);
        auto *hintLabel = new QLabel(QString::fromLatin1(hint), page);
        hintLabel->setEnabled(false);
        grid->addWidget(hintLabel, row++, 1, 1, 3);
        return std::pair{settings, hintLabel};
    };
    auto [videoSettings, videoHint] =
        compressorRow("Video Compressor:", "cboVideoCompressors", "SpeedButton19",
                      "Recommend (Microsoft MPEG-4 Codec V2)", m_video);
    m_videoHint = videoHint;
    auto [audioSettings, audioHint] =
        compressorRow("Audio Compressor:", "cboAudioCompressors", "SpeedButton21",
                      "Recommend (LAME Audio Encoder)", m_audio);
    m_audioHint = audioHint;
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    // The handlers are connected after the starting values are set, so building the controls sends
    // nothing to the engine.
    connect(m_format, &QComboBox::activated, this, [this] { containerChanged(true); });
    connect(m_fps, &QSlider::valueChanged, this, &VideoSettingsPanel::trackBarChanged);
    connect(m_fpsEdit, &QLineEdit::textChanged, this, &VideoSettingsPanel::editChanged);
    // Only the user's choices raise the change handlers; selections made from code do not.
    connect(m_video, &QComboBox::activated, this,
            [this](int index) { m_engine.SetVideoCompressor(index); });
    connect(m_audio, &QComboBox::activated, this,
            [this](int index) { m_engine.SetAudioCompressor(index); });
    connect(videoSettings, &QPushButton::clicked, this, [this] { showCompressorSettings(true); });
    connect(audioSettings, &QPushButton::clicked, this, [this] { showCompressorSettings(false); });
}

void VideoSettingsPanel::fillCompressorLists() {
    const auto fill = [](QComboBox *combo, const QString &names, int current) {
        combo->clear();
        combo->addItems(splitLines(names));
        // addItems selects the first entry of an empty list by itself, so an engine index outside
        // the list needs an explicit -1 to show no selection.
        if (combo->count() > 0)
            combo->setCurrentIndex(current >= 0 && current < combo->count() ? current : -1);
    };
    fill(m_video, m_engine.GetVideoCompressors(), m_engine.GetVideoCompressor());
    fill(m_audio, m_engine.GetAudioCompressors(), m_engine.GetAudioCompressor());
    // Greys entries and renews the hints without changing the selection just taken from the
    // engine.
    containerChanged(false);
}

// Adapts both compressor lists and the hints to the chosen format. With `userChoice` false only
// the greying and the hints change; with it true a compressor the format cannot carry is replaced,
// in the combo and in the engine. `fillEmpty` false leaves a list without a selection as it is.
void VideoSettingsPanel::containerChanged(bool userChoice, bool fillEmpty) {
    const char *container = containerForFileName(outputExtension());
    const bool modern =
        std::strcmp(container, "mp4") == 0 || std::strcmp(container, "matroska") == 0;
    // The engine's lists (CompressorTable) in the combo boxes' order.
    const auto videoList = availableVideoCompressors();
    const auto audioList = availableAudioCompressors();
    const auto apply = [&](QComboBox *combo, const std::vector<CompressorEntry> &list,
                           void (TVideoGrabber::*set)(int)) {
        // Entries the format cannot carry stay in the list (the stored indexes point into it)
        // but cannot be chosen.
        if (auto *model = qobject_cast<QStandardItemModel *>(combo->model()))
            for (int i = 0; i < combo->count() && i < int(list.size()); ++i)
                if (QStandardItem *item = model->item(i))
                    item->setEnabled(containerCarries(container, list[size_t(i)].encoder));
        // A differing count means the combo does not show this table, for example before it is
        // filled, so its index must not be used to look up an entry.
        if (!userChoice || combo->count() != int(list.size()) ||
            (!fillEmpty && combo->currentIndex() < 0))
            return;
        // The user's choice stays when the format carries it, else the format's recommended.
        const int chosen = compressorForContainer(list, combo->currentIndex(), container);
        if (chosen != combo->currentIndex()) {
            // setCurrentIndex does not raise activated, so the engine has to be told here.
            combo->setCurrentIndex(chosen);
            (m_engine.*set)(chosen);
        }
    };
    apply(m_video, videoList, &TVideoGrabber::SetVideoCompressor);
    apply(m_audio, audioList, &TVideoGrabber::SetAudioCompressor);

    // Gives an empty text when the list has nothing to recommend for this container.
    const auto recommended = [&](const std::vector<CompressorEntry> &list) {
        const int i = recommendedIndexFor(list, container);
        return i >= 0 ? QString::fromLatin1(list[size_t(i)].displayName) : QString();
    };
    // Formats stored in neither MP4 nor Matroska get the fixed hints and no container text.
    if (!modern) {
        m_videoHint->setText(QStringLiteral("Recommend (Microsoft MPEG-4 Codec V2)"));
        m_audioHint->setText(QStringLiteral("Recommend (LAME Audio Encoder)"));
        m_containerHint->hide();
        return;
    }
    const QString video = recommended(videoList);
    QString audio = recommended(audioList);
    // Opus is offered as a second choice only where the list carries it and it is not already the
    // recommendation.
    if (std::strcmp(container, "matroska") == 0 &&
        carriedNames(audioList, container).contains(QStringLiteral("Opus")) &&
        audio != QLatin1String("Opus"))
        audio += QStringLiteral(" or Opus");
    m_videoHint->setText(QStringLiteral("Recommend (%1)").arg(video));
    m_audioHint->setText(QStringLiteral("Recommend (%1)").arg(audio));
    // The recommendation first, then the rest the format carries (the lists grey the others).
    QStringList others = carriedNames(videoList, container) + carriedNames(audioList, container);
    // Names already recommended are taken out. `audio` may hold two names joined by " or ", so it
    // is split again and each part removed.
    others.removeAll(video);
    for (const QString &a : audio.split(QStringLiteral(" or ")))
        others.removeAll(a);
    QString text = QStringLiteral("Recommended for %1: %2 with %3.")
                       .arg(m_format->currentText(), video, audio);
    if (!others.isEmpty())
        text += QStringLiteral(" It also carries %1.").arg(others.join(QStringLiteral(", ")));
    m_containerHint->setText(text);
    m_containerHint->show();
}

// Puts a stored selection into the lists, chosen from its index and name together. The engine is
// not told; applyCompressorsToEngine does that.
void VideoSettingsPanel::selectCompressors(int video, const QString &videoName, int audio,
                                           const QString &audioName) {
    const auto items = [](const QComboBox *combo) {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    };
    m_video->setCurrentIndex(chooseVideoCompressor(items(m_video), video, videoName));
    m_audio->setCurrentIndex(chooseAudioCompressor(items(m_audio), audio, audioName));
}

// containerChanged checks the compressors selected at this moment, so a selectCompressors call
// made later is not checked against the format.
void VideoSettingsPanel::selectOutputFormat(int format) {
    m_format->setCurrentIndex(limitOutputFormat(format));
    // A stored index that names no entry stays without a selection, as it loads.
    containerChanged(true, false);
}

// Needed after selections made from code. An index of -1, no selection, is passed on as it is.
void VideoSettingsPanel::applyCompressorsToEngine() {
    m_engine.SetVideoCompressor(m_video->currentIndex());
    m_engine.SetAudioCompressor(m_audio->currentIndex());
}

void VideoSettingsPanel::setFrameRate(int fps) {
    m_fps->setValue(limitFrameRate(fps, MinFps, MaxFps));
    // A slider that moved has already run trackBarChanged and, through the edit, editChanged. One
    // that held the value before emits nothing, so the other controls and the engine are set here
    // as well.
    m_upDown->setPosition(m_fps->value());
    m_fpsEdit->setText(QString::number(m_fps->value()));
    m_engine.SetFrameRate(m_fps->value());
}

void VideoSettingsPanel::trackBarChanged(int position) {
    // A changed text raises editChanged, which moves the up-down; its setValue then finds the
    // slider already at this position and emits nothing, so the loop ends.
    m_fpsEdit->setText(QString::number(position));
    m_engine.SetFrameRate(position);
}

void VideoSettingsPanel::editChanged() {
    // Setting the text from here runs this handler again inside; the inner run finds the
    // value in range and the outer one then finishes with the same value.
    bool ok = false;
    // toInt gives 0 and clears `ok` on failure, which includes numbers too large for int; such a
    // text therefore ends at MinFps below and not at MaxFps.
    if (m_fpsEdit->text().toInt(&ok) > MaxFps && ok)
        m_fpsEdit->setText(QString::number(MaxFps));
    if (m_fpsEdit->text().toInt(&ok) < MinFps || !ok)
        m_fpsEdit->setText(QString::number(MinFps));
    m_fps->setValue(m_fpsEdit->text().toInt());
    m_upDown->setPosition(m_fps->value());
    m_engine.SetFrameRate(m_fps->value());
}

int VideoSettingsPanel::outputFormat() const {
    return m_format->currentIndex();
}
QString VideoSettingsPanel::outputExtension() const {
    return outputExtensionFor(outputFormat());
}
int VideoSettingsPanel::frameRate() const {
    return m_fps->value();
}
int VideoSettingsPanel::videoCompressorIndex() const {
    return m_video->currentIndex();
}
int VideoSettingsPanel::audioCompressorIndex() const {
    return m_audio->currentIndex();
}
QString VideoSettingsPanel::videoCompressorName() const {
    return m_video->currentIndex() >= 0 ? m_video->currentText() : QString();
}
QString VideoSettingsPanel::audioCompressorName() const {
    return m_audio->currentIndex() >= 0 ? m_audio->currentText() : QString();
}

QString VideoSettingsPanel::summary() const {
    return videoSettingsSummary(m_format->currentText(), videoCompressorName(),
                                audioCompressorName());
}

void VideoSettingsPanel::showCompressorSettings(bool video) {
    showCompressorDialog(m_engine, video ? dlg_VideoCompressor : dlg_AudioCompressor, window(),
                         m_compressorSettingsFile);
    window()->raise();
    window()->activateWindow();
}

// Qt remembers which widgets were disabled on their own, so the greyed hint labels stay grey when
// the body is enabled again.
void VideoSettingsPanel::setRecordingLock(bool locked) {
    // Everything but the section button.
    body()->setEnabled(!locked);
}

void VideoSettingsPanel::movedIntoDialog() {
    hideSectionButton();
    // containerChanged renews this hint's text but not its visibility, so it stays hidden from
    // here on.
    m_videoHint->hide();
}
