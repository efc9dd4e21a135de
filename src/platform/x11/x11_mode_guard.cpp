// The video-mode guard. GLFW puts the mode back when the game ends through its own paths,
// but a game killed by SIGKILL, or one that crashes, never gets there and would leave the
// desktop at 800x600.
//
// So a watcher is forked before the mode is switched. It shares a pipe with the game: the
// game holds the only write end, the watcher blocks reading the other. Right after the
// switch the game sends down the pipe what it set. However the game ends, the kernel
// closes that write end, the read returns end-of-file, and the watcher opens its own X
// connection and gives back the record taken before the switch to every CRTC (and the
// screen size) that still shows what the game set. What someone else changed since (a
// monitor plugged in, switched or moved during the game) is theirs and stays. After a
// normal end GLFW has already put its mode back, and the watcher finds nothing to do.
//
// The game stays the process that was started: its pid, its signals and its exit statuses
// are its own, and no signal needs to pass through the watcher. The watcher is handed to
// init through an intermediate process that exits at once, so the game never has a child
// to reap.
#include "platform/x11/x11_mode_guard.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::x11 {
namespace {

struct CrtcSetting {
    RRCrtc crtc = None;
    RRMode mode = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0;  // the area it shows, rotation included
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;

    bool same_as(const CrtcSetting& other) const {
        return mode == other.mode && x == other.x && y == other.y &&
               rotation == other.rotation && outputs == other.outputs;
    }
};

struct ScreenSetting {
    int width = 0, height = 0;
    int width_mm = 0, height_mm = 0;
    std::vector<CrtcSetting> crtcs;

    const CrtcSetting* crtc(RRCrtc id) const {
        for (const CrtcSetting& c : crtcs) {
            if (c.crtc == id) return &c;
        }
        return nullptr;
    }
};

// GLFW switches modes only through RandR 1.3 or later; older servers have nothing to guard.
bool has_randr_1_3(::Display* x) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    return XRRQueryExtension(x, &event_base, &error_base) &&
           XRRQueryVersion(x, &major, &minor) && (major > 1 || (major == 1 && minor >= 3));
}

// The screen as `x` sees it. The screen size comes from the connection's set-up, so `x`
// must be a connection opened just now.
bool read_setting(::Display* x, ScreenSetting& setting) {
    const int screen = DefaultScreen(x);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x, RootWindow(x, screen));
    if (resources == nullptr) return false;
    setting = ScreenSetting{};
    setting.width = DisplayWidth(x, screen);
    setting.height = DisplayHeight(x, screen);
    setting.width_mm = DisplayWidthMM(x, screen);
    setting.height_mm = DisplayHeightMM(x, screen);
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(x, resources, resources->crtcs[i]);
        if (info == nullptr) continue;
        CrtcSetting c;
        c.crtc = resources->crtcs[i];
        c.mode = info->mode;
        c.x = info->x;
        c.y = info->y;
        c.width = info->width;
        c.height = info->height;
        c.rotation = info->rotation;
        c.outputs.assign(info->outputs, info->outputs + info->noutput);
        setting.crtcs.push_back(std::move(c));
        XRRFreeCrtcInfo(info);
    }
    XRRFreeScreenResources(resources);
    return true;
}

// The setting as numbers for the pipe: their count, the screen, then each CRTC with its
// outputs. The game writes it in one piece of at most PIPE_BUF bytes, which a pipe passes
// whole, so a game killed while writing leaves no half of it.
std::vector<long> encode(const ScreenSetting& s) {
    std::vector<long> v{0, s.width, s.height, s.width_mm, s.height_mm,
                        static_cast<long>(s.crtcs.size())};
    for (const CrtcSetting& c : s.crtcs) {
        v.insert(v.end(), {static_cast<long>(c.crtc), static_cast<long>(c.mode), c.x, c.y,
                           static_cast<long>(c.width), static_cast<long>(c.height),
                           static_cast<long>(c.rotation), static_cast<long>(c.outputs.size())});
        for (const RROutput o : c.outputs) v.push_back(static_cast<long>(o));
    }
    v[0] = static_cast<long>(v.size());
    return v;
}

