#include "RecorderSettings.h"

#include "AudioSettingsPanel.h"
#include "CompressorDialogs.h"
#include "ConfigError.h"
#include "ConfigKeys.h"
#include "SettingsChoices.h"
#include "TVideoGrabber.h"
#include "VideoSettingsPanel.h"

#include <utility>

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
QString badKeyName(const ConfigKey &k) {
    return QString::fromLatin1(k.section.data(), qsizetype(k.section.size())).toLower() +
           QLatin1Char('/') + QString::fromLatin1(k.key.data(), qsizetype(k.key.size())).toLower();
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
    const int device = readKey(config, ConfigKeys::AudioDevice).value_or(-1);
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

std::optional<int> RecorderSettings::readKey(const IniFile &config, const ConfigKey &key) {
    try {
        return readInt(config, key);
    } catch (const ConfigError &error) {
        // The key keeps what the page holds, and the next save leaves the user's text alone.
        m_badKeys.insert(badKeyName(key));
        if (m_loadError.isEmpty())
            m_loadError = error.message();
        return std::nullopt;
    }
}

void RecorderSettings::load() {
    const IniFile config = m_hooks.config();
    // A config.ini that cannot be read (a FIFO, a device, far too large) reads as a missing
    // one; it is named at start-up and never written over.
    m_fileRefused = !config.problem().isEmpty();
    const auto value = [&](const ConfigKey &key, int fallback) {
        return readKey(config, key).value_or(fallback);
    };
    // 1. Whether sound is recorded.
    m_audio.setRecordingAudio(value(ConfigKeys::AudioCapture, m_audio.recordingAudio()) != 0);
    // 2. Device, input, format (selected without the change handlers).
    const int device = value(ConfigKeys::AudioDevice, -1);
    m_storedDeviceName = readName(config, ConfigKeys::AudioDeviceName);
    m_audio.selectDevice(chooseListEntry(m_audio.deviceItems(), device, m_storedDeviceName));
    const int input = value(ConfigKeys::AudioInput, -1);
    m_storedInputName = readName(config, ConfigKeys::AudioInputName);
    m_audio.selectInput(chooseListEntry(m_audio.inputItems(), input, m_storedInputName));
    m_audio.selectFormat(value(ConfigKeys::AudioFormat, m_audio.formatIndex()));
    // 3-4. Balance and level belong to the device they were saved for: another device that
    // took its place in the list keeps its own. Without any device they are only held, so the
    // next save writes them back unchanged.
    const bool sameDevice = !m_audio.hasDevice() || m_storedDeviceName.isEmpty() ||
                            m_storedDeviceName == m_audio.deviceName();
    const auto balance = readKey(config, ConfigKeys::AudioBalance);
    const auto volume = readKey(config, ConfigKeys::AudioVolume);
    if (sameDevice) {
        if (balance)
            m_audio.setBalance(*balance);
        if (volume)
            m_audio.setLevelPosition(*volume);
    }
    // 4b. The second source: its device by name or index; its level as the first's (only held
    // without a device, and not given to another device that took the stored one's place).
    const auto second = readKey(config, ConfigKeys::AudioSecond);
    const int secondDevice = value(ConfigKeys::AudioSecondDevice, -1);
    m_storedSecondName = readName(config, ConfigKeys::AudioSecondDeviceName);
    const auto secondVolume = readKey(config, ConfigKeys::AudioSecondVolume);
    m_audio.selectSecondDevice(
        chooseListEntry(m_audio.deviceItems(), secondDevice, m_storedSecondName));
    if (secondVolume && (!m_audio.hasSecondDevice() || m_storedSecondName.isEmpty() ||
                         m_storedSecondName == m_audio.secondDeviceName()))
        m_audio.setSecondLevelPosition(*secondVolume);
    if (second)
        m_audio.setSecondSource(*second != 0);
    // 5. Compressors, then the output format, which holds them to what it carries (Opus or
    // H.264 never come back into an AVI file).
    const int video = value(ConfigKeys::VideoCompressor, -1);
    const int audio = value(ConfigKeys::AudioCompressor, -1);
    m_video.selectCompressors(video, readName(config, ConfigKeys::VideoCompressorName), audio,
                              readName(config, ConfigKeys::AudioCompressorName));
    m_video.selectOutputFormat(value(ConfigKeys::OutputFormat, m_video.outputFormat()));
    // 6. Frame rate.
    if (const auto fps = readKey(config, ConfigKeys::FPS))
        m_video.setFrameRate(*fps);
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
    // A value that is not a number is told once, after everything else was loaded.
    if (!m_loadError.isEmpty())
        throw ConfigError(std::exchange(m_loadError, QString()));
}

void RecorderSettings::save() {
    if (!loaded())
        return;
    const IniFile config = m_hooks.config();
    const auto writeKey = [&](const ConfigKey &key, int number) {
        if (!m_badKeys.contains(badKeyName(key)))
            writeInt(config, key, number);
    };
    writeKey(ConfigKeys::AudioCapture, m_audio.recordingAudio() ? 1 : 0);
    writeKey(ConfigKeys::AudioDevice, m_audio.deviceIndex());
    writeName(config, ConfigKeys::AudioDeviceName,
              m_audio.deviceIndex() >= 0 ? m_audio.deviceName() : m_storedDeviceName);
    writeKey(ConfigKeys::AudioInput, m_audio.inputIndex());
    writeName(config, ConfigKeys::AudioInputName,
              m_audio.inputIndex() >= 0 ? m_audio.inputName() : m_storedInputName);
    writeKey(ConfigKeys::AudioFormat, m_audio.formatIndex());
    writeKey(ConfigKeys::AudioBalance, m_audio.balance());
    writeKey(ConfigKeys::AudioVolume, m_audio.levelPosition());
    writeKey(ConfigKeys::AudioSecond, m_audio.secondSource() ? 1 : 0);
    writeKey(ConfigKeys::AudioSecondDevice, m_audio.secondDeviceIndex());
    writeName(config, ConfigKeys::AudioSecondDeviceName,
              m_audio.secondDeviceIndex() >= 0 ? m_audio.secondDeviceName() : m_storedSecondName);
    writeKey(ConfigKeys::AudioSecondVolume, m_audio.secondLevelPosition());
    writeKey(ConfigKeys::VideoCompressor, m_video.videoCompressorIndex());
    writeName(config, ConfigKeys::VideoCompressorName, m_video.videoCompressorName());
    writeKey(ConfigKeys::AudioCompressor, m_video.audioCompressorIndex());
    writeName(config, ConfigKeys::AudioCompressorName, m_video.audioCompressorName());
    writeKey(ConfigKeys::OutputFormat, m_video.outputFormat());
    if (m_hooks.captureCursor)
        writeKey(ConfigKeys::CaptureCursor, m_hooks.captureCursor() ? 1 : 0);
    writeKey(ConfigKeys::FPS, m_video.frameRate());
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
