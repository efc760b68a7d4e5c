#pragma once

#include "CollapsiblePanel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class TVideoGrabber;

// "Audio Settings": whether sound is recorded, from which device and input, in which format,
// at which level and balance, and whether a second device ("Also record from:", any source of
// the same list, monitors included) is mixed in at its own level. Every change reaches the engine
// at once. Lives in the main window until its first showing, then in the Settings dialog's "Audio"
// page. UI thread only.
//
// Level and balance are pushed to the sound server only for a device that is there: without
// one the engine reads them as 0, and that 0 is never taken for the user's setting (it would
// mute the microphone at the next start).
class AudioSettingsPanel : public CollapsiblePanel {
    Q_OBJECT
public:
    static constexpr int MaxLevel = 65535;

    explicit AudioSettingsPanel(TVideoGrabber &engine, QWidget *parent = nullptr);

    // Fills the format and device lists from the engine and selects its current entries.
    void fillLists();
    // The engine's audio-device notification: the device list, the inputs, level and balance
    // of the current device.
    void deviceSelected();

    bool recordingAudio() const;
    // Ticks "Recording Audio" and runs its click handler (the Record Tools window's box).
    void setRecordingAudio(bool on);

    QStringList deviceItems() const;
    QStringList inputItems() const;
    int deviceIndex() const;
    int inputIndex() const;
    int formatIndex() const;
    QString deviceName() const;
    QString inputName() const;
    void selectDevice(int index);
    void selectInput(int index);
    void selectFormat(int index);

    // The level bar's position: the inverted level (0 = full level at the top).
    int levelPosition() const;
    // Sets the bar; its change handler hands 65535 - position to the engine's device.
    void setLevelPosition(int position);
    // The bar to 65535 - the device's own level, when there is a device.
    void showDeviceLevel();
    int balance() const { return m_balance; }
    void setBalance(int balance);
    // True when the engine has a device now (its level and balance are real values).
    bool hasDevice() const;

    // "Also record from:": ticked, the second device is recorded too and mixed into the track.
    bool secondSource() const;
    // Ticks the box and tells the engine (a device is chosen for it when none is yet).
    void setSecondSource(bool on);
    int secondDeviceIndex() const;
    QString secondDeviceName() const;
    // Selects the entry and hands it to the engine.
    void selectSecondDevice(int index);
    // The second level in the stored form of the first: 65535 - level (0 = full level).
    int secondLevelPosition() const;
    // Sets the bar; its change handler hands the level to the engine's second device.
    void setSecondLevelPosition(int position);
    // The bar to the second device's own level, when it is there.
    void showSecondDeviceLevel();
    bool hasSecondDevice() const;

    // The input list's change handler, also run at the end of the settings load.
    void inputChanged();
    void setRecordingLock(bool locked);
    void movedIntoDialog();
    // "Record from <device>, <input>".
    QString summary() const override;

protected:
    // While folded the "Recording Audio" box folds too.
    void collapsedChanged(bool collapsed) override;

private:
    void recordingAudioClicked();
    void levelChanged(int position);
    void secondClicked();
    void secondLevelChanged(int level);
    void updateEnabled();

    TVideoGrabber &m_engine;
    QCheckBox *m_record = nullptr;
    QComboBox *m_devices = nullptr;
    QComboBox *m_inputs = nullptr;
    QComboBox *m_formats = nullptr;
    QLabel *m_formatLabel = nullptr;
    QSlider *m_level = nullptr;
    QCheckBox *m_second = nullptr;
    QComboBox *m_secondDevices = nullptr;
    QLabel *m_secondLevelLabel = nullptr;
    QSlider *m_secondLevel = nullptr; // the level itself, 0..65535 left to right
    int m_balance = 0;
    bool m_locked = false;
};
