#pragma once

#include <array>
#include <string_view>

// Every key of config.ini, known in one place: later features add their keys here rather
// than scattering section and key literals through the code.
struct ConfigKey {
    std::string_view section;
    std::string_view key;
    std::string_view meaning;
};

namespace ConfigKeys {

inline constexpr ConfigKey VideoDir{"Other", "VideoDir", "the save folder, ending in '/'"};
inline constexpr ConfigKey OutputFormat{
    "Other", "OutputFormat", "index in the Output Format list: 0 AVI, 1 WMV, 2 MP4, 3 MKV"};
inline constexpr ConfigKey CaptureCursor{"Other", "CaptureCursor",
                                         "draw the pointer into recordings (0/1)"};
inline constexpr ConfigKey FPS{"Other", "FPS", "frames per second, 10..30"};
inline constexpr ConfigKey PlaySound{"Other", "PlaySound", "camera sound after a snapshot (0/1)"};
inline constexpr ConfigKey MinitoTray{"Other", "MinitoTray",
                                      "closing the main window hides it in the tray (0/1)"};
inline constexpr ConfigKey MinimizePlaying{"Other", "MinimizePlaying",
                                           "'Minimize to the tray when playing file' box (0/1)"};
inline constexpr ConfigKey CheckUpdateOnStart{"Other", "CheckUpdateOnStart",
                                              "'Check new update at startup' box (0/1)"};
inline constexpr ConfigKey ShowSaveMessage{"Other", "ShowSaveMessage",
                                           "completion notice after a recording (0/1)"};
inline constexpr ConfigKey NotCloseAsk{"Other", "NotCloseAsk",
                                       "close without the Close dialog (0/1)"};
inline constexpr ConfigKey AudioCapture{"audio", "capture", "record sound (0/1)"};
inline constexpr ConfigKey AudioDevice{"audio", "device", "index in the audio device list"};
inline constexpr ConfigKey AudioInput{"audio", "input", "index in the audio input list"};
inline constexpr ConfigKey AudioFormat{"audio", "format", "index in the audio format list"};
inline constexpr ConfigKey AudioBalance{"audio", "balance", "input balance, -32768..32767"};
inline constexpr ConfigKey AudioVolume{"audio", "volume",
                                       "level slider position, 0..65535 (inverted level)"};
inline constexpr ConfigKey VideoCompressor{"compression", "video",
                                           "index in the video compressor list, -1 = none"};
inline constexpr ConfigKey AudioCompressor{"compression", "audio",
                                           "index in the audio compressor list, -1 = none"};
// The names of the chosen entries, beside their indexes: a name still in the list wins over
// the index, which names another entry once devices or codecs come and go.
inline constexpr ConfigKey AudioDeviceName{"audio", "deviceName",
                                           "name of the chosen audio device"};
inline constexpr ConfigKey AudioInputName{"audio", "inputName", "name of the chosen audio input"};
inline constexpr ConfigKey VideoCompressorName{"compression", "videoName",
                                               "name of the chosen video compressor"};
inline constexpr ConfigKey AudioCompressorName{"compression", "audioName",
                                               "name of the chosen audio compressor"};
// A second sound source mixed into the same track ("Also record from:"); missing keys read 0:
// off, as before there was one.
inline constexpr ConfigKey AudioSecond{"audio", "second", "record a second device too (0/1)"};
inline constexpr ConfigKey AudioSecondDevice{"audio", "secondDevice",
                                             "index of the second device in the device list"};
inline constexpr ConfigKey AudioSecondDeviceName{"audio", "secondDeviceName",
                                                 "name of the second device"};
inline constexpr ConfigKey AudioSecondVolume{
    "audio", "secondVolume", "second device's level, 0..65535 (inverted level, as volume)"};

inline constexpr std::array All{VideoDir,           CaptureCursor,       FPS,
                                PlaySound,          MinitoTray,          MinimizePlaying,
                                CheckUpdateOnStart, ShowSaveMessage,     NotCloseAsk,
                                AudioCapture,       AudioDevice,         AudioInput,
                                AudioFormat,        AudioBalance,        AudioVolume,
                                VideoCompressor,    AudioCompressor,     AudioDeviceName,
                                AudioInputName,     VideoCompressorName, AudioCompressorName,
                                AudioSecond,        AudioSecondDevice,   AudioSecondDeviceName,
                                AudioSecondVolume,  OutputFormat};

} // namespace ConfigKeys

// Keys of Mark.ini that the main window reads (the watermark settings own the rest).
namespace MarkKeys {
inline constexpr ConfigKey WaterMark{"Other", "WaterMark", "watermark on (non-zero) or off"};
} // namespace MarkKeys

// The settings files of the data folder.
namespace SettingsFiles {
inline constexpr std::string_view Config = "config.ini";
inline constexpr std::string_view HotKey = "HotKey.ini";
inline constexpr std::string_view Mark = "Mark.ini";
inline constexpr std::string_view WatermarkImage = "imagetmp.png";
inline constexpr std::string_view VersionPage = "versiontmp.txt";
// What the user set in the compressors' own settings dialogs, a section per encoder.
inline constexpr std::string_view Compressors = "Compressors.ini";
} // namespace SettingsFiles
