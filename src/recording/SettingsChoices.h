#pragma once

#include <QString>
#include <QStringList>

// How stored settings pick entries of the lists the engine offers (compressors, sound devices,
// inputs). Lists are stored by index; the entry's name is stored beside it, because an index
// names another entry as soon as codecs or devices come and go.

// The first item equal to `text` without regard to letter case, or -1.
int findListItem(const QStringList &items, const QString &text);
// The stored choice: a stored name found in the list wins; else the stored index when it is
// in the list; else -1 (no selection).
int chooseListEntry(const QStringList &items, int storedIndex, const QString &storedName);
// Compressors: as chooseListEntry, except that a stored index of exactly -1 (the last save had
// no selection) picks the recommended entry, or entry 0 when it is missing.
int chooseVideoCompressor(const QStringList &items, int storedIndex, const QString &storedName);
int chooseAudioCompressor(const QStringList &items, int storedIndex, const QString &storedName);
// Frames per second held to the track bar's limits.
int limitFrameRate(int fps, int minimum, int maximum);
// "Record <format> with <video>, <audio>".
QString videoSettingsSummary(const QString &format, const QString &video, const QString &audio);
// "Record from <device>, <input>".
QString audioSettingsSummary(const QString &device, const QString &input);
// A list of one name a line, as the engine gives it ("" -> no items).
QStringList splitLines(const QString &text);
