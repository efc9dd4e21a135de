// A stand-in for Linux evdev gamepads, preloaded (LD_PRELOAD) into the game by the window
// tests, whose machines have no input devices. GLFW's own joystick code runs unchanged on it:
//
// - /dev/input is the directory named by FAKE_EVDEV_DIR: GLFW's opendir/readdir lists it
//   and its inotify watch (IN_CREATE, IN_ATTRIB, IN_DELETE) is put on it, so the kernel's
//   own inotify reports a pad plugged (a FIFO "eventN" made there) or pulled (removed).
// - open("/dev/input/eventN") opens that FIFO for reading, and reads the device's
//   description from "eventN.pad" beside it (see fake_pads.h for its lines). The ioctls
//   GLFW asks (EVIOCGBIT, EVIOCGID, EVIOCGNAME, EVIOCGABS) answer from it.
// - read() hands out the struct input_event records the test writes into the FIFO, after
//   the filtering the kernel's input core does: events of a type or code the device does
//   not declare are dropped, a key event that does not change the key is dropped, an axis
//   value is defuzzed by the axis's fuzz as the kernel does and dropped when unchanged,
//   and a SYN_REPORT with nothing before it is dropped. EVIOCGABS answers the value last
//   passed, as the kernel does (GLFW re-reads every axis on each SYN_REPORT).
// - With nothing to read, read() fails with EAGAIN; once the FIFO's name is gone (the pad
//   pulled), with ENODEV, as a device node whose device went away.
//
// Everything else, every other path and file descriptor, goes to the C library untouched.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kDevInput = "/dev/input";

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using ReadFn = ssize_t (*)(int, void*, size_t);
using CloseFn = int (*)(int);
using IoctlFn = int (*)(int, unsigned long, ...);
using OpendirFn = DIR* (*)(const char*);
using WatchFn = int (*)(int, const char*, uint32_t);

const char* fake_dir() {
    const char* dir = std::getenv("FAKE_EVDEV_DIR");
    return dir != nullptr && dir[0] != '\0' ? dir : nullptr;
}

bool is_dev_input(const char* path) {
    return path != nullptr && std::strcmp(path, kDevInput) == 0;
}

// "/dev/input/NAME" → NAME, or null.
const char* dev_input_name(const char* path) {
    const std::size_t n = std::strlen(kDevInput);
    if (path == nullptr || std::strncmp(path, kDevInput, n) != 0 || path[n] != '/') return nullptr;
    return path + n + 1;
}

bool bit(const std::vector<unsigned char>& bits, int n) {
    return n >= 0 && static_cast<std::size_t>(n / 8) < bits.size() && (bits[n / 8] & (1u << (n % 8))) != 0;
}
void set_bit(std::vector<unsigned char>& bits, int n) {
    if (n < 0) return;
    if (static_cast<std::size_t>(n / 8) >= bits.size()) bits.resize(n / 8 + 1, 0);
    bits[n / 8] |= static_cast<unsigned char>(1u << (n % 8));
}

struct Device {
    std::string fifo;  // the FIFO's path: gone once the pad is pulled
    std::string name = "Fake evdev pad";
    input_id id{};
    std::vector<unsigned char> ev_bits, key_bits, abs_bits;
    input_absinfo abs[ABS_CNT]{};
    std::vector<unsigned char> keys_down;  // the kernel's key state
    bool pending_report = false;          // events passed since the last SYN_REPORT
};

