// The keys the X server holds down now, for the Xvfb runs of the real
// program: one "NAME (keycode N)" line each, nothing when none is held.
// Exit code 2 when the display ($DISPLAY) can not be opened.
//   held_keys
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "held_keys: can not open the display\n");
        return 2;
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code) {
        if (((keys[code / 8] >> (code % 8)) & 1) == 0)
            continue;
        const KeySym symbol = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
        const char* name = symbol == NoSymbol ? nullptr : XKeysymToString(symbol);
        std::printf("%s (keycode %d)\n", name != nullptr ? name : "NoSymbol", code);
    }
    XCloseDisplay(display);
    return 0;
}
