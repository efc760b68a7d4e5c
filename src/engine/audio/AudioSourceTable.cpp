/*
 * Matches each new server list to the known sources by name and never removes an entry, which is
 * why an index keeps its meaning. update() first refreshes or flags the old entries, then sorts,
 * labels and appends the new ones. present() and known() return pointers into the entry vector, so
 * a caller must copy the source or be done with it before the next update().
 */
#include "AudioSourceTable.h"

#include <QStringList>
#include <algorithm>

bool AudioSourceTable::update(std::vector<PulseSource> list) {
    bool changed = false;
    std::vector<bool> seen(m_entries.size(), false);
    std::vector<PulseSource> fresh;
    for (PulseSource &s : list) {
        const int at = indexOf(s.name);
        if (at < 0) {
            fresh.push_back(std::move(s));
            continue;
        }
        Entry &e = m_entries[size_t(at)];
        // Only a return from absence counts as a change here; new volume or port data for a
        // present source is taken over silently.
        changed = changed || !e.present;
        e.present = true;
        e.source = std::move(s);
        seen[size_t(at)] = true;
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        if (!seen[i] && m_entries[i].present) {
            m_entries[i].present = false;
            changed = true;
        }
    }
    std::stable_sort(fresh.begin(), fresh.end(), [](const PulseSource &a, const PulseSource &b) {
        return a.monitor != b.monitor ? !a.monitor : a.index < b.index;
    });
    for (const PulseSource &s : fresh) {
        Entry e;
        e.label = QString::fromStdString(s.description).simplified();
        // An entry listed earlier keeps its label and the newcomer gives way. Counting within
        // fresh makes twins that arrive together both carry their names, as in "USB Audio (a)" and
        // "USB Audio (b)".
        const bool clash = std::any_of(m_entries.begin(), m_entries.end(),
                                       [&](const Entry &o) { return o.label == e.label; }) ||
                           std::count_if(fresh.begin(), fresh.end(), [&](const PulseSource &o) {
                               return o.description == s.description;
                           }) > 1;
        if (clash || e.label.isEmpty())
            e.label =
                QStringLiteral("%1 (%2)").arg(e.label, QString::fromStdString(s.name)).simplified();
        e.source = s; // a copy: later labels still compare against this description
        m_entries.push_back(std::move(e));
        changed = true;
    }
    return changed;
}

const PulseSource *AudioSourceTable::present(int index) const {
    if (index < 0 || index >= size() || !m_entries[size_t(index)].present)
        return nullptr;
    return &m_entries[size_t(index)].source;
}

const PulseSource *AudioSourceTable::known(int index) const {
    if (index < 0 || index >= size())
        return nullptr;
    return &m_entries[size_t(index)].source;
}

void AudioSourceTable::store(int index, const PulseSource &source) {
    // The caller worked on a copy taken earlier; if the source has vanished since, the write is
    // dropped.
    if (present(index) && m_entries[size_t(index)].source.name == source.name)
        m_entries[size_t(index)].source = source;
}

int AudioSourceTable::indexOf(const std::string &name) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].source.name == name)
            return int(i);
    return -1;
}

QString AudioSourceTable::labels() const {
    QStringList lines;
    for (const Entry &e : m_entries)
        lines << e.label;
    return lines.join(QLatin1Char('\n'));
}
