#include "HotKeyDispatch.h"

#include "TCountDownForm.h"

#include <QAction>

int matchHotKeySlot(const HotKeyTable &table, uint32_t code, int modifierSet) {
    for (int i = 0; i < table.usedSlots(); ++i)
        if (table.modifierSets[size_t(i)] == modifierSet && table.keyCodes[size_t(i)] == code)
            return i;
    return -1;
}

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
    default:
        break;
    }
}
