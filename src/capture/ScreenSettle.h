#pragma once

class QWidget;

// Helpers for code that must know what the X server shows before it copies the screen or
// starts a recording. UI thread; they keep handling events while they wait.
namespace ScreenSettle {

// Time for windows uncovered by a change to repaint themselves (no compositor keeps their
// pixels): long enough for a busy two-core machine, short enough not to be noticed.
inline constexpr int RepaintMs = 150;

// Hides `window` and waits until neither it nor the window manager's frame around it shows
// (a frame lives on until the window manager has seen the window go, showing what it held),
// then lets the desktop repaint for RepaintMs.
void hideAndWait(QWidget *window, int timeoutMs = 1000);

// Flushes pending X requests, waits for the server, then handles events for `ms`.
void settle(int ms = RepaintMs);

} // namespace ScreenSettle
