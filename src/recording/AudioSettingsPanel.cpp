/*
 * Builds the audio controls and keeps them in step with the engine, which owns the device choice
 * and the levels. The combo boxes and check boxes are wired to activated and clicked, which Qt
 * does not emit when code sets the widget, so setters that must reach the engine call it or the
 * click handler themselves. The sliders are wired to valueChanged, which fires for code as well,
 * so their handlers compare with the engine's level before sending. In the other direction
 * deviceSelected() reads lists, levels and balance back. The two ticks and m_locked together
 * decide what can be operated, through updateEnabled().
 */
#include "AudioSettingsPanel.h"

#include "SettingsChoices.h"
#include "TVideoGrabber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

// The engine is kept by reference and must outlive the panel. Nothing is read from it here: the
// lists stay empty until fillLists() or deviceSelected() runs.
AudioSettingsPanel::AudioSettingsPanel(TVideoGrabber &engine, QWidget *parent)
    : CollapsiblePanel("SpeedButton20", QStringLiteral(" Audio Settings"), "Label13", parent),
      m_engine(engine) {
    setObjectName(QStringLiteral("AudioSettingsPanel"));
    m_record = new QCheckBox(QStringLiteral("Recording Audio"), this);
    m_record->setObjectName(QStringLiteral("CheckBox2"));
    m_record->setChecked(true);
    // Index 1 lies between the section button and the summary label, outside body(), which is why
    // collapsedChanged() has to hide this box separately.
    outerLayout()->insertWidget(1, m_record); // under the section button
    QWidget *page = body();
    auto *grid = new QGridLayout(page);
    // Adds one label and combo box row, stores the new box through the reference to the member,
    // and returns the label for rows that need it later.
    const auto list = [&](int row, const char *label, const char *name, QComboBox *&combo) {
        auto *text = new QLabel(QString::fromLatin1(label), page);
        grid->addWidget(text, row, 0);
        combo = new QComboBox(page);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setMinimumContentsLength(28);
        // The width follows the 28-character minimum and not the longest entry, so a long device
        // name cannot stretch the panel.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        grid->addWidget(combo, row, 1);
        return text;
    };
    list(0, "Audio Device:", "cboAudioDevices", m_devices);
    list(1, "Audio Input:", "cboAudioInputs", m_inputs);
    m_formatLabel = list(2, "Audio Format:", "cboAudioFormats", m_formats);
    m_level = new QSlider(Qt::Vertical, page);
    m_level->setObjectName(QStringLiteral("tbrAudioInputLevel"));
    m_level->setRange(0, MaxLevel);
    // An arrow key moves the bar by 655 and a page step by 6553, about 1% and 10% of the range.
    m_level->setSingleStep(MaxLevel / 100);
    m_level->setPageStep(MaxLevel / 10);
    m_level->setInvertedAppearance(true); // position 0 (full level) at the top
    m_level->setValue(1);
    m_level->setToolTip(QStringLiteral("Input level"));
    grid->addWidget(m_level, 0, 2, 4, 1, Qt::AlignHCenter);
    auto *levelLabel = new QLabel(QStringLiteral("Level"), page);
    grid->addWidget(levelLabel, 4, 2, Qt::AlignHCenter);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    m_second = new QCheckBox(QStringLiteral("Also record from:"), page);
    m_second->setObjectName(QStringLiteral("chkSecondAudioSource"));
    m_second->setToolTip(
        QStringLiteral("Record a second device too, mixed into the same sound track"));
    grid->addWidget(m_second, 5, 0);
    m_secondDevices = new QComboBox(page);
    m_secondDevices->setObjectName(QStringLiteral("cboSecondAudioDevices"));
    m_secondDevices->setMinimumContentsLength(28);
    m_secondDevices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    grid->addWidget(m_secondDevices, 5, 1, 1, 2);
    m_secondLevelLabel = new QLabel(QStringLiteral("Its level:"), page);
    grid->addWidget(m_secondLevelLabel, 6, 0);
    m_secondLevel = new QSlider(Qt::Horizontal, page);
    m_secondLevel->setObjectName(QStringLiteral("tbrSecondAudioInputLevel"));
    m_secondLevel->setRange(0, MaxLevel);
    m_secondLevel->setSingleStep(MaxLevel / 100);
    m_secondLevel->setPageStep(MaxLevel / 10);
    // This bar holds the level itself, so its maximum is full level, while on the first bar
    // position 0 is.
    m_secondLevel->setValue(MaxLevel);
    m_secondLevel->setToolTip(QStringLiteral("Input level of the second device"));
    grid->addWidget(m_secondLevel, 6, 1, 1, 2);

    // The signals are connected after the initial values are set; otherwise the setValue() calls
    // above would run the level handlers and could send those values to a device.
    connect(m_record, &QCheckBox::clicked, this, &AudioSettingsPanel::recordingAudioClicked);
    connect(m_devices, &QComboBox::activated, this,
            [this](int index) { m_engine.SetAudioDevice(index); });
    connect(m_inputs, &QComboBox::activated, this, &AudioSettingsPanel::inputChanged);
    connect(m_formats, &QComboBox::activated, this,
            [this](int index) { m_engine.SetAudioFormat(index); });
    connect(m_level, &QSlider::valueChanged, this, &AudioSettingsPanel::levelChanged);
    connect(m_second, &QCheckBox::clicked, this, &AudioSettingsPanel::secondClicked);
    // The engine must switch first, because the level shown next is read from its current second
    // device.
    connect(m_secondDevices, &QComboBox::activated, this, [this](int index) {
        m_engine.SetSecondAudioDevice(index);
        showSecondDeviceLevel();
    });
    connect(m_secondLevel, &QSlider::valueChanged, this, &AudioSettingsPanel::secondLevelChanged);
    updateEnabled();
}

