// The test's side of the evdev stand-in (fake_evdev.cpp): a directory that the game, run
// with LD_PRELOAD=<fake_evdev> and FAKE_EVDEV_DIR=<dir>, takes for /dev/input, and pads
// plugged into it, pressed and pulled out.
//
//   FakeInputDir input;
//   Game game(x, exe, "", input.environment(FAKE_EVDEV_PATH));
//   FakePad pad(input, 0);                  // an Xbox 360 pad as /dev/input/event0
//   ASSERT_TRUE(pad.plug());                // true once the game has opened it
//   pad.press(BTN_A); pad.report();         // A held
//   pad.pull();
#pragma once

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scratch_dir.h"

// The pad every test plugs in unless it says otherwise: what the xpad driver reports for a
// wired Xbox 360 pad (USB, 045e:028e, version 0114), for which GLFW ships a mapping. Its
// buttons are numbered by GLFW in the order of their codes: A B X Y TL TR SELECT START
// MODE THUMBL THUMBR; its axes X Y Z RX RY RZ (Z and RZ the triggers, 0..255) and hat 0.
inline std::string xbox360_description() {
    return "name Microsoft X-Box 360 pad\n"
           "id 3 045e 028e 0114\n"
           "key 304 305 307 308 310 311 314 315 316 317 318\n"
           "abs 0 -32768 32767 16 128\n"
           "abs 1 -32768 32767 16 128\n"
           "abs 2 0 255 0 0\n"
           "abs 3 -32768 32767 16 128\n"
           "abs 4 -32768 32767 16 128\n"
           "abs 5 0 255 0 0\n"
           "abs 16 -1 1 0 0\n"
           "abs 17 -1 1 0 0\n";
}

class FakeInputDir {
public:
    bool ok() const { return dir_.ok(); }
    const std::string& path() const { return dir_.path(); }
    // The environment that puts the stand-in under a program.
    std::vector<std::pair<std::string, std::string>> environment(const std::string& library) const {
        return {{"LD_PRELOAD", library}, {"FAKE_EVDEV_DIR", dir_.path()}};
    }

private:
    ScratchDir dir_;
};

class FakePad {
public:
    FakePad(const FakeInputDir& dir, int number, std::string description = xbox360_description())
        : node_(dir.path() + "/event" + std::to_string(number)), description_(std::move(description)) {}
    ~FakePad() { pull(); }
    FakePad(const FakePad&) = delete;
    FakePad& operator=(const FakePad&) = delete;

    // Plugs the pad in (its description, then its device node, as udev makes them) and
    // waits up to `timeout_ms` for the game to open it. False when it never did.
    bool plug(int timeout_ms = 30000) {
        {
            std::ofstream(node_ + ".pad") << description_;
        }
        if (::mkfifo(node_.c_str(), 0600) != 0 && errno != EEXIST) return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            // Opening for writing without waiting fails until a reader has it open.
            fd_ = ::open(node_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ >= 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Pulls it out: the node goes (GLFW hears it through inotify), the writer closes.
    void pull() {
        std::error_code ignored;
        std::filesystem::remove(node_, ignored);
        std::filesystem::remove(node_ + ".pad", ignored);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool plugged() const { return fd_ >= 0; }

    // One event as the driver sends it; report() ends a batch (SYN_REPORT).
    bool send(int type, int code, int value) {
        if (fd_ < 0) return false;
        input_event e{};
        ::gettimeofday(&e.time, nullptr);
        e.type = static_cast<__u16>(type);
        e.code = static_cast<__u16>(code);
        e.value = value;
        return ::write(fd_, &e, sizeof e) == static_cast<ssize_t>(sizeof e);
    }
    bool report() { return send(EV_SYN, SYN_REPORT, 0); }
    bool press(int code) { return send(EV_KEY, code, 1) && report(); }
    bool release(int code) { return send(EV_KEY, code, 0) && report(); }
    bool axis(int code, int value) { return send(EV_ABS, code, value) && report(); }

private:
    std::string node_;
    std::string description_;
    int fd_ = -1;
};
