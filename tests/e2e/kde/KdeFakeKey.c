// Types keys into a KWin session as a keyboard would, through KWin's org_kde_kwin_fake_input
// protocol (KWin lets a client use it when a .desktop file with
// X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input names its executable).
//   kde-fake-key KEY...   KEY: a Linux input key code (evdev), "+CODE" presses it, "-CODE"
//                         releases it, "CODE" does both.
// Exits 1 when the compositor offers no fake input.
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input *fake;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

static void key(struct wl_display *display, uint32_t code, uint32_t pressed) {
    org_kde_kwin_fake_input_keyboard_key(fake, code, pressed);
    wl_display_roundtrip(display);
    usleep(30000); // a person's key stroke, not one instant
}

int main(int argc, char **argv) {
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kde-fake-key: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "kde-fake-key: the compositor offers no fake input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "capturo-tests", "hot-key tests");
    wl_display_roundtrip(display);
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const uint32_t code = (uint32_t)strtoul(arg + (*arg == '+' || *arg == '-'), NULL, 10);
        if (*arg != '-')
            key(display, code, 1);
        if (*arg != '+')
            key(display, code, 0);
    }
    // A protocol error (not allowed to use the interface) shows here.
    const int failed = wl_display_roundtrip(display) < 0;
    if (failed)
        fprintf(stderr, "kde-fake-key: the compositor refused the keys\n");
    wl_display_disconnect(display);
    return failed;
}
