#pragma once

#include "../RecordingAudio.h"

#include <QString>

// The sample formats a recording's sound can be captured in, in the order the engine lists them;
// the first is the default. All are 16-bit: the recording's sound track carries 16-bit samples.
namespace AudioFormats {

int count();
// Names one a line, e.g. "44100 Hz, 16 Bit, Stereo".
QString names();
// The format at `index`; the default for an index outside the list.
RecordingAudio::Format at(int index);

} // namespace AudioFormats