// The inverse of encode, for the numbers after the count; false when they do not add up.
bool decode(const std::vector<long>& v, ScreenSetting& s) {
    std::size_t at = 0;
    auto next = [&](long& value) {
        if (at >= v.size()) return false;
        value = v[at++];
        return true;
    };
    long width = 0, height = 0, width_mm = 0, height_mm = 0, crtcs = 0;
    if (!next(width) || !next(height) || !next(width_mm) || !next(height_mm) || !next(crtcs)) {
        return false;
    }
    s = ScreenSetting{};
    s.width = static_cast<int>(width);
    s.height = static_cast<int>(height);
    s.width_mm = static_cast<int>(width_mm);
    s.height_mm = static_cast<int>(height_mm);
    for (long i = 0; i < crtcs; ++i) {
        long crtc = 0, mode = 0, x = 0, y = 0, w = 0, h = 0, rotation = 0, outputs = 0;
        if (!next(crtc) || !next(mode) || !next(x) || !next(y) || !next(w) || !next(h) ||
            !next(rotation) || !next(outputs)) {
            return false;
        }
        CrtcSetting c;
        c.crtc = static_cast<RRCrtc>(crtc);
        c.mode = static_cast<RRMode>(mode);
        c.x = static_cast<int>(x);
        c.y = static_cast<int>(y);
        c.width = static_cast<unsigned>(w);
        c.height = static_cast<unsigned>(h);
        c.rotation = static_cast<Rotation>(rotation);
        for (long k = 0; k < outputs; ++k) {
            long output = 0;
            if (!next(output)) return false;
            c.outputs.push_back(static_cast<RROutput>(output));
        }
        s.crtcs.push_back(std::move(c));
    }
    return at == v.size();
}

int g_game_end = -1;  // the game's write end of the pipe; -1 while unguarded

int g_x_errors = 0;  // requests of the put-back the server refused

extern "C" int note_x_error(::Display*, XErrorEvent*) {
    ++g_x_errors;
    return 0;
}

// The server went away before the watcher was done: there is no screen left to mend.
extern "C" int leave_quietly(::Display*) { _exit(0); }

bool fits(const CrtcSetting& c, int width, int height) {
    return c.mode == None || (c.x + static_cast<int>(c.width) <= width &&
                              c.y + static_cast<int>(c.height) <= height);
}

// Gives the recorded setting back to what still shows the game's: each CRTC that shows what
// `set` says the game set, and the screen's size while it is the one the game left. With no
// word from the game (it ended in the middle of its switch), any difference may be its own.
// A CRTC must lie inside the screen at every step, so one that would not fit the recorded
// size is switched off before the screen changes size, and gets its recorded setting after.
void put_back(::Display* x, const ScreenSetting& was, const ScreenSetting* set) {
    ScreenSetting now;
    if (!read_setting(x, now)) return;
    std::vector<const CrtcSetting*> changed;  // the current settings to give back
    for (const CrtcSetting& c : now.crtcs) {
        const CrtcSetting* before = was.crtc(c.crtc);
        if (before == nullptr || before->same_as(c)) continue;
        const CrtcSetting* game = set != nullptr ? set->crtc(c.crtc) : &c;
        if (game != nullptr && game->same_as(c)) changed.push_back(&c);
    }
    bool resize = (now.width != was.width || now.height != was.height) &&
                  (set == nullptr || (now.width == set->width && now.height == set->height));
    // Someone else's CRTC, left as it is, must still fit, or the screen keeps its size.
    for (const CrtcSetting& c : now.crtcs) {
        const bool given_back =
            std::find(changed.begin(), changed.end(), &c) != changed.end();
        if (resize && !given_back && !fits(c, was.width, was.height)) resize = false;
    }
    if (changed.empty() && !resize) return;

    const Window root = RootWindow(x, DefaultScreen(x));
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x, root);
    if (resources == nullptr) return;
    XGrabServer(x);
    for (const CrtcSetting* c : changed) {
        if (resize && !fits(*c, was.width, was.height) &&
            XRRSetCrtcConfig(x, resources, c->crtc, CurrentTime, 0, 0, None, RR_Rotate_0,
                             nullptr, 0) != RRSetConfigSuccess) {
            ++g_x_errors;
        }
    }
    if (resize) XRRSetScreenSize(x, root, was.width, was.height, was.width_mm, was.height_mm);
    for (const CrtcSetting* c : changed) {
        const CrtcSetting& before = *was.crtc(c->crtc);
        std::vector<RROutput> outputs = before.outputs;
        if (XRRSetCrtcConfig(x, resources, before.crtc, CurrentTime, before.x, before.y,
                             before.mode, before.rotation, outputs.data(),
                             static_cast<int>(outputs.size())) != RRSetConfigSuccess) {
            ++g_x_errors;
        }
    }
    XUngrabServer(x);
    XSync(x, False);
    XRRFreeScreenResources(resources);
    if (g_x_errors != 0) {
        std::fputs("brakmoor: the screen's video mode could not be put back in full\n", stderr);
    }
}

