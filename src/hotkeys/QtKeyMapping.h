#pragma once

#include <QtCore/qnamespace.h>
#include <cstdint>

class QKeyEvent;

// The Windows virtual-key code of a key press in one of our windows, so a key captured in
// the hot-key dialog means the same key the keyboard hook reports. Punctuation and the digit
// row go by the key's place (the X keycode) when the event has one, else by the US layout
// of the Qt key. 0 for keys without a code. Any thread.
uint8_t virtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers, uint32_t nativeScanCode);
uint8_t virtualKeyFromEvent(const QKeyEvent &event);
