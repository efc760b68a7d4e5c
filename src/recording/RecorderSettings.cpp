#include "RecorderSettings.h"

#include "AudioSettingsPanel.h"
#include "CompressorDialogs.h"
#include "ConfigError.h"
#include "ConfigKeys.h"
#include "SettingsChoices.h"
#include "TVideoGrabber.h"
#include "VideoSettingsPanel.h"

namespace {
int readInt(const IniFile &f, const ConfigKey &k) {
    return f.readInteger(k.section, k.key);
}
QString readName(const IniFile &f, const ConfigKey &k) {
    return iniText(f.readString(k.section, k.key, ""));
}
void writeInt(const IniFile &f, const ConfigKey &k, int value) {
    f.writeInteger(k.section, k.key, value);
}
// Names go into a one-line INI value: a line break (which no list item holds) is dropped.
void writeName(const IniFile &f, const ConfigKey &k, const QString &name) {
    QString line = name;
    line.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    f.writeString(k.section, k.key, iniBytes(line));
}
} // namespace

RecorderSettings::RecorderSettings(TVideoGrabber &engine, VideoSettingsPanel &video,
                                   AudioSettingsPanel &audio, Hooks hooks, QObject *parent)
    : QObject(parent), m_engine(engine), m_video(video), m_audio(audio), m_hooks(std::move(hooks)) {
    connect(&m_engine, &TVideoGrabber::OnAudioDeviceSelected, this, [this] {
        try {
            deviceNotification();
        } catch (const ConfigError &error) {
            if (m_hooks.showError)
                m_hooks.showError(error.message());
        }
    });
}

void RecorderSettings::startUp() {
    m_audio.fillLists();
    m_video.fillCompressorLists();
    if (m_hooks.compressorsFile)
        loadCompressorSettings(m_engine, m_hooks.compressorsFile());
    const IniFile config = m_hooks.config();
    const int device = readInt(config, ConfigKeys::AudioDevice);
    m_storedDeviceName = readName(config, ConfigKeys::AudioDeviceName);
    m_audio.selectDevice(chooseListEntry(m_audio.deviceItems(), device, m_storedDeviceName));
    m_engine.SetAudioDevice(m_audio.deviceIndex());
    deviceNotification();
}

void RecorderSettings::deviceNotification() {
    m_audio.deviceSelected();
    if (m_loaded)
        return;
    m_loaded = true; // once a run, even when reading stops at a bad value
    load();
    m_engine.SetAudioInput(m_audio.inputIndex());
    m_audio.showDeviceLevel();
}

void RecorderSettings::load() {
    const IniFile config = m_hooks.config();
    // 1. Whether sound is recorded.
    const bool capture = readInt(config, ConfigKeys::AudioCapture) != 0;
    m_audio.setRecordingAudio(capture);
    // 2. Device, input, format (selected without the change handlers).
    const int device = readInt(config, ConfigKeys::AudioDevice);
    m_storedDeviceName = readName(config, ConfigKeys::AudioDeviceName);
    m_audio.selectDevice(chooseListEntry(m_audio.deviceItems(), device, m_storedDeviceName));
    const int input = readInt(config, ConfigKeys::AudioInput);
    m_storedInputName = readName(config, ConfigKeys::AudioInputName);
    m_audio.selectInput(chooseListEntry(m_audio.inputItems(), input, m_storedInputName));
    m_audio.selectFormat(readInt(config, ConfigKeys::AudioFormat));
    // 3-4. Balance and level belong to the device they were saved for: another device that
    // took its place in the list keeps its own. Without any device they are only held, so the
    // next save writes them back unchanged.
    const bool sameDevice = !m_audio.hasDevice() || m_storedDeviceName.isEmpty() ||
                            m_storedDeviceName == m_audio.deviceName();
    const int balance = readInt(config, ConfigKeys::AudioBalance);
    const int volume = readInt(config, ConfigKeys::AudioVolume);
    if (sameDevice) {
        m_audio.setBalance(balance);
        m_audio.setLevelPosition(volume);
    }
    // 4b. The second source: its device by name or index; its level as the first's (only held
    // without a device, and not given to another device that took the stored one's place).
    const bool second = readInt(config, ConfigKeys::AudioSecond) != 0;
    const int secondDevice = readInt(config, ConfigKeys::AudioSecondDevice);
    m_storedSecondName = readName(config, ConfigKeys::AudioSecondDeviceName);
    const int secondVolume = readInt(config, ConfigKeys::AudioSecondVolume);
    m_audio.selectSecondDevice(
        chooseListEntry(m_audio.deviceItems(), secondDevice, m_storedSecondName));
    if (!m_audio.hasSecondDevice() || m_storedSecondName.isEmpty() ||
        m_storedSecondName == m_audio.secondDeviceName())
        m_audio.setSecondLevelPosition(secondVolume);
    m_audio.setSecondSource(second);
    // 5. Compressors.
    const int video = readInt(config, ConfigKeys::VideoCompressor);
    const int audio = readInt(config, ConfigKeys::AudioCompressor);
    m_video.selectCompressors(video, readName(config, ConfigKeys::VideoCompressorName), audio,
                              readName(config, ConfigKeys::AudioCompressorName));
    // 6. Frame rate.
    m_video.setFrameRate(readInt(config, ConfigKeys::FPS));
    // 7-9. The engine takes the sound choices.
    m_engine.SetAudioRecording(m_audio.recordingAudio());
    m_engine.SetAudioInput(m_audio.inputIndex());
    m_audio.showDeviceLevel();
    m_engine.SetAudioFormat(m_audio.formatIndex());
    // 10. And the compressors.
    m_video.applyCompressorsToEngine();
    // 11. The input's own change handler.
    m_audio.inputChanged();
    m_complete = true;
}

