#pragma once

#include <QString>

// Plays a wave file through the sound server without waiting for it: the player runs as its
// own process, started with an argument list (never through a shell). A missing file, or no
// player, gives the display's bell instead.
void playWaveAsync(const QString &path);
