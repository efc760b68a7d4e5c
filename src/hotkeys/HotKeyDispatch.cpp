/*
 * Maps a hot-key slot to its command, where Stop serves the countdown first.
 */
#include "HotKeyDispatch.h"

#include "TCountDownForm.h"

#include <QAction>

namespace {
void clickIfEnabled(QAction *command) {
    if (command && command->isEnabled())
        command->trigger();
}
} // namespace

void RunHotKeyAction(int slot, const HotKeyTargets &targets) {
    switch (slot) {
    case SlotRecord:
        clickIfEnabled(targets.record);
        break;
    case SlotPause:
        clickIfEnabled(targets.pause);
        break;
    case SlotStop:
        // While a countdown object exists, Stop never reaches the stop command, even if the
        // countdown is hidden and nothing is cancelled.
        if (TCountDownForm *countdown = targets.countdown ? targets.countdown() : nullptr) {
            if (countdown->isVisible())
                countdown->Cancel();
            break;
        }
        clickIfEnabled(targets.stop);
        break;
    case SlotSnapshot:
        if (targets.takeSnapshot)
            targets.takeSnapshot();
        break;
    // Slots without an action are ignored.
    default:
        break;
    }
}
