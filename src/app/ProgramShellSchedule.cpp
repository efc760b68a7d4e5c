// The schedule joined to the program: its dialog from the toolbar and the "Options" menu, and
// its start and stop performed on the main window's hidden Record and Stop commands.
#include "ProgramShell.h"

#include "RecordingController.h"
#include "ScheduleTimer.h"
#include "TForm1.h"
#include "TVideoForm.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

void ProgramShell::wireSchedule() {
    const TForm1::Commands &c = m_form.commands();
    ScheduleTimer &schedule = m_form.schedule();
    for (QAction *open : {c.schedule, c.scheduleOptions})
        connect(open, &QAction::triggered, &schedule, &ScheduleTimer::ShowDialog);

    ScheduleRules::Commands commands;
    // While one of our windows waits for an answer the start waits too, until it is closed:
    // the window would be recorded, and the user is in the middle of something.
    commands.recordAllowed = [record = c.record] {
        return record->isEnabled() && QApplication::activeModalWidget() == nullptr;
    };
    commands.record = [this] { scheduledRecord(); };
    commands.stopAllowed = [stop = c.stop] { return stop->isEnabled(); };
    commands.stop = [stop = c.stop] { stop->trigger(); };
    // The scheduled stop is owed to the Record from the moment it is queued until the
    // recording runs (then Stop is allowed) or the start came to nothing.
    commands.recordUnderWay = [this] {
        return m_scheduledRecordQueued || m_controller->isStarting() ||
               m_controller->isRecordingInProgress();
    };
    schedule.setCommands(std::move(commands));
}

void ProgramShell::scheduledRecord() {
    QAction *record = m_form.commands().record;
    if (m_tools->inRecorderMode()) {
        record->trigger();
        return;
    }
    // Outside recorder mode the Record Tools window is not up: enter recorder mode first, as
    // the user would, so the recorded area is the one the window shows, the main window
    // leaves the screen and the tray offers Pause and Stop. Recorder mode waits in its own
    // loop, where the Record that follows is performed.
    m_scheduledRecordQueued = true;
    QTimer::singleShot(0, this, &ProgramShell::runRecorderMode);
    QTimer::singleShot(0, record, [this, record] {
        m_scheduledRecordQueued = false;
        if (record->isEnabled())
            record->trigger();
    });
}
