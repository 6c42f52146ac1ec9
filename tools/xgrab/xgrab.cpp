// xgrab: writes the current contents of an X window as a binary PPM (P6).
//
//   orv_xgrab OUT.ppm [WINDOW]
//
// WINDOW is a window id (decimal or 0x hexadecimal, as xdotool prints it);
// without it the root window of $DISPLAY is taken. Exit code 0 on success,
// 1 when the display, the window or the file cannot be used, 2 for bad
// arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The 8-bit value of one colour channel of a pixel, given the channel's mask.
unsigned Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}

// Ignore X errors here; the failed call's result tells.
int QuietErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: orv_xgrab OUT.ppm [WINDOW]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "orv_xgrab: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(QuietErrors);
    Window window = DefaultRootWindow(display);
    if (argc == 3) {
        char* end = nullptr;
        window = static_cast<Window>(std::strtoul(argv[2], &end, 0));
        if (end == argv[2] || *end != '\0') {
            std::fprintf(stderr, "orv_xgrab: bad window id %s\n", argv[2]);
            XCloseDisplay(display);
            return 2;
        }
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.width <= 0 || attributes.height <= 0) {
        std::fprintf(stderr, "orv_xgrab: no such window\n");
        XCloseDisplay(display);
        return 1;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "orv_xgrab: cannot read the window (is it mapped?)\n");
        XCloseDisplay(display);
        return 1;
    }
    const int w = image->width, h = image->height;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            unsigned char* out = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
            out[0] = static_cast<unsigned char>(Channel(p, image->red_mask));
            out[1] = static_cast<unsigned char>(Channel(p, image->green_mask));
            out[2] = static_cast<unsigned char>(Channel(p, image->blue_mask));
        }
    XDestroyImage(image);
    XCloseDisplay(display);

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "orv_xgrab: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "orv_xgrab: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