namespace {
// Replaces the entries without emitting signals. Qt selects the first item added to an empty box,
// so an index outside the list has to be set to -1 explicitly: with 3 entries, 2 selects the last
// and 3 selects none.
void fill(QComboBox *combo, const QString &lines, int current) {
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(splitLines(lines));
    if (combo->count() > 0)
        combo->setCurrentIndex(current >= 0 && current < combo->count() ? current : -1);
}
// The sound server names the monitor of an output "Monitor of <output>".
bool isOutputMonitor(const QString &label) {
    return label.startsWith(QLatin1String("Monitor of "));
}
QStringList items(const QComboBox *combo) {
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}
} // namespace

// The input list is not filled here; deviceSelected() does that.
void AudioSettingsPanel::fillLists() {
    fill(m_formats, m_engine.GetAudioFormats(), m_engine.GetAudioFormat());
    fill(m_devices, m_engine.GetAudioDevices(), m_engine.GetAudioDevice());
    fill(m_secondDevices, m_engine.GetAudioDevices(), m_engine.GetSecondAudioDevice());
}

// Asks the engine and not the combo box, because selectDevice() can move the box without the
// engine changing device.
bool AudioSettingsPanel::hasDevice() const {
    return m_engine.GetAudioDevice() >= 0;
}

void AudioSettingsPanel::deviceSelected() {
    // Devices that came or went since the last time are listed (indexes stay put).
    fill(m_devices, m_engine.GetAudioDevices(), m_engine.GetAudioDevice());
    fill(m_inputs, m_engine.GetAudioInputs(), m_engine.GetAudioInput());
    fill(m_secondDevices, m_engine.GetAudioDevices(), m_engine.GetSecondAudioDevice());
    // The second device does not depend on the first, so its level is refreshed before the early
    // return below.
    showSecondDeviceLevel();
    if (!hasDevice())
        return; // keep the last real level and balance rather than the engine's 0
    // This moves the bar but sends nothing back: for an engine level of 50000 the bar goes to
    // 15535, and levelChanged() computes 65535 - 15535 = 50000, finds it equal and returns.
    showDeviceLevel();
    setBalance(m_engine.GetAudioInputBalance());
}

bool AudioSettingsPanel::recordingAudio() const {
    return m_record->isChecked();
}

void AudioSettingsPanel::setRecordingAudio(bool on) {
    // setChecked() does not emit clicked, so the handler is called by hand to reach the engine.
    m_record->setChecked(on);
    recordingAudioClicked();
}

void AudioSettingsPanel::recordingAudioClicked() {
    m_engine.SetAudioRecording(m_record->isChecked());
    updateEnabled();
}

