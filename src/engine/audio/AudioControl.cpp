#include "AudioControl.h"

#include "AudioFormats.h"
#include "AudioSourceTable.h"
#include "AudioVolume.h"
#include "MixedRecordingAudio.h"
#include "PulseConnection.h"
#include "PulseRecordingAudio.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <mutex>

struct AudioControl::State {
    mutable std::mutex mutex; // guards everything below but the connection
    AudioSourceTable table;
    int wanted = -1;         // the entry chosen by the user (or the server's default at start)
    int wantedSecond = -1;   // the second source's entry
    int balanceWanted = 0;   // kept for a source at volume 0, whose balance the server forgets
    bool refreshing = false; // loop thread only: a source-list request is on its way
    bool refreshAgain = false;
    std::function<void()> notify;
    std::chrono::steady_clock::time_point nextAttempt{};
    // Declared last, destroyed first: its loop thread stops before the rest goes away.
    // Replaced only on the UI thread, never while its loop runs callbacks that could see it.
    std::unique_ptr<PulseConnection> pulse;

    // UI thread: (re)connects to the sound server and takes its sources. Sources known from
    // before keep their indexes; the first time the server's default source becomes current.
    bool connect() {
        pulse.reset(); // a dead connection's loop stops here, before its state is reused
        refreshing = refreshAgain = false;
        {
            std::lock_guard lock(mutex);
            table.update({}); // nothing is present without a connection
        }
        auto fresh = std::make_unique<PulseConnection>("Orvanta Capturo");
        if (!fresh->ready())
            return false;
        std::vector<PulseSource> list = fresh->sources();
        const std::string defaultName = fresh->defaultSourceName();
        bool changed = false;
        {
            std::lock_guard lock(mutex);
            const bool first = table.size() == 0;
            changed = table.update(std::move(list));
            if (first) {
                wanted = table.indexOf(defaultName);
                if (wanted < 0 && table.size() > 0)
                    wanted = 0;
            }
        }
        PulseConnection *c = fresh.get();
        fresh->onSourcesChanged([this, c] { refresh(c); });
        // A sound server that goes away takes its sources with it.
        fresh->onStateChange([this](pa_context_state_t st) {
            if (PA_CONTEXT_IS_GOOD(st))
                return;
            {
                std::lock_guard lock(mutex);
                table.update({});
            }
            if (notify)
                notify();
        });
        pulse = std::move(fresh);
        return changed;
    }
    // UI thread: a server that went away (restarted, say) is looked for again, at most every
    // two seconds so that a desktop without one costs nothing.
    void reconnectIfGone() {
        if (pulse && pulse->ready())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now < nextAttempt)
            return;
        nextAttempt = now + std::chrono::seconds(2);
        if (connect() && notify)
            notify();
    }

    // The wanted source, copied, so no lock is held while talking to the server.
    bool current(PulseSource &out, int *index = nullptr) const {
        return chosen(&State::wanted, out, index);
    }
    bool chosen(int State::*which, PulseSource &out, int *index = nullptr) const {
        std::lock_guard lock(mutex);
        const PulseSource *s = table.present(this->*which);
        if (!s)
            return false;
        out = *s;
        if (index)
            *index = this->*which;
        return true;
    }
    // Sets the level of the source at `at` (its balance kept, or the wanted one for a source
    // at level 0, whose balance the server forgets).
    void applyLevel(PulseSource s, int at, int level) {
        const bool wasSilent = AudioVolume::level(s.volume) == 0;
        pa_cvolume v = AudioVolume::withLevel(s.volume, level);
        if (wasSilent) {
            std::lock_guard lock(mutex);
            v = AudioVolume::withBalance(v, s.channelMap, balanceWanted);
        }
        pa_context *c = pulse->context();
        if (pulse->post([&] {
                return pa_context_set_source_volume_by_index(c, s.index, &v, nullptr, nullptr);
            })) {
            s.volume = v;
            remember(at, s);
        }
    }
    // Loop thread. Server events ask for a fresh list, applied when it comes; events that come
    // while a request is out are folded into one more request.
    void refresh(PulseConnection *c) {
        if (refreshing) {
            refreshAgain = true;
            return;
        }
        refreshing = true;
        const bool asked =
            c->requestSourcesAsync([this, c](bool ok, std::vector<PulseSource> list) {
                refreshing = false;
                bool changed = false;
                if (ok) {
                    std::lock_guard lock(mutex);
                    changed = table.update(std::move(list));
                }
                if (changed && notify)
                    notify();
                if (refreshAgain) {
                    refreshAgain = false;
                    refresh(c);
                }
            });
        if (!asked)
            refreshing = false;
    }
    void remember(int index, const PulseSource &s) {
        std::lock_guard lock(mutex);
        table.store(index, s);
    }
};

AudioControl::AudioControl(std::function<void()> selected,
                           std::function<void(const QString &)> lost)
    : m(std::make_unique<State>()), m_selected(std::move(selected)), m_lost(std::move(lost)) {
    m->notify = m_selected;
    m->nextAttempt = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    m->connect();
}

AudioControl::~AudioControl() = default;

QString AudioControl::devices() const {
    m->reconnectIfGone();
    std::lock_guard lock(m->mutex);
    return m->table.labels();
}

int AudioControl::device() const {
    m->reconnectIfGone();
    std::lock_guard lock(m->mutex);
    return m->table.present(m->wanted) ? m->wanted : -1;
}

