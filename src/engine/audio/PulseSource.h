#pragma once

// What the engine keeps of one capture source of the sound server. Private to the sound code.

#include <pulse/pulseaudio.h>

#include <string>
#include <vector>

struct PulseSource {
    struct Port {
        std::string name;
        std::string description;
    };
    uint32_t index = PA_INVALID_INDEX; // the server's index, valid while the source exists
    std::string name;                  // the server's stable name, e.g. "alsa_input.pci-..."
    std::string description;           // what the user reads, e.g. "Monitor of Built-in Audio"
    bool monitor = false;              // the monitor of an output ("what you hear")
    std::vector<Port> ports;
    int activePort = -1;
    pa_cvolume volume{};
    pa_channel_map channelMap{};
};
