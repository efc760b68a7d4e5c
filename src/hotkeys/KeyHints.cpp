/*
 * Turns the slots' key texts into tool tips and stop-bar labels, handing each to a callback so
 * that no widget is known here.
 */
#include "KeyHints.h"

#include "KeyNames.h"

namespace {
void put(const std::function<void(const QString &)> &target, const QString &text) {
    // Calling an empty std::function would throw, so a target left unset is skipped.
    if (target)
        target(text);
}
} // namespace

void ApplyKeyHints(const HotKeyTable &table, const KeyHintTargets &targets) {
    for (int n = 0; n < table.usedSlots(); ++n) {
        const QString t = KeyText(table, n);
        switch (n) {
        case SlotRecord:
            put(targets.recordToolTip, QStringLiteral("Start Record - Press <%1>").arg(t));
            break;
        case SlotPause:
            put(targets.pauseToolTip, QStringLiteral("Pause Record - Press %1").arg(t));
            put(targets.stopBarPauseKey, t);
            break;
        case SlotStop:
            put(targets.stopToolTip, QStringLiteral("Press <%1> to stop record").arg(t));
            put(targets.stopBarStopKey, t);
            break;
        case SlotSnapshot:
            put(targets.imageToolTip, QStringLiteral("Capture Image - Press <%1>").arg(t));
            break;
        // Auto Pan and the slots from 5 up have no place where a hint is shown.
        default:
            break;
        }
    }
}