void RecorderSettings::save() {
    const IniFile config = m_hooks.config();
    writeInt(config, ConfigKeys::AudioCapture, m_audio.recordingAudio() ? 1 : 0);
    writeInt(config, ConfigKeys::AudioDevice, m_audio.deviceIndex());
    writeName(config, ConfigKeys::AudioDeviceName,
              m_audio.deviceIndex() >= 0 ? m_audio.deviceName() : m_storedDeviceName);
    writeInt(config, ConfigKeys::AudioInput, m_audio.inputIndex());
    writeName(config, ConfigKeys::AudioInputName,
              m_audio.inputIndex() >= 0 ? m_audio.inputName() : m_storedInputName);
    writeInt(config, ConfigKeys::AudioFormat, m_audio.formatIndex());
    writeInt(config, ConfigKeys::AudioBalance, m_audio.balance());
    writeInt(config, ConfigKeys::AudioVolume, m_audio.levelPosition());
    writeInt(config, ConfigKeys::AudioSecond, m_audio.secondSource() ? 1 : 0);
    writeInt(config, ConfigKeys::AudioSecondDevice, m_audio.secondDeviceIndex());
    writeName(config, ConfigKeys::AudioSecondDeviceName,
              m_audio.secondDeviceIndex() >= 0 ? m_audio.secondDeviceName() : m_storedSecondName);
    writeInt(config, ConfigKeys::AudioSecondVolume, m_audio.secondLevelPosition());
    writeInt(config, ConfigKeys::VideoCompressor, m_video.videoCompressorIndex());
    writeName(config, ConfigKeys::VideoCompressorName, m_video.videoCompressorName());
    writeInt(config, ConfigKeys::AudioCompressor, m_video.audioCompressorIndex());
    writeName(config, ConfigKeys::AudioCompressorName, m_video.audioCompressorName());
    if (m_hooks.captureCursor)
        writeInt(config, ConfigKeys::CaptureCursor, m_hooks.captureCursor() ? 1 : 0);
    writeInt(config, ConfigKeys::FPS, m_video.frameRate());
}

void RecorderSettings::writeFirstConfig(const IniFile &config, TVideoGrabber &engine) {
    writeInt(config, ConfigKeys::CaptureCursor, 1);
    writeInt(config, ConfigKeys::ShowSaveMessage, 1);
    writeInt(config, ConfigKeys::FPS, 20);
    writeInt(config, ConfigKeys::AudioCapture, 1);
    writeInt(config, ConfigKeys::AudioSecond, 0); // one source until the user adds another
    // The sound server's default source is the engine's current device at start-up; its own
    // level and balance are written so that the first start changes neither.
    const int device = engine.GetAudioDevice();
    if (device >= 0) {
        writeInt(config, ConfigKeys::AudioDevice, device);
        writeName(config, ConfigKeys::AudioDeviceName,
                  splitLines(engine.GetAudioDevices()).value(device));
        const int input = engine.GetAudioInput();
        writeInt(config, ConfigKeys::AudioInput, input);
        writeName(config, ConfigKeys::AudioInputName,
                  splitLines(engine.GetAudioInputs()).value(input));
        writeInt(config, ConfigKeys::AudioFormat, 0);
        writeInt(config, ConfigKeys::AudioBalance, engine.GetAudioInputBalance());
        writeInt(config, ConfigKeys::AudioVolume,
                 AudioSettingsPanel::MaxLevel - engine.GetAudioInputLevel());
    }
    writeInt(config, ConfigKeys::VideoCompressor, -1);
    writeInt(config, ConfigKeys::AudioCompressor, -1);
}
