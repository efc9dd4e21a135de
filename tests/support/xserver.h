// The X harness for window and full-screen tests: a private X server (Xvfb, or Xorg with the
// dummy video driver), programs run under it, and the means to find their windows, press
// keys, click, ask a window to close, read its pixels and see the screen's video mode.
//
// Each test makes its own XServer; everything it starts is stopped by process id when the
// owning object goes (and, should the test process itself die, the children get SIGTERM).
// X errors on the harness's connection (a window that vanished between two calls) never end
// the test: the call reports failure instead.
//
//   xtest::XServer x;                                   // Xvfb, 1024x768x24
//   ASSERT_TRUE(x.ok()) << x.error();
//   auto game = x.launch({"/path/brakmoor"}, "/path");  // DISPLAY set, cwd given
//   auto win = x.wait_for_window_by_name("Brakmoor", 20000);
//   x.tap_key("Escape");
//   auto status = game->wait_for_exit(20000);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xtest {

using WindowId = unsigned long;  // an X window id (Xlib's Window)

// Polls `condition` every `poll_ms` until it holds or `timeout_ms` has passed. Returns
// whether it held. Window tests wait with this instead of fixed sleeps: on a loaded machine
// a program may take seconds to map its window.
bool wait_until(const std::function<bool()>& condition, int timeout_ms, int poll_ms = 20);

// How a process ended: exited normally with `code`, or was ended by `signal`.
struct ExitStatus {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// A program started under an X server. Its stdout and stderr go to files and can be read
// at any time. The destructor ends it (SIGTERM, then at once SIGKILL, by pid) if it is
// still running; call stop() first to give it time to clean up.
class Process {
public:
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const { return pid_; }
    // True until the process has ended (reaps it when it has).
    bool running();
    // Waits up to `timeout_ms` for the end. nullopt when it is still running then.
    std::optional<ExitStatus> wait_for_exit(int timeout_ms);
    // The status once ended (after running() returned false or wait_for_exit succeeded).
    std::optional<ExitStatus> exit_status() const { return status_; }
    // SIGTERM, wait up to `grace_ms`, then SIGKILL; always reaps. Harmless after the end.
    void stop(int grace_ms = 3000);
    // Everything written so far.
    std::string stdout_text() const;
    std::string stderr_text() const;
    // Waits until stdout contains `text`; false on timeout or when the process ended first
    // without writing it.
    bool wait_for_stdout(const std::string& text, int timeout_ms);
    // The process's own directory (its output files, and its data home unless the test
    // named one), removed with the object.
    const std::string& dir() const { return dir_; }

private:
    friend class XServer;
    Process() = default;
    int pid_ = -1;
    std::optional<ExitStatus> status_;
    std::string dir_;  // holds stdout.txt and stderr.txt
};

enum class ServerKind {
    xvfb,        // Xvfb -screen 0 WxHx24: no window manager, no video modes to switch
    xorg_dummy,  // Xorg with the dummy driver: RandR modes 1024x768 (current) and 800x600
};

struct ServerOptions {
    ServerKind kind = ServerKind::xvfb;
    int width = 1024;   // Xvfb only; the dummy Xorg always starts at 1024x768
    int height = 768;
    int start_timeout_ms = 30000;
};

// The client area of a window in root-window coordinates.
struct Geometry {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool viewable = false;  // mapped, with all its ancestors mapped
};

// 8-bit RGB pixels, rows top to bottom.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3

    bool empty() const { return width == 0 || height == 0; }
    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0;
        bool operator==(const Pixel&) const = default;
    };
    Pixel at(int x, int y) const;
    // Writes a PNG file (for looking at a test's screen); false when it cannot be written.
    bool save_png(const std::string& path) const;
};

struct ScreenMode {
    int width = 0, height = 0;
    double refresh_hz = 0.0;  // dot clock / (htotal * vtotal)
};

class XServer {
public:
    explicit XServer(ServerOptions options = {});
    // Closes the harness's connection and stops the server: SIGTERM, then SIGKILL.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // For tests of a server that goes away under a program: closes the harness's own
    // connection, then stops the server at once (SIGTERM, SIGKILL) and reaps it. ok() is
    // false afterwards.
    void kill_server();

    // False when the server did not start; error() then says why.
    bool ok() const;
    const std::string& error() const;
    int display_number() const;
    std::string display_name() const;  // ":N"
    int pid() const;

