// A small X client the harness tests itself with: one window of a given name, place, size
// and colour that reports what happens to it on stdout.
//
//   xtest_window NAME X Y WIDTH HEIGHT RRGGBB
//
// Prints "cwd PATH" and "env VALUE" (of XTEST_VALUE) at start, "ready" once the window is
// mapped, "key KEYSYM" for each key press, "button N X Y" for each button press; on a close
// request prints "close" and exits with status 3. The key F draws a frame: the whole window
// filled at once, red in the first frame, then green, then blue, then red again; it prints
// "frame N" once the server has it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: xtest_window NAME X Y WIDTH HEIGHT RRGGBB\n");
        return 2;
    }
    char cwd[4096] = "";
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    const char* value = std::getenv("XTEST_VALUE");
    std::printf("cwd %s\nenv %s\n", cwd, value ? value : "");
    std::fflush(stdout);

    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const unsigned width = static_cast<unsigned>(std::atoi(argv[4]));
    const unsigned height = static_cast<unsigned>(std::atoi(argv[5]));
    const unsigned long colour = std::strtoul(argv[6], nullptr, 16);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = colour;  // 24-bit TrueColor: 0xRRGGBB is the pixel
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
    Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, width, height, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(d, w, argv[1]);
    long pid = getpid();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    Atom close_request = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &close_request, 1);
    XMapWindow(d, w);

    GC gc = XCreateGC(d, w, 0, nullptr);
    int frames = 0;
    bool announced = false;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == Expose && !announced) {
            announced = true;
            std::printf("ready\n");
        } else if (e.type == KeyPress) {
            KeySym sym = XLookupKeysym(&e.xkey, 0);
            const char* name = XKeysymToString(sym);
            std::printf("key %s\n", name ? name : "?");
            if (sym == XK_f) {
                XSetForeground(d, gc, 0xff0000ul >> (8 * (frames % 3)));
                XFillRectangle(d, w, gc, 0, 0, width, height);
                XSync(d, False);
                std::printf("frame %d\n", ++frames);
            }
        } else if (e.type == ButtonPress) {
            std::printf("button %u %d %d\n", e.xbutton.button, e.xbutton.x, e.xbutton.y);
        } else if (e.type == ClientMessage &&
                   static_cast<Atom>(e.xclient.data.l[0]) == close_request) {
            std::printf("close\n");
            std::fflush(stdout);
            XCloseDisplay(d);
            return 3;
        }
        std::fflush(stdout);
    }
}
