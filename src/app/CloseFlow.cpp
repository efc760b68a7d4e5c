/*
 * Settles a close request by way of the hooks: the remembered or freshly asked choice comes first,
 * then the tray, then a running recording, then an armed schedule. Settings are saved and the
 * timer stopped only once nothing can cancel any more.
 */
#include "CloseFlow.h"

#include "ConfigKeys.h"

void CloseFlow::load(const IniFile &config) {
    minitoTray = config.readBool(ConfigKeys::MinitoTray.section, ConfigKeys::MinitoTray.key);
    notCloseAsk = config.readBool(ConfigKeys::NotCloseAsk.section, ConfigKeys::NotCloseAsk.key);
}

CloseFlow::Outcome CloseFlow::onClose(const IniFile &config, const Hooks &hooks) {
    if (!notCloseAsk) {
        const auto answer = hooks.askClose(minitoTray);
        if (!answer)
            return Outcome::Cancel;
        minitoTray = answer->minimizeToTray;
        notCloseAsk = answer->dontShowAgain;
        config.writeBool(ConfigKeys::NotCloseAsk.section, ConfigKeys::NotCloseAsk.key, notCloseAsk);
        config.writeBool(ConfigKeys::MinitoTray.section, ConfigKeys::MinitoTray.key, minitoTray);
    }
    // After exit(), `exiting` rules out the tray even if minitoTray is true again, for example
    // through a later load().
    if (!exiting && minitoTray)
        return Outcome::HideInTray;

    if (hooks.isRecording()) {
        if (!hooks.confirmStopRecording())
            return Outcome::Cancel;
        hooks.stopRecording();
    }
    if (hooks.scheduleShown && hooks.scheduleShown() && !hooks.confirmStopSchedule())
        return Outcome::Cancel;
    hooks.saveRecorderSettings();
    if (hooks.stopScheduleTimer)
        hooks.stopScheduleTimer();
    return Outcome::EndProgram;
}