    // Starts argv[0] (a path, or a name looked up in PATH) with DISPLAY set to this server,
    // in `working_dir` (the harness's own when empty), with `env` added to the environment
    // (a DISPLAY given there wins). Null when it cannot be forked; a program that cannot be
    // executed ends with status 127. Unless `env` names an ALSOFT_CONF, the program's sound
    // goes to OpenAL Soft's null output: silent, and with no complaint about a missing device.
    // Unless `env` names an XDG_DATA_HOME, the game keeps its replays in a directory of the
    // process's own (Process::dir() + "/data"), never in the real home.
    std::unique_ptr<Process> launch(const std::vector<std::string>& argv,
                                    const std::string& working_dir = "",
                                    const std::vector<std::pair<std::string, std::string>>& env = {});

    // ---- Windows. Without a window manager a program's top-level windows are the root's
    // children; GLFW and FLTK both set _NET_WM_PID on theirs.
    std::vector<WindowId> top_level_windows();
    std::vector<WindowId> windows_of_pid(int pid);
    // Any window in the tree whose _NET_WM_NAME or WM_NAME equals `name`.
    std::optional<WindowId> find_window_by_name(const std::string& name);
    // Wait for a viewable window of the process or with the name.
    std::optional<WindowId> wait_for_window_of_pid(int pid, int timeout_ms);
    std::optional<WindowId> wait_for_window_by_name(const std::string& name, int timeout_ms);
    bool window_exists(WindowId window);
    std::string window_name(WindowId window);
    std::optional<Geometry> geometry(WindowId window);
    // Sends the window manager's close request (WM_DELETE_WINDOW), as a close box would;
    // `count` requests at once reach the program together, in a few large pieces.
    bool send_close_request(WindowId window, int count = 1);
    // Gives the window the keyboard focus (raises it first).
    bool focus(WindowId window);
    // Resizes the window's client area, as a player dragging its border would; without a
    // window manager the server applies it at once (the program hears of it as an event).
    bool resize(WindowId window, int width, int height);
    // Sets the X resources that programs started from now on read (the root window's
    // RESOURCE_MANAGER, as xrdb sets it), e.g. "Xft.dpi:\t192\n". They stay while the
    // harness is connected: Xvfb clears them when its last client goes.
    bool set_resources(const std::string& resources);

    // ---- Input through XTest, as a real keyboard and mouse. Keys are keysym names:
    // "Escape", "1", "KP_1", "a", "period", "slash", "bracketright", "apostrophe", ...
    bool key_down(const std::string& keysym);
    bool key_up(const std::string& keysym);
    bool tap_key(const std::string& keysym);
    bool move_pointer(int root_x, int root_y);
    bool click(int button = 1);
    // Moves to (x, y) of the window's client area and clicks there.
    bool click_in(WindowId window, int x, int y, int button = 1);
    // Waits until the server has handled every input faked so far. The server queues faked
    // input and works through it after answering us, so presses can still be on their way
    // when the calls above return. Takes the pointer to (0, 0) and back, which queues
    // behind them. (The server writes each input event to a program's socket as a piece
    // of its own, and about 277 unread pieces fill it (measured); the rest then waits in
    // the server until the program reads.)
    bool sync_input(int timeout_ms = 10000);

    // ---- Frames. Under these servers OpenGL draws in software, and each frame a program
    // presents reaches the server as one picture put into its window, which the server
    // reports to the harness (the DAMAGE extension). Counting those reports counts the frames
    // a program really drew, however slowly a loaded machine lets it draw them, so a test
    // can ask how far something moved in so many frames instead of in so much time.
    // Starts counting the frames drawn into `window` from now on (from zero again when it
    // was being counted already); false when the server cannot report them.
    bool count_frames(WindowId window);
    // The frames drawn into `window` since counting started, every one the server had taken
    // in by the time of this call; -1 when its frames are not being counted.
    long frames_drawn(WindowId window);

    // ---- Pixels and video mode.
    RgbImage capture_window(WindowId window);  // empty when it cannot be read
    // The same, and in `frame` the number of the frame the picture shows: the frames drawn
    // into the window before the server read it (-1 when its frames are not being counted).
    RgbImage capture_window(WindowId window, long& frame);
    RgbImage capture_root();
    ScreenMode current_mode();              // of the first active output
    std::vector<ScreenMode> modes();        // every mode the first active output offers

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace xtest