// The description lines: name TEXT | id BUS VENDOR PRODUCT VERSION (hex) | key CODE...
// | abs CODE MIN MAX FUZZ FLAT. False when the file is missing.
bool describe(Device& d, const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    set_bit(d.ev_bits, EV_SYN);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "name") {
            std::getline(words >> std::ws, d.name);
        } else if (what == "id") {
            unsigned bus = 0, vendor = 0, product = 0, version = 0;
            words >> std::hex >> bus >> vendor >> product >> version;
            d.id = input_id{static_cast<__u16>(bus), static_cast<__u16>(vendor),
                            static_cast<__u16>(product), static_cast<__u16>(version)};
        } else if (what == "key") {
            set_bit(d.ev_bits, EV_KEY);
            for (int code; words >> code;) set_bit(d.key_bits, code);
        } else if (what == "abs") {
            set_bit(d.ev_bits, EV_ABS);
            int code = 0, min = 0, max = 0, fuzz = 0, flat = 0;
            words >> code >> min >> max >> fuzz >> flat;
            if (code < 0 || code >= ABS_CNT) continue;
            set_bit(d.abs_bits, code);
            d.abs[code] = input_absinfo{0, min, max, fuzz, flat, 0};
            // An axis whose range does not hold 0 rests at its low end (a trigger).
            if (min > 0 || max < 0) d.abs[code].value = min;
        }
    }
    d.keys_down.assign(KEY_CNT / 8 + 1, 0);
    return true;
}

// The kernel's input_defuzz_abs_event.
int defuzz(int value, int old, int fuzz) {
    if (fuzz != 0) {
        if (value > old - fuzz / 2 && value < old + fuzz / 2) return old;
        if (value > old - fuzz && value < old + fuzz) return (old * 3 + value) / 4;
        if (value > old - fuzz * 2 && value < old + fuzz * 2) return (old + value) / 2;
    }
    return value;
}

// Whether the input core passes `e` on to the reader; updates the device's state as the
// kernel does.
bool passes(Device& d, input_event& e) {
    if (!bit(d.ev_bits, e.type)) return false;
    switch (e.type) {
    case EV_SYN:
        if (e.code != SYN_REPORT) return true;
        if (!d.pending_report) return false;
        d.pending_report = false;
        return true;
    case EV_KEY: {
        if (!bit(d.key_bits, e.code)) return false;
        const bool down = bit(d.keys_down, e.code);
        if (e.value == 2 || down == (e.value != 0)) return e.value == 2 && down;
        if (e.value != 0) {
            set_bit(d.keys_down, e.code);
        } else {
            d.keys_down[e.code / 8] &= static_cast<unsigned char>(~(1u << (e.code % 8)));
        }
        d.pending_report = true;
        return true;
    }
    case EV_ABS: {
        if (!bit(d.abs_bits, e.code)) return false;
        input_absinfo& info = d.abs[e.code];
        const int value = defuzz(e.value, info.value, info.fuzz);
        if (value == info.value) return false;
        info.value = value;
        e.value = value;
        d.pending_report = true;
        return true;
    }
    default:
        return false;
    }
}

std::mutex g_lock;
// Never destroyed: the program's last close() calls may come after static destructors.
std::map<int, Device>& devices() {
    static auto* open_devices = new std::map<int, Device>;
    return *open_devices;
}

int open_device(const char* name, int flags) {
    const char* dir = fake_dir();
    if (dir == nullptr) {
        errno = ENOENT;
        return -1;
    }
    Device d;
    d.fifo = std::string(dir) + "/" + name;
    if (!describe(d, d.fifo + ".pad")) {
        errno = ENOENT;
        return -1;
    }
    static const OpenFn real_open = next<OpenFn>("open");
    // GLFW opens read-only and non-blocking; the FIFO is opened so whatever it asked.
    const int fd = real_open(d.fifo.c_str(), O_RDONLY | O_NONBLOCK | (flags & O_CLOEXEC));
    if (fd < 0) return fd;
    std::lock_guard<std::mutex> hold(g_lock);
    devices()[fd] = std::move(d);
    return fd;
}