// Must run after every change of m_locked or of either tick. With the lock on and both boxes
// ticked, the lists and boxes are disabled while both level bars still work.
void AudioSettingsPanel::updateEnabled() {
    m_devices->setEnabled(m_record->isChecked() && !m_locked);
    m_inputs->setEnabled(m_record->isChecked() && !m_locked);
    m_formats->setEnabled(m_record->isChecked() && !m_locked);
    m_formatLabel->setEnabled(m_record->isChecked());
    m_level->setEnabled(m_record->isChecked()); // the level stays adjustable while recording
    m_record->setEnabled(!m_locked);
    const bool second = m_record->isChecked() && m_second->isChecked();
    m_second->setEnabled(m_record->isChecked() && !m_locked);
    m_secondDevices->setEnabled(second && !m_locked);
    m_secondLevel->setEnabled(second);
    m_secondLevelLabel->setEnabled(second);
}

bool AudioSettingsPanel::secondSource() const {
    return m_second->isChecked();
}

void AudioSettingsPanel::setSecondSource(bool on) {
    m_second->setChecked(on);
    secondClicked();
}

void AudioSettingsPanel::secondClicked() {
    // Ticked with no second device, or with the first one again: another entry, a monitor of an
    // output first (the usual pair is the microphone and what the speakers play), so that
    // ticking the box alone records something more.
    const int first = m_devices->currentIndex();
    // Comparing indexes across the two boxes works because both are filled from GetAudioDevices()
    // in the same order.
    const int chosen = m_secondDevices->currentIndex();
    if (m_second->isChecked() && (chosen < 0 || chosen == first)) {
        // With "Microphone" at 0 as the first device, "Webcam" at 1 and "Monitor of Speakers" at
        // 2, the first loop picks 2; without the monitor, the second loop picks 1. If the first
        // device is the only entry, pick stays -1 and the choice is left alone.
        int pick = -1;
        for (int i = 0; i < m_secondDevices->count() && pick < 0; ++i)
            if (i != first && isOutputMonitor(m_secondDevices->itemText(i)))
                pick = i;
        for (int i = 0; i < m_secondDevices->count() && pick < 0; ++i)
            if (i != first)
                pick = i;
        if (pick >= 0)
            selectSecondDevice(pick);
    }
    // Comes after the pick, so the engine already has its second device when recording from it is
    // switched on.
    m_engine.SetSecondAudioRecording(m_second->isChecked());
    updateEnabled();
}

int AudioSettingsPanel::secondDeviceIndex() const {
    return m_secondDevices->currentIndex();
}
QString AudioSettingsPanel::secondDeviceName() const {
    return m_secondDevices->currentIndex() >= 0 ? m_secondDevices->currentText() : QString();
}
void AudioSettingsPanel::selectSecondDevice(int index) {
    // An index outside the list clears the choice, and the engine is then given -1. Setting the
    // index from code does not emit activated, hence the direct call that follows.
    m_secondDevices->setCurrentIndex(index >= 0 && index < m_secondDevices->count() ? index : -1);
    m_engine.SetSecondAudioDevice(m_secondDevices->currentIndex());
    showSecondDeviceLevel();
}

bool AudioSettingsPanel::hasSecondDevice() const {
    return m_engine.GetSecondAudioDevice() >= 0;
}
// The bar at 65535, full level, is position 0, the same inverted form that levelPosition() uses.
int AudioSettingsPanel::secondLevelPosition() const {
    return MaxLevel - m_secondLevel->value();
}
void AudioSettingsPanel::setSecondLevelPosition(int position) {
    // Position 10000 gives level 55535; a position above 65535 is clamped first and gives level 0.
    const int level = MaxLevel - std::clamp(position, 0, MaxLevel);
    // setValue() emits nothing when the value stays the same, so the handler is called directly to
    // bring a differing device into line.
    if (m_secondLevel->value() == level)
        secondLevelChanged(level); // as for the first bar
    else
        m_secondLevel->setValue(level);
}
void AudioSettingsPanel::showSecondDeviceLevel() {
    // Without a second device the bar keeps its last position, so that setting is not lost while
    // the device is away.
    if (hasSecondDevice()) {
        const QSignalBlocker quiet(m_secondLevel); // the device's own level, not a new one
        m_secondLevel->setValue(m_engine.GetSecondAudioInputLevel());
    }
}
void AudioSettingsPanel::secondLevelChanged(int level) {
    // Only a device that is there gets a level (never the 0 of a gone one), and only a new one.
    if (!hasSecondDevice() || m_engine.GetSecondAudioInputLevel() == level)
        return;
    m_engine.SetSecondAudioInputLevel(level);
}

