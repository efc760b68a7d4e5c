#pragma once

#include "RecordingAudio.h"

#include <QString>
#include <functional>
#include <memory>

// The sound side of the engine: the sound server's capture sources, their ports, formats,
// level and balance, and the sound track of a recording.
//
// Devices keep their index for the whole run (see AudioSourceTable): a source that vanishes
// stays listed, and while it is gone device() reads -1 and it has no inputs; when it comes back
// it is current again. Without a sound server every list is empty and every index -1.
//
// Thread contract: every operation on the UI thread. `selected` and `lost` may be called from
// the sound server's thread, so the owner must queue what they do onto the UI thread (a queued
// signal). Level, balance and port changes are sent without waiting for the server's answer,
// so a slow server never holds up the UI thread; the new value is kept at once, so a read
// right after a write sees it.
class AudioControl {
public:
    // `selected`: a device became current (setDevice), or the current device vanished or came
    // back, or devices appeared or vanished. `lost`: the source of a running recording vanished
    // (in addition to the recording's own `lost`), for owners that do not wire that one up.
    explicit AudioControl(std::function<void()> selected,
                          std::function<void(const QString &)> lost = {});
    ~AudioControl();
    AudioControl(const AudioControl &) = delete;
    AudioControl &operator=(const AudioControl &) = delete;

    QString devices() const;
    int device() const;
    void setDevice(int index);
    QString inputs() const;
    int input() const;
    void setInput(int index);
    QString formats() const;
    int format() const;
    void setFormat(int index);
    int level() const;
    void setLevel(int level);
    int balance() const;
    void setBalance(int balance);
    void setRecording(bool on) { m_recording = on; }
    bool recording() const { return m_recording; }

    // A second source recorded with the first and mixed into the same track: any entry of the
    // device list, with its own level. The second device does not change the current device
    // (inputs, balance). -1 while none is chosen or the chosen one is gone.
    int secondDevice() const;
    void setSecondDevice(int index);
    int secondLevel() const;
    void setSecondLevel(int level);
    void setSecondRecording(bool on) { m_secondRecording = on; }
    bool secondRecording() const { return m_secondRecording; }

    // The sound of the next recording, or null when sound is off. When the chosen device is gone
    // or there is no sound server, the recording reports `lost` at its start and its track is
    // silence, so a recording asked to carry sound always does. With the second source on (and
    // another device than the first) both are recorded and mixed; a second device that is gone
    // leaves the first alone.
    std::unique_ptr<RecordingAudio> createRecordingAudio();

private:
    struct State;
    std::unique_ptr<State> m;
    std::function<void()> m_selected;
    std::function<void(const QString &)> m_lost;
    bool m_recording = false;
    bool m_secondRecording = false;
    int m_format = 0;
};
