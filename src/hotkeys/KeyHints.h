#pragma once

#include "HotKeyTable.h"

#include <QString>
#include <functional>

// Where the key texts show (each may be left empty).
struct KeyHintTargets {
    std::function<void(const QString &)> recordToolTip;   // Record Tools window "Record"
    std::function<void(const QString &)> pauseToolTip;    // main window's Pause command
    std::function<void(const QString &)> stopBarPauseKey; // stop bar: "Pause <t>"
    std::function<void(const QString &)> stopToolTip;     // Stop command, countdown hint
    std::function<void(const QString &)> stopBarStopKey;  // stop bar: "Stop Record <t>"
    std::function<void(const QString &)> imageToolTip;    // Record Tools window "Image"
};

// Tells the user which key does what: for each slot below Count, its key text t goes into
// "Start Record - Press <t>", "Pause Record - Press t", "Press <t> to stop record",
// "Capture Image - Press <t>" and the stop bar's two key texts. Targets of slots at or
// above Count keep their texts. UI thread only.
void ApplyKeyHints(const HotKeyTable &table, const KeyHintTargets &targets);