void AudioControl::setDevice(int index) {
    {
        std::lock_guard lock(m->mutex);
        m->wanted = index >= 0 && index < m->table.size() ? index : -1;
    }
    if (m_selected)
        m_selected();
}

QString AudioControl::inputs() const {
    PulseSource s;
    if (!m->current(s))
        return {};
    // A source without ports (a monitor, a virtual source) is its own single input.
    if (s.ports.empty())
        return QString::fromStdString(s.description).simplified();
    QStringList lines;
    for (const PulseSource::Port &p : s.ports)
        lines << QString::fromStdString(p.description).simplified();
    return lines.join(QLatin1Char('\n'));
}

int AudioControl::input() const {
    PulseSource s;
    if (!m->current(s))
        return -1;
    return std::max(0, s.activePort);
}

void AudioControl::setInput(int index) {
    PulseSource s;
    int at = -1;
    if (!m->current(s, &at) || index < 0 || index >= int(s.ports.size()) || index == s.activePort)
        return;
    pa_context *c = m->pulse->context();
    const std::string port = s.ports[size_t(index)].name;
    if (m->pulse->post([&] {
            return pa_context_set_source_port_by_index(c, s.index, port.c_str(), nullptr, nullptr);
        })) {
        s.activePort = index;
        m->remember(at, s);
    }
}

QString AudioControl::formats() const {
    return AudioFormats::names();
}
int AudioControl::format() const {
    return m_format;
}
void AudioControl::setFormat(int index) {
    m_format = index >= 0 && index < AudioFormats::count() ? index : -1;
}

int AudioControl::level() const {
    PulseSource s;
    return m->current(s) ? AudioVolume::level(s.volume) : 0;
}

void AudioControl::setLevel(int level) {
    PulseSource s;
    int at = -1;
    if (m->current(s, &at))
        m->applyLevel(s, at, level);
}

int AudioControl::secondDevice() const {
    m->reconnectIfGone();
    std::lock_guard lock(m->mutex);
    return m->table.present(m->wantedSecond) ? m->wantedSecond : -1;
}

void AudioControl::setSecondDevice(int index) {
    std::lock_guard lock(m->mutex);
    m->wantedSecond = index >= 0 && index < m->table.size() ? index : -1;
}

int AudioControl::secondLevel() const {
    PulseSource s;
    return m->chosen(&State::wantedSecond, s) ? AudioVolume::level(s.volume) : 0;
}

void AudioControl::setSecondLevel(int level) {
    PulseSource s;
    int at = -1;
    if (m->chosen(&State::wantedSecond, s, &at))
        m->applyLevel(s, at, level);
}

int AudioControl::balance() const {
    PulseSource s;
    if (!m->current(s))
        return 0;
    if (AudioVolume::level(s.volume) == 0) {
        std::lock_guard lock(m->mutex);
        return m->balanceWanted;
    }
    return AudioVolume::balance(s.volume, s.channelMap);
}

void AudioControl::setBalance(int balance) {
    balance = std::clamp(balance, -32768, 32767);
    PulseSource s;
    int at = -1;
    {
        std::lock_guard lock(m->mutex);
        m->balanceWanted = balance;
    }
    if (!m->current(s, &at) || AudioVolume::level(s.volume) == 0)
        return;
    pa_cvolume v = AudioVolume::withBalance(s.volume, s.channelMap, balance);
    if (pa_cvolume_equal(&v, &s.volume))
        return;
    pa_context *c = m->pulse->context();
    if (m->pulse->post([&] {
            return pa_context_set_source_volume_by_index(c, s.index, &v, nullptr, nullptr);
        })) {
        s.volume = v;
        m->remember(at, s);
    }
}

std::unique_ptr<RecordingAudio> AudioControl::createRecordingAudio() {
    if (!m_recording)
        return nullptr;
    m->reconnectIfGone();
    PulseSource s;
    std::string source;
    QString label;
    if (m->current(s)) {
        source = s.name;
        label = QString::fromStdString(s.description);
    } else {
        // A chosen source that is gone now (its server restarted, a device unplugged) is
        // recorded once it is back; without any server seen yet, the server's default source
        // is, as it would have been chosen (the recording opens it when a server appears).
        std::lock_guard lock(m->mutex);
        if (const PulseSource *gone = m->table.known(m->wanted)) {
            source = gone->name;
            label = m->table.labels().split(QLatin1Char('\n')).value(m->wanted);
        }
    }
    auto first =
        std::make_unique<PulseRecordingAudio>(source, label, AudioFormats::at(m_format), m_lost);
    if (!m_secondRecording)
        return first;
    int firstAt = -1, secondAt = -1;
    PulseSource second;
    QString secondLabel;
    {
        std::lock_guard lock(m->mutex);
        firstAt = m->table.present(m->wanted) ? m->wanted : -1;
        secondAt = m->wantedSecond;
        // gone or not: a gone one fails to open (or is recorded once it is back)
        if (const PulseSource *p = m->table.known(secondAt))
            second = *p;
        secondLabel = m->table.labels().split(QLatin1Char('\n')).value(secondAt);
    }
    if (secondAt < 0 || secondAt == firstAt)
        return first; // nothing more to record, or the same device: once is enough
    // A second device that is gone is opened all the same: its failure leaves the first alone
    // (and says so), as a device that vanishes at Record would.
    auto other = std::make_unique<PulseRecordingAudio>(second.name, secondLabel,
                                                       AudioFormats::at(m_format), nullptr);
    return std::make_unique<MixedRecordingAudio>(std::move(first), std::move(other), secondLabel);
}
