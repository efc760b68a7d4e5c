#pragma once

#include "RecordingAudio.h"

#include <QString>
#include <functional>
#include <memory>

// The sound side of the engine: the sound server's capture sources, their ports, formats,
// level and balance, and the sound track of a recording.
// Thread contract: UI thread, except what RecordingAudio documents.
class AudioControl {
public:
    // `selected` is called on the UI thread after a device became current or the list changed.
    explicit AudioControl(std::function<void()> selected);
    ~AudioControl();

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

    // The sound of the next recording, or null when sound is off or no device can be opened.
    std::unique_ptr<RecordingAudio> createRecordingAudio();

private:
    std::function<void()> m_selected;
    bool m_recording = false;
};
