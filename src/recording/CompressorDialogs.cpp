/*
 * Lets the user edit the settings of the engine's current video or audio compressor, and restores
 * kept settings at load. An accepted dialog goes to the engine first and then, through keep(), to
 * an ini section named after the encoder. loadCompressorSettings() reads the same sections for the
 * available encoders, limits the numbers and hands the result to the engine. The key names written
 * and read must stay identical, or kept values are no longer found.
 */
#include "CompressorDialogs.h"

#include "CompressorSettingsDialog.h"
#include "CompressorTable.h"
#include "ConfigError.h"
#include "IniFile.h"
#include "TVideoGrabber.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// A missing and a malformed number both give no value, so the caller leaves that setting as it
// was; the malformed one is also reported on stderr.
std::optional<int> readNumber(const IniFile &file, const std::string &section, const char *key) {
    const std::string text = file.readString(section, key, "");
    if (text.empty())
        return std::nullopt;
    try {
        return parseDecimalInteger(text);
    } catch (const ConfigError &error) {
        std::fprintf(stderr, "orvanta-capturo: %s [%s] %s: %s (ignored)\n", qPrintable(file.path()),
                     section.c_str(), key, qPrintable(error.message()));
        return std::nullopt;
    }
}

// Writes the full set each time. loadCompressorSettings() relies on that when it takes Quality or
// BitrateKbps as the sign that a section was kept.
void write(const IniFile &file, const std::string &section, const VideoEncoderSettings &s) {
    file.writeBool(section, "UseBitrate", s.useBitrate);
    file.writeInteger(section, "Quality", s.quality);
    file.writeInteger(section, "BitrateKbps", s.bitrateKbps);
    file.writeInteger(section, "KeyFrameSeconds", s.keyFrameSeconds);
    file.writeString(section, "Preset", s.preset.toStdString());
    file.writeInteger(section, "Threads", s.threads);
}

// keep() picks between the two overloads by the type of the settings.
void write(const IniFile &file, const std::string &section, const AudioEncoderSettings &s) {
    file.writeInteger(section, "BitrateKbps", s.bitrateKbps);
}

// Keeps an accepted change; a file that cannot be written costs only the keeping.
template <class Settings>
void keep(const QString &settingsFile, const QString &encoder, const Settings &s) {
    if (settingsFile.isEmpty())
        return;
    // The engine already has the new settings at this point, so a failure here is only reported
    // and they stay in force for this run.
    try {
        write(IniFile(settingsFile), encoder.toStdString(), s);
    } catch (const ConfigError &error) {
        std::fprintf(stderr, "orvanta-capturo: compressor settings not kept: %s\n",
                     qPrintable(error.message()));
    }
}

} // namespace

bool showCompressorDialog(TVideoGrabber &engine, TDialog dialog, QWidget *parent,
                          const QString &settingsFile) {
    const QStringList names = engine.GetVideoCompressors().split(QLatin1Char('\n'));
    if (dialog == dlg_VideoCompressor) {
        const int index = engine.GetVideoCompressor();
        // The encoder's name, not its list index, identifies the settings, so kept values still
        // match when the list of compressors changes.
        const QString encoder = engine.videoCompressorEncoder(index);
        // False means there was no encoder to configure and no dialog appeared. A cancelled dialog
        // still returns true.
        if (encoder.isEmpty())
            return false;
        CompressorSettingsDialog dlg(names.value(index), encoder,
                                     engine.videoEncoderSettings(encoder), parent);
        if (dlg.exec() == QDialog::Accepted) {
            engine.setVideoEncoderSettings(encoder, dlg.videoSettings());
            keep(settingsFile, encoder, dlg.videoSettings());
        }
        return true;
    }
    // Any dialog value other than the video one is handled as audio.
    const int index = engine.GetAudioCompressor();
    const QString encoder = engine.audioCompressorEncoder(index);
    if (encoder.isEmpty())
        return false;
    // value(index) gives an empty title for an index outside the list, where operator[] would be
    // undefined.
    CompressorSettingsDialog dlg(engine.GetAudioCompressors().split(QLatin1Char('\n')).value(index),
                                 encoder, engine.audioEncoderSettings(encoder), parent);
    if (dlg.exec() == QDialog::Accepted) {
        engine.setAudioEncoderSettings(encoder, dlg.audioSettings());
        keep(settingsFile, encoder, dlg.audioSettings());
    }
    return true;
}

void loadCompressorSettings(TVideoGrabber &engine, const QString &settingsFile) {
    const IniFile file(settingsFile);
    for (const CompressorEntry &e : availableVideoCompressors()) {
        const QString encoder = QString::fromLatin1(e.encoder);
        const std::string section = e.encoder;
        if (file.readString(section, "Quality", "").empty() &&
            file.readString(section, "BitrateKbps", "").empty())
            continue; // never set: the encoder's defaults stay
        // Starts from the engine's present settings, so each key that is missing or unreadable
        // keeps its value.
        VideoEncoderSettings s = engine.videoEncoderSettings(encoder);
        if (auto v = readNumber(file, section, "UseBitrate"))
            s.useBitrate = *v != 0;
        int qmin = 0, qmax = 0;
        // The range call fills qmin and qmax and so must come before the clamp; if it gives no
        // range, the stored quality is ignored. With a range of 1 to 31, a stored 40 would become
        // 31.
        if (auto v = readNumber(file, section, "Quality");
            v && videoQualityRange(encoder, qmin, qmax))
            s.quality = std::clamp(*v, qmin, qmax);
        // A stored 50 becomes 100 and 250000 becomes 100000.
        if (auto v = readNumber(file, section, "BitrateKbps"))
            s.bitrateKbps = std::clamp(*v, 100, 100000);
        if (auto v = readNumber(file, section, "KeyFrameSeconds"))
            s.keyFrameSeconds = std::clamp(*v, 1, 60);
        if (auto v = readNumber(file, section, "Threads"))
            s.threads = std::clamp(*v, 0, 16);
        const QString preset = QString::fromStdString(file.readString(section, "Preset", ""));
        // Text cannot be clamped, so a preset that is not in the dialog's list, an absent one
        // included, leaves the current preset.
        if (CompressorSettingsDialog::presets().contains(preset))
            s.preset = preset;
        engine.setVideoEncoderSettings(encoder, s);
    }
    for (const CompressorEntry &e : availableAudioCompressors()) {
        const QString encoder = QString::fromLatin1(e.encoder);
        // The bitrate is the only audio setting kept, so its presence alone decides whether the
        // engine is updated; a stored 16 is raised to 32.
        if (auto v = readNumber(file, e.encoder, "BitrateKbps")) {
            AudioEncoderSettings s = engine.audioEncoderSettings(encoder);
            s.bitrateKbps = std::clamp(*v, 32, 640);
            engine.setAudioEncoderSettings(encoder, s);
        }
    }
}
