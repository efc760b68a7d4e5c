#pragma once

#include "RemoteCommand.h"
#include "SingleInstance.h"
#include "TForm1.h"

#include <QObject>

class RecordingController;
class TVideoForm;

// Performs the commands other processes send (`orvanta-capturo --toggle` from a desktop
// shortcut) with the main window's own command actions, as a click on their buttons would,
// and answers each once its outcome is known: Record after the countdown, when the file is
// being written or the start has failed. UI thread only.
class RemoteControl : public QObject {
    Q_OBJECT
public:
    RemoteControl(TForm1 &form, RecordingController &controller, TVideoForm &tools,
                  QObject *parent = nullptr);

    // Queued: Record's countdown runs an event loop of its own, which must not run inside the
    // socket's signal.
    void perform(const QString &name, const SingleInstance::Reply &reply);

private:
    void run(RemoteCommand command, const SingleInstance::Reply &reply);
    RecorderView view() const;

    TForm1 &m_form;
    RecordingController &m_controller;
    TVideoForm &m_tools;
};
