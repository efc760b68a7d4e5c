#pragma once

#include "IniFile.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

struct ConfigKey;

class AudioSettingsPanel;
class TVideoGrabber;
class VideoSettingsPanel;

// The recorder settings of config.ini: the sound choices, the output format, the compressors
// and the frame rate. Loaded once, at the first audio-device notification during start-up;
// saved when the Settings dialog closes and when the program ends. Next to each list index the
// entry's name is kept, and a name still in the list wins over its index. UI thread only.
class RecorderSettings : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<IniFile()> config;                // config.ini
        std::function<QString()> compressorsFile;       // the compressors' own settings
        std::function<bool()> captureCursor;            // saved with the rest
        std::function<void(const QString &)> showError; // a load error outside startUp()
    };

    RecorderSettings(TVideoGrabber &engine, VideoSettingsPanel &video, AudioSettingsPanel &audio,
                     Hooks hooks, QObject *parent = nullptr);

    // The main window's creation steps: fill the lists from the engine, choose the audio device
    // of config.ini and run the device notification at once, which loads the rest.
    // A value that is not an integer keeps what the page holds; the rest still loads, then
    // ConfigError tells of the first such value.
    void startUp();
    // Writes every key the load read (throws ConfigError when config.ini cannot be written).
    // A key whose value was not an integer is left as the user's file holds it; nothing is
    // written before the load ran, or into a config.ini that could not be read.
    void save();
    // The load ran to its end on a readable config.ini: only then may save() write, or keys
    // the load never reached would be written over with what the panels happen to hold.
    bool loaded() const { return m_complete && !m_fileRefused; }

    // The first config.ini of a new data folder: what a new user expects of a screen recorder
    // (pointer, completion notice, sound from the server's default source at its own level,
    // the recommended compressors, 20 fps). Keys not written read "0" as always.
    static void writeFirstConfig(const IniFile &config, TVideoGrabber &engine);

private:
    void deviceNotification();
    void load();
    // The key's integer; nullopt (noted for save() and the message) when it is not one.
    std::optional<int> readKey(const IniFile &config, const ConfigKey &key);

    TVideoGrabber &m_engine;
    VideoSettingsPanel &m_video;
    AudioSettingsPanel &m_audio;
    Hooks m_hooks;
    bool m_loaded = false;   // the load has run (once a run, even when it stopped early)
    bool m_complete = false; // and reached its end
    bool m_fileRefused = false;
    QSet<QString> m_badKeys; // "section/key" of values that were not integers
    QString m_loadError;
    // The stored device and input names, kept while their entry is missing, so a device that is
    // unplugged for one run is chosen again when it is back.
    QString m_storedDeviceName;
    QString m_storedInputName;
    QString m_storedSecondName;
};
