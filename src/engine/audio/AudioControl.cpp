#include "AudioControl.h"

// Placeholder until the sound server is wired in: no devices, no sound track.
AudioControl::AudioControl(std::function<void()> selected) : m_selected(std::move(selected)) {}
AudioControl::~AudioControl() = default;
QString AudioControl::devices() const { return {}; }
int AudioControl::device() const { return -1; }
void AudioControl::setDevice(int) {
    if (m_selected)
        m_selected();
}
QString AudioControl::inputs() const { return {}; }
int AudioControl::input() const { return -1; }
void AudioControl::setInput(int) {}
QString AudioControl::formats() const { return {}; }
int AudioControl::format() const { return -1; }
void AudioControl::setFormat(int) {}
int AudioControl::level() const { return 0; }
void AudioControl::setLevel(int) {}
int AudioControl::balance() const { return 0; }
void AudioControl::setBalance(int) {}
std::unique_ptr<RecordingAudio> AudioControl::createRecordingAudio() { return nullptr; }