QStringList AudioSettingsPanel::deviceItems() const {
    return items(m_devices);
}
QStringList AudioSettingsPanel::inputItems() const {
    return items(m_inputs);
}
int AudioSettingsPanel::deviceIndex() const {
    return m_devices->currentIndex();
}
int AudioSettingsPanel::inputIndex() const {
    return m_inputs->currentIndex();
}
int AudioSettingsPanel::formatIndex() const {
    return m_formats->currentIndex();
}
QString AudioSettingsPanel::deviceName() const {
    return m_devices->currentIndex() >= 0 ? m_devices->currentText() : QString();
}
QString AudioSettingsPanel::inputName() const {
    return m_inputs->currentIndex() >= 0 ? m_inputs->currentText() : QString();
}
// Moves only the list entry; a caller that wants the engine to switch device must tell it
// separately. The same holds for selectInput() and selectFormat().
void AudioSettingsPanel::selectDevice(int index) {
    m_devices->setCurrentIndex(index >= 0 && index < m_devices->count() ? index : -1);
}
void AudioSettingsPanel::selectInput(int index) {
    m_inputs->setCurrentIndex(index >= 0 && index < m_inputs->count() ? index : -1);
}
void AudioSettingsPanel::selectFormat(int index) {
    m_formats->setCurrentIndex(index >= 0 && index < m_formats->count() ? index : -1);
}

int AudioSettingsPanel::levelPosition() const {
    return m_level->value();
}

void AudioSettingsPanel::setLevelPosition(int position) {
    position = std::clamp(position, 0, MaxLevel);
    // The bar may already stand there (0, the top, is where it starts) while the device is at
    // another level: the stored level is handed on all the same, so bar and device agree.
    if (m_level->value() == position)
        levelChanged(position);
    else
        m_level->setValue(position);
}

void AudioSettingsPanel::showDeviceLevel() {
    // Without a device the bar stays where it is, so the engine's 0 is never shown as full
    // attenuation at position 65535.
    if (hasDevice())
        setLevelPosition(MaxLevel - m_engine.GetAudioInputLevel());
}

void AudioSettingsPanel::levelChanged(int position) {
    // Only a device that is there gets a level, and only a new one.
    if (!hasDevice() || m_engine.GetAudioInputLevel() == MaxLevel - position)
        return;
    m_engine.SetAudioInputLevel(MaxLevel - position);
}

void AudioSettingsPanel::setBalance(int balance) {
    balance = std::clamp(balance, -32768, 32767);
    if (balance == m_balance)
        return;
    // Remembered even without a device, so balance() returns the value although nothing was sent
    // to the engine.
    m_balance = balance;
    if (hasDevice() && m_engine.GetAudioInputBalance() != balance)
        m_engine.SetAudioInputBalance(balance);
}

void AudioSettingsPanel::inputChanged() {
    // The input is switched before the level is read, so the bar shows what the engine reports for
    // the new input.
    m_engine.SetAudioInput(m_inputs->currentIndex());
    showDeviceLevel();
}

void AudioSettingsPanel::setRecordingLock(bool locked) {
    m_locked = locked;
    updateEnabled();
}

void AudioSettingsPanel::movedIntoDialog() {
    // A double click can still fold the panel after this. Only the format's label is hidden, not
    // its list.
    hideSectionButton();
    m_formatLabel->hide();
}

QString AudioSettingsPanel::summary() const {
    // Built from the selected list entries, with an empty name where nothing is selected. The base
    // class asks for it on each fold or unfold, so later changes do not update a summary already
    // on display.
    return audioSettingsSummary(deviceName(), inputName());
}

void AudioSettingsPanel::collapsedChanged(bool collapsed) {
    m_record->setVisible(!collapsed);
}
