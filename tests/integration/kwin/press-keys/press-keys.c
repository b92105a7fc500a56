/*
 * pellory-kwin-press-keys KEYCODE...
 * pellory-kwin-press-keys --pointer X Y
 *
 * Presses the evdev keycodes in order and releases them in reverse, through
 * KWin's fake-input protocol, as a user holding a chord would; or moves the
 * pointer to X,Y of the whole layout. KWin offers the protocol to any client
 * only with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1.
 * Example: 29 125 2 is Ctrl+Meta+1 (LeftCtrl, LeftMeta, the digit 1).
 * Exit status 0 once KWin has received every event, 1 on any failure.
 */
#include "fake-input-client-protocol.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

enum { maxKeys = 16, keyReleased = 0, keyPressed = 1, keyboardSince = 4 };

static struct org_kde_kwin_fake_input* fakeInput;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= keyboardSince)
        fakeInput = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, keyboardSince);
}

static void globalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemove};

static int number(const char* program, const char* text, unsigned long limit, unsigned long* value) {
    char* end = NULL;
    errno = 0;
    *value = strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || *value > limit) {
        fprintf(stderr, "%s: not a number up to %lu: %s\n", program, limit, text);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    const int pointer = argc == 4 && strcmp(argv[1], "--pointer") == 0;
    if (argc < 2 || argc - 1 > maxKeys) {
        fprintf(stderr, "usage: %s KEYCODE... (at most %d) | --pointer X Y\n", argv[0], maxKeys);
        return 1;
    }
    unsigned long at[2] = {0, 0};
    if (pointer && !(number(argv[0], argv[2], 100000, &at[0]) && number(argv[0], argv[3], 100000, &at[1])))
        return 1;
    uint32_t keys[maxKeys];
    for (int i = 1; i < argc && !pointer; ++i) {
        unsigned long code = 0;
        if (!number(argv[0], argv[i], 0xffff, &code))
            return 1;
        keys[i - 1] = (uint32_t)code;
    }
    const int count = pointer ? 0 : argc - 1;

    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "%s: cannot reach the Wayland compositor\n", argv[0]);
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    if (wl_display_roundtrip(display) < 0 || !fakeInput) {
        fprintf(stderr, "%s: the compositor offers no fake input (version %d)\n", argv[0], keyboardSince);
        wl_display_disconnect(display);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "pellory tests", "pressing global shortcuts");
    if (pointer)
        org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_int((int)at[0]),
                                                        wl_fixed_from_int((int)at[1]));
    for (int i = 0; i < count; ++i)
        org_kde_kwin_fake_input_keyboard_key(fakeInput, keys[i], keyPressed);
    for (int i = count - 1; i >= 0; --i)
        org_kde_kwin_fake_input_keyboard_key(fakeInput, keys[i], keyReleased);
    /* The round trip returns once KWin has handled every request sent before it. */
    const int status = wl_display_roundtrip(display) < 0 ? 1 : 0;
    if (status != 0)
        fprintf(stderr, "%s: the compositor closed the connection\n", argv[0]);
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