// Reads exactly `size` bytes; false at end-of-file or on an error.
bool read_fully(int fd, void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = read(fd, bytes, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void close_other_files(int keep_up_to) {
    if (close_range(static_cast<unsigned>(keep_up_to) + 1, ~0U, 0) == 0) return;
    const long limit = sysconf(_SC_OPEN_MAX);
    for (long fd = keep_up_to + 1; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd) {
        close(static_cast<int>(fd));
    }
}

// The watcher's whole life. It never returns: it must not run the game's exit-time clean-up,
// which would close the game's display through a connection that is not its own.
[[noreturn]] void watch(int game_gone, const ScreenSetting& was, const std::string& display) {
    // Ctrl-C, a closed terminal or `kill` of the process group reach the watcher together
    // with the game; it must outlive the game to do its work, and ends by itself after.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
        std::signal(s, SIG_IGN);
    }
    // Nothing of the game's may stay open here: above all its X connection, which would
    // keep a killed game's window and grabs on the screen for as long as the watcher lives.
    // stderr stays for the one message a failed put-back gives.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
    }
    if (dup2(game_gone, 3) != 3) _exit(0);
    close_other_files(3);
    if (chdir("/") != 0) {
        // The game's directory stays busy a moment longer; nothing else depends on it.
    }

    // The game writes only what it set, after each switch; reading ends when it has gone.
    ScreenSetting set;
    bool told = false;
    for (long count = 0; read_fully(3, &count, sizeof count);) {
        if (count < 1 || static_cast<std::size_t>(count) > PIPE_BUF / sizeof(long)) break;
        std::vector<long> numbers(static_cast<std::size_t>(count) - 1);
        if (!read_fully(3, numbers.data(), numbers.size() * sizeof(long))) break;
        told = decode(numbers, set);
    }
    // Past a message that does not add up (never from this game), wait for the end alone.
    for (char rest = 0;;) {
        const ssize_t got = read(3, &rest, 1);
        if (got == 0 || (got < 0 && errno != EINTR)) break;
    }

    XSetErrorHandler(note_x_error);
    XSetIOErrorHandler(leave_quietly);
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) _exit(0);  // the server went with the game
    put_back(x, was, told ? &set : nullptr);
    XCloseDisplay(x);
    _exit(0);
}

}  // namespace

void guard_video_modes() {
    static bool guarded = false;
    if (guarded) return;

    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return;
    ScreenSetting was;
    const bool readable = has_randr_1_3(x) && read_setting(x, was);
    const std::string display = DisplayString(x);
    XCloseDisplay(x);
    if (!readable) return;

    // Close-on-exec: a program the game might start must not hold the write end, or the
    // watcher would wait for that program too.
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return;
    const pid_t middle = fork();
    if (middle < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return;
    }
    if (middle == 0) {
        if (fork() == 0) {
            close(pipe_ends[1]);
            watch(pipe_ends[0], was, display);
        }
        _exit(0);
    }
    close(pipe_ends[0]);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The write end stays open for the rest of the game's life.
    g_game_end = pipe_ends[1];
    guarded = true;
}

void note_video_modes_set() {
    if (g_game_end < 0) return;
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return;
    ScreenSetting set;
    const bool readable = read_setting(x, set);
    XCloseDisplay(x);
    if (!readable) return;
    const std::vector<long> message = encode(set);
    const std::size_t bytes = message.size() * sizeof(long);
    // Dozens of CRTCs fit; a screen with more is told nothing, and the watcher then takes
    // any difference for the game's.
    if (bytes > PIPE_BUF) return;
    // A watcher that is gone must not take the game with it through SIGPIPE.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    (void)!write(g_game_end, message.data(), bytes);
    sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace platform::x11
