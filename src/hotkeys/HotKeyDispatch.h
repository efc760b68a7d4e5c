#pragma once

#include "HotKeyTable.h"

#include <cstdint>
#include <functional>

class QAction;
class TCountDownForm;

// What the hot-key actions act on: the main window's hidden commands, the snapshot (taken
// whether or not its command is enabled) and the countdown while one exists.
struct HotKeyTargets {
    QAction *record = nullptr;
    QAction *pause = nullptr;
    QAction *stop = nullptr;
    std::function<void()> takeSnapshot;
    std::function<TCountDownForm *()> countdown;
};

// 0 Record, 1 Pause / Resume, 2 Stop (during a showing countdown: cancels it), 3 Snapshot,
// 4 nothing. A command that is disabled refuses. UI thread only.
void RunHotKeyAction(int slot, const HotKeyTargets &targets);

// The slots below this run an action; the keys of the others (Auto Pan and any beyond) are
// not taken from other programs.
constexpr int ActingSlotCount = 4;
