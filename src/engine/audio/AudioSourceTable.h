#pragma once

// The capture sources of the sound server under indexes that stay the same for the whole run.
// Private to the sound code.
//  - The first list puts real inputs before the monitors of outputs, each in the server's order;
//    sources that appear later are appended in the same way.
//  - A source that vanishes keeps its entry (and its index) and is marked absent; when a source of
//    the same name comes back it takes its old entry again.
//  - Each entry's label is the server's description, told apart by the source's name when two
//    descriptions are the same; labels never hold a line break.
// Not thread-safe: the owner locks.

#include "PulseSource.h"

#include <QString>
#include <vector>

class AudioSourceTable {
public:
    // Takes the server's current list. True when a source appeared or vanished.
    bool update(std::vector<PulseSource> list);
    int size() const { return int(m_entries.size()); }
    // The source at `index` while it exists; null when out of range or gone.
    const PulseSource *present(int index) const;
    // The source at `index` as last seen, also when gone; null when out of range.
    const PulseSource *known(int index) const;
    // Replaces the data of a present entry (after the engine changed its volume or port).
    void store(int index, const PulseSource &source);
    int indexOf(const std::string &name) const;
    // Labels one a line, in index order.
    QString labels() const;

private:
    struct Entry {
        PulseSource source;
        bool present = true;
        QString label;
    };
    std::vector<Entry> m_entries;
};
