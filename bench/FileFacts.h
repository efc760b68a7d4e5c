#pragma once

#include <string>

// What a recorded file holds, read from its container without decoding.
struct FileFacts {
    bool ok = false;
    double seconds = 0;   // the container's duration
    long long frames = 0; // packets of the first video stream
};

FileFacts readFileFacts(const std::string &file);
