#include "zHook.h"

#include "KeyGrabber.h"

#include <algorithm>
#include <memory>
#include <vector>

#define ZHOOK_EXPORT __attribute__((visibility("default")))

namespace {
// The one hook of the process. Entry points are called on the program's UI thread only.
std::unique_ptr<KeyGrabber> &hook() {
    static std::unique_ptr<KeyGrabber> instance;
    return instance;
}
constexpr int32_t TableSize = 99;
} // namespace

extern "C" {

ZHOOK_EXPORT void SetHook() {
    if (!hook())
        hook() = KeyGrabber::open();
}

ZHOOK_EXPORT void SetList(const uint8_t *keyCodes, const int8_t *modifierSets, int32_t count) {
    if (!hook() || !keyCodes || !modifierSets)
        return;
    std::vector<KeyGrabber::Key> keys;
    for (int32_t i = 0; i < std::clamp(count, 0, TableSize); ++i)
        if (modifierSets[i] >= 0)
            keys.push_back({keyCodes[i], uint8_t(modifierSets[i])});
    hook()->setKeys(keys);
}

ZHOOK_EXPORT void RemoveHook() {
    hook().reset();
}
}
