#pragma once

#include "IniFile.h"

#include <functional>
#include <optional>

// What closing the main window does: ask (the Close dialog), then either hide it in the tray
// or end the program after settling a running recording and an armed schedule.
// The windows and message boxes are behind the hooks, so the rules stay testable.
// UI thread only.
class CloseFlow {
public:
    struct CloseAnswer {
        bool minimizeToTray = false;
        bool dontShowAgain = false;
    };
    struct Hooks {
        // The Close dialog; nullopt when it was cancelled.
        std::function<std::optional<CloseAnswer>(bool minimizeToTray)> askClose;
        std::function<bool()> isRecording;
        // "Recording video now.\n\nDo you want to Stop it?" answered with OK.
        std::function<bool()> confirmStopRecording;
        std::function<void()> stopRecording;
        std::function<bool()> scheduleShown;
        // "Schedule is running.\n\nDo you want to stop it and Exit now?" answered with OK.
        std::function<bool()> confirmStopSchedule;
        std::function<void()> saveRecorderSettings;
        std::function<void()> stopScheduleTimer;
    };
    enum class Outcome { Cancel, HideInTray, EndProgram };

    bool minitoTray = false;
    bool notCloseAsk = false;
    bool exiting = false;

    // Loads MinitoTray and NotCloseAsk (throws ConfigError on a non-integer value).
    void load(const IniFile &config);
    // Exit: end on the next close without asking; nothing is written.
    void exit() {
        notCloseAsk = true;
        minitoTray = false;
        exiting = true;
    }
    // The close event. Writes NotCloseAsk and MinitoTray after an OK of the Close dialog
    // (throws ConfigError when config.ini cannot be written).
    Outcome onClose(const IniFile &config, const Hooks &hooks);
};
