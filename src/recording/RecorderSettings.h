#pragma once

#include "IniFile.h"

#include <QObject>
#include <QString>
#include <functional>

class AudioSettingsPanel;
class TVideoGrabber;
class VideoSettingsPanel;

// The recorder settings of config.ini: the sound choices, the compressors and the frame rate.
// Loaded once, at the first audio-device notification during start-up; saved when the program
// ends. Next to each list index the entry's name is kept, and a name still in the list wins
// over its index. UI thread only.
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
    // Throws ConfigError (a value that is not an integer); what came before it stays applied.
    void startUp();
    // Writes every key (throws ConfigError when config.ini cannot be written).
    void save();
    // The load ran to its end: only then may save() write, or keys the load never reached
    // would be written over with what the panels happen to hold.
    bool loaded() const { return m_complete; }

    // The first config.ini of a new data folder: what a new user expects of a screen recorder
    // (pointer, completion notice, sound from the server's default source at its own level,
    // the recommended compressors, 20 fps). Keys not written read "0" as always.
    static void writeFirstConfig(const IniFile &config, TVideoGrabber &engine);

private:
    void deviceNotification();
    void load();

    TVideoGrabber &m_engine;
    VideoSettingsPanel &m_video;
    AudioSettingsPanel &m_audio;
    Hooks m_hooks;
    bool m_loaded = false;   // the load has run (once a run, even when it stopped early)
    bool m_complete = false; // and reached its end
    // The stored device and input names, kept while their entry is missing, so a device that is
    // unplugged for one run is chosen again when it is back.
    QString m_storedDeviceName;
    QString m_storedInputName;
    QString m_storedSecondName;
};
