/*
 * Hands each sound call straight to the object in m_audio and keeps no state, check or lock here,
 * so m_audio must be set before the first call, and an index or level arrives there exactly as the
 * caller gave it.
 */
#include "TVideoGrabber.h"
#include "audio/AudioControl.h"

// The sound operations of the engine forward to its AudioControl.

QString TVideoGrabber::GetAudioDevices() const {
    return m_audio->devices();
}
int TVideoGrabber::GetAudioDevice() const {
    return m_audio->device();
}
void TVideoGrabber::SetAudioDevice(int index) {
    // Inputs, level and balance belong to the chosen device, so callers read them again once
    // OnAudioDeviceSelected arrives.
    m_audio->setDevice(index);
}
QString TVideoGrabber::GetAudioInputs() const {
    return m_audio->inputs();
}
int TVideoGrabber::GetAudioInput() const {
    return m_audio->input();
}
void TVideoGrabber::SetAudioInput(int index) {
    m_audio->setInput(index);
}
QString TVideoGrabber::GetAudioFormats() const {
    return m_audio->formats();
}
int TVideoGrabber::GetAudioFormat() const {
    return m_audio->format();
}
void TVideoGrabber::SetAudioFormat(int index) {
    m_audio->setFormat(index);
}
int TVideoGrabber::GetAudioInputLevel() const {
    return m_audio->level();
}
void TVideoGrabber::SetAudioInputLevel(int level) {
    m_audio->setLevel(level);
}
int TVideoGrabber::GetAudioInputBalance() const {
    return m_audio->balance();
}
void TVideoGrabber::SetAudioInputBalance(int balance) {
    // Signed, unlike the level: -32768..32767, passed on without clamping.
    m_audio->setBalance(balance);
}
void TVideoGrabber::SetAudioRecording(bool on) {
    m_audio->setRecording(on);
}
bool TVideoGrabber::GetAudioRecording() const {
    return m_audio->recording();
}
int TVideoGrabber::GetSecondAudioDevice() const {
    return m_audio->secondDevice();
}
void TVideoGrabber::SetSecondAudioDevice(int index) {
    // An index of -1, meaning no second source, goes through unchanged; choosing a device here
    // does not switch its recording on, which takes SetSecondAudioRecording.
    m_audio->setSecondDevice(index);
}
int TVideoGrabber::GetSecondAudioInputLevel() const {
    return m_audio->secondLevel();
}
void TVideoGrabber::SetSecondAudioInputLevel(int level) {
    m_audio->setSecondLevel(level);
}
void TVideoGrabber::SetSecondAudioRecording(bool on) {
    m_audio->setSecondRecording(on);
}
bool TVideoGrabber::GetSecondAudioRecording() const {
    return m_audio->secondRecording();
}