// A device's ioctl, as evdev answers it.
int device_ioctl(Device& d, unsigned long request, void* arg) {
    if (_IOC_TYPE(request) != 'E') {
        errno = ENOTTY;
        return -1;
    }
    const unsigned nr = _IOC_NR(request);
    const unsigned size = _IOC_SIZE(request);
    const auto copy_bits = [&](const std::vector<unsigned char>& bits) {
        std::memset(arg, 0, size);
        const std::size_t n = std::min<std::size_t>(size, bits.size());
        std::memcpy(arg, bits.data(), n);
        return static_cast<int>(size);
    };
    if (nr == 0x20) return copy_bits(d.ev_bits);
    if (nr == 0x20 + EV_KEY) return copy_bits(d.key_bits);
    if (nr == 0x20 + EV_ABS) return copy_bits(d.abs_bits);
    if (nr > 0x20 && nr < 0x20 + EV_MAX + 1) return copy_bits({});
    if (request == EVIOCGID) {
        std::memcpy(arg, &d.id, sizeof d.id);
        return 0;
    }
    if (nr == _IOC_NR(EVIOCGNAME(0)) && _IOC_DIR(request) == _IOC_READ) {
        const std::size_t n = std::min<std::size_t>(size, d.name.size() + 1);
        std::memcpy(arg, d.name.c_str(), n);
        if (n > 0) static_cast<char*>(arg)[n - 1] = '\0';
        return static_cast<int>(n);
    }
    if (nr >= 0x40 && nr < 0x40 + ABS_CNT && _IOC_DIR(request) == _IOC_READ) {
        const int code = static_cast<int>(nr - 0x40);
        if (!bit(d.abs_bits, code)) {
            errno = EINVAL;
            return -1;
        }
        std::memcpy(arg, &d.abs[code], std::min<std::size_t>(size, sizeof(input_absinfo)));
        return 0;
    }
    errno = EINVAL;
    return -1;
}

// Events for a reader of `count` bytes, as evdev's read gives them.
ssize_t device_read(int fd, Device& d, void* buffer, size_t count) {
    static const ReadFn real_read = next<ReadFn>("read");
    if (count < sizeof(input_event)) {
        errno = EINVAL;
        return -1;
    }
    std::size_t filled = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (filled + sizeof(input_event) <= count) {
        input_event e{};
        const ssize_t got = real_read(fd, &e, sizeof e);
        if (got == static_cast<ssize_t>(sizeof e)) {
            if (passes(d, e)) {
                std::memcpy(out + filled, &e, sizeof e);
                filled += sizeof e;
            }
            continue;
        }
        if (filled > 0) break;
        struct stat st {};
        if (::stat(d.fifo.c_str(), &st) != 0) {
            errno = ENODEV;  // pulled out
        } else if (got >= 0) {
            errno = EAGAIN;  // nothing written yet, or a writer that left mid-record
        }
        return -1;
    }
    return static_cast<ssize_t>(filled);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    static const OpenFn real_open = next<OpenFn>("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (const char* name = dev_input_name(path); name != nullptr && fake_dir() != nullptr) {
        return open_device(name, flags);
    }
    return real_open(path, flags, mode);
}

__attribute__((visibility("default"))) DIR* opendir(const char* name) {
    static const OpendirFn real_opendir = next<OpendirFn>("opendir");
    if (is_dev_input(name) && fake_dir() != nullptr) return real_opendir(fake_dir());
    return real_opendir(name);
}

__attribute__((visibility("default"))) int inotify_add_watch(int fd, const char* path, uint32_t mask) {
    static const WatchFn real_watch = next<WatchFn>("inotify_add_watch");
    if (is_dev_input(path) && fake_dir() != nullptr) return real_watch(fd, fake_dir(), mask);
    return real_watch(fd, path, mask);
}

__attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t count) {
    static const ReadFn real_read = next<ReadFn>("read");
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const auto it = devices().find(fd);
        if (it != devices().end()) return device_read(fd, it->second, buffer, count);
    }
    return real_read(fd, buffer, count);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
    static const IoctlFn real_ioctl = next<IoctlFn>("ioctl");
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const auto it = devices().find(fd);
        if (it != devices().end()) return device_ioctl(it->second, request, arg);
    }
    return real_ioctl(fd, request, arg);
}

__attribute__((visibility("default"))) int close(int fd) {
    static const CloseFn real_close = next<CloseFn>("close");
    {
        std::lock_guard<std::mutex> hold(g_lock);
        devices().erase(fd);
    }
    return real_close(fd);
}

}  // extern "C"
