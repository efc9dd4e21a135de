// Two real network games in two processes, paced at 60 frames a second by the real clock,
// joined through the tests' UDP relay on loopback. Prints, for round trips of 0, 100 and
// 300 ms, with the input delay chosen by the link (auto) and fixed at 0, for busy players
// (net_peer's, who turn up to every frame while not facing the other tank) and calm ones
// (who turn at most once a second):
//   - jumps of the other tank: between two consecutive display frames its shown position
//     moves more than a drive can (2 px along an axis); the jumps a minute larger than 6 px
//     and the largest (by straight distance). Frame pairs between which that tank's lives
//     differ (a hit shown, or a hit guessed and taken back) are left out;
//   - how soon a turn press shows: on one's own screen (display frames after the frame that
//     read it: the watch sees each picture a frame after it went up, so 1 is at once), and,
//     for calm players, on the other side's screen (ms from the press, by the steady clock
//     both processes share);
//   - bytes a second each way through the relay while the match is played (ENet's headers
//     and resends included);
// then the time to play again after outages of 1 to 5 s at 100 ms round trip: from the
// link's mending until each side confirms a new frame.
// Target: at 100 ms round trip, at most 5 jumps a minute larger than 6 px and none larger
// than 12 px. Prints the numbers and never fails on them. About 25 minutes at the default.
//   bench_net_play [--seconds=N] [--round-trip=MS [--input-delay=D] [--calm]] [--outage=MS]
// (each run plays about N seconds, default 120; with --round-trip or --outage, that one run
// only; with BENCH_NET_PLAY_KEEP set, the games' and the relay's output stay in the folder
// it names)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "netplay/child.h"
#include "support/map_files.h"

namespace {

using net_test::Child;

// An open field walled round, as the network tests play: both tanks drive most of the time
// and meet soon, the worst case for the other tank's smoothness.
std::string DuelMap() { return mapfiles::walled_field(); }

// One "shown" line: the match as a display frame showed it.
struct Shown {
    int frame = 0;
    long long us = 0;
    unsigned confirmed = 0;
    bool local_green = true;
    int x[2] = {0, 0}, y[2] = {0, 0}, angle[2] = {0, 0}, lives[2] = {0, 0};  // green, red
};

struct Press {
    int frame = 0;
    long long us = 0;
};

struct SideLog {
    std::vector<Shown> shown;
    std::vector<Press> presses;
};

SideLog ReadSide(const std::string& out) {
    SideLog log;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "shown") {
            Shown s;
            char local = 'g';
            words >> s.frame >> s.us >> s.confirmed >> local >> s.x[0] >> s.y[0] >> s.angle[0] >> s.lives[0] >> s.x[1] >>
                s.y[1] >> s.angle[1] >> s.lives[1];
            if (!words) continue;
            s.local_green = local == 'g';
            log.shown.push_back(s);
        } else if (word == "press") {
            Press p;
            words >> p.frame >> p.us;
            if (words) log.presses.push_back(p);
        }
    }
    return log;
}

struct Jumps {
    int pairs = 0;   // consecutive display frames compared
    int over6 = 0;   // jumps larger than 6 px
    int jumps = 0;   // all jumps (more than a drive can)
    double largest = 0;
};

// The other tank's jumps on one side's screen.
Jumps CountJumps(const SideLog& log) {
    Jumps j;
    for (std::size_t i = 1; i < log.shown.size(); ++i) {
        const Shown& a = log.shown[i - 1];
        const Shown& b = log.shown[i];
        if (b.frame != a.frame + 1) continue;  // a game-over screen between, or a new match
        const int other = a.local_green ? 1 : 0;
        if (a.lives[other] != b.lives[other]) continue;
        ++j.pairs;
        const int dx = b.x[other] - a.x[other];
        const int dy = b.y[other] - a.y[other];
        if (std::abs(dx) <= 2 && std::abs(dy) <= 2) continue;
        ++j.jumps;
        const double size = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        if (size > 6) ++j.over6;
        if (size > j.largest) j.largest = size;
    }
    return j;
}

// The first shown line at or after `us`; the end when none.
std::size_t FirstAtOrAfter(const std::vector<Shown>& shown, long long us) {
    std::size_t i = 0;
    while (i < shown.size() && shown[i].us < us) ++i;
    return i;
}

double Median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

double Largest(const std::vector<double>& v) {
    double m = NAN;
    for (double x : v) m = std::isnan(m) || x > m ? x : m;
    return m;
}

struct PressTimes {
    std::vector<double> own_frames;  // display frames from a press to its own screen
    std::vector<double> other_ms;    // ms from a press to the other side's screen
};

struct Turn {
    int frame = 0;
    long long us = 0;
    int from = 0, to = 0;
};

// Each change of the tank's heading on one screen, in order; the tank is `side`'s own.
std::vector<Turn> Turns(const SideLog& log, int tank) {
    std::vector<Turn> turns;
    for (std::size_t i = 1; i < log.shown.size(); ++i) {
        const Shown& a = log.shown[i - 1];
        const Shown& b = log.shown[i];
        if (b.frame == a.frame + 1 && a.angle[tank] != b.angle[tank])
            turns.push_back({b.frame, b.us, a.angle[tank], b.angle[tank]});
    }
    return turns;
}

// How soon the turns of `mine`'s tank show, for presses with no other press of that player
// within `alone` display frames either side: on its own screen, the first change of heading
// within 4 frames of the frame that read the press; on the other's, when `alone` spans a
// second or more (so nothing else of that tank's heading is on its way), the first change of
// its heading there after the press, within a second.
void TimePresses(const SideLog& mine, const SideLog& theirs, int alone, PressTimes& times) {
    if (mine.shown.empty()) return;
    const int me = mine.shown.front().local_green ? 0 : 1;
    const std::vector<Turn> own = Turns(mine, me);
    const std::vector<Turn> seen = Turns(theirs, me);
    const auto& presses = mine.presses;
    for (std::size_t p = 0; p < presses.size(); ++p) {
        const int at = presses[p].frame;
        if ((p > 0 && at - presses[p - 1].frame <= alone) || (p + 1 < presses.size() && presses[p + 1].frame - at <= alone))
            continue;
        bool turned = false;
        for (const Turn& t : own) {
            if (t.frame > at && t.frame - at <= 4) {
                times.own_frames.push_back(t.frame - at);
                turned = true;
                break;
            }
        }
        if (!turned || alone < 60) continue;
        for (const Turn& t : seen) {
            if (t.us > presses[p].us && t.us - presses[p].us < 1'000'000) {
                times.other_ms.push_back(static_cast<double>(t.us - presses[p].us) / 1000.0);
                break;
            }
        }
    }
}

struct Report {
    long long us = 0;
    double to_host = 0, to_join = 0;
};

std::vector<Report> ReadReports(const std::string& out) {
    std::vector<Report> reports;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        Report r;
        if (words >> word && word == "report" && words >> r.us >> r.to_host >> r.to_join) reports.push_back(r);
    }
    return reports;
}

class Bench {
public:
    explicit Bench(int seconds) : seconds_(seconds) {
        char name[] = "/tmp/bench_net_play.XXXXXX";
        if (const char* keep = std::getenv("BENCH_NET_PLAY_KEEP")) {
            std::error_code ignored;
            std::filesystem::create_directories(keep, ignored);
            dir_ = keep;
        } else {
            dir_ = ::mkdtemp(name) ? name : "";
        }
        std::ofstream(dir_ + "/map1.txt") << DuelMap();
        ::setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir_ + "/state").c_str(), 1);
    }
    ~Bench() {
        std::error_code ignored;
        if (!dir_.empty() && !std::getenv("BENCH_NET_PLAY_KEEP")) std::filesystem::remove_all(dir_, ignored);
    }
    bool ok() const { return !dir_.empty(); }

    // One match at `rtt_ms` round trip (a quarter of each way's delay as jitter; 5% lost, 1%
    // doubled and 2% held back on a link that is not loopback alone).
    void Smoothness(int rtt_ms, const char* delay, bool calm) {
        const int jitter = rtt_ms / 10;
        const int each_way = rtt_ms / 2 - jitter / 2;
        const bool impaired = rtt_ms > 0;
        std::vector<std::string> relay_extra = {"--report=1000"};
        if (impaired) relay_extra.insert(relay_extra.end(), {"--duplicate=1", "--reorder=2"});
        const int frames = seconds_ * 60;
        Run run = Start(each_way, jitter, impaired ? 5 : 0, relay_extra, delay, frames, calm);
        run.host->Wait((seconds_ + 60) * 1000);
        run.join->Wait(20000);
        run.relay->Stop();
        const SideLog host = ReadSide(run.host->Out());
        const SideLog join = ReadSide(run.join->Out());
        std::printf("%4d ms round trip, input delay %-4s, %s hands:", rtt_ms, delay, calm ? "calm" : "busy");
        for (const SideLog* side : {&host, &join}) {
            const Jumps j = CountJumps(*side);
            const double minutes = j.pairs / 3600.0;
            std::printf(" %s %5.1f jumps/min >6 px, largest %4.1f px (%d jumps, %.1f min);",
                        side == &host ? "host" : "join", minutes > 0 ? j.over6 / minutes : NAN, j.largest, j.jumps,
                        minutes);
        }
        PressTimes times;
        const int alone = calm ? 60 : 4;
        TimePresses(host, join, alone, times);
        TimePresses(join, host, alone, times);
        std::printf("\n      a turn press on its own screen %.0f frames after the frame that read it (median of %zu;"
                    " most %.0f)",
                    Median(times.own_frames), times.own_frames.size(), Largest(times.own_frames));
        if (calm) {
            std::printf(", on the other's %.0f ms after the press (median of %zu; 90th percentile %.0f)",
                        Median(times.other_ms), times.other_ms.size(), Percentile(times.other_ms, 0.9));
        }
        // Bytes while the match is played: between the reports inside the host's shown frames.
        const std::vector<Report> reports = ReadReports(run.relay->Out());
        const Report* first = nullptr;
        const Report* last = nullptr;
        for (const Report& r : reports) {
            if (host.shown.empty() || r.us < host.shown.front().us || r.us > host.shown.back().us) continue;
            if (!first) first = &r;
            last = &r;
        }
        if (first && last && last->us > first->us) {
            const double s = static_cast<double>(last->us - first->us) / 1e6;
            std::printf("\n      bytes/s host->join %.0f, join->host %.0f", (last->to_join - first->to_join) / s,
                        (last->to_host - first->to_host) / s);
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    // A cut of `cut_ms` both ways once the match has confirmed 300 frames, at 100 ms round
    // trip; how long after the mending each side confirms a frame it had not before.
    void Outage(int cut_ms) {
        Run run = Start(40, 20, 0, {"--cut=" + std::to_string(cut_ms)}, "auto", 60 * (20 + cut_ms / 1000));
        if (!run.join->WaitForOut("confirmed 0 300 ", 60000)) {
            std::printf("outage %d ms: the match did not reach frame 300\n", cut_ms);
            return;
        }
        run.relay->Kill(SIGUSR1);
        const bool mended = run.relay->WaitForOut("mended at ", cut_ms + 5000);
        std::this_thread::sleep_for(std::chrono::seconds(4));
        run.host->Stop();
        run.join->Stop();
        run.relay->Stop();
        const std::string relayed = run.relay->Out();
        const std::size_t at = relayed.find("mended at ");
        if (!mended || at == std::string::npos) {
            std::printf("outage %d ms: the relay never mended the link\n", cut_ms);
            return;
        }
        const long long mended_us = std::atoll(relayed.c_str() + at + 10);
        std::printf("outage %d ms at 100 ms round trip: playing again", cut_ms);
        for (const Child* side : {run.host.get(), run.join.get()}) {
            const SideLog log = ReadSide(side->Out());
            const std::size_t i = FirstAtOrAfter(log.shown, mended_us);
            if (i == 0 || i >= log.shown.size()) {
                std::printf(" %s: no match frame shown after the mending (the match had ended);",
                            side == run.host.get() ? "host" : "join");
                continue;
            }
            const unsigned before = log.shown[i - 1].confirmed;
            std::size_t again = i;
            while (again < log.shown.size() && log.shown[again].confirmed <= before) ++again;
            if (again >= log.shown.size()) {
                std::printf(" %s: not within 4 s;", side == run.host.get() ? "host" : "join");
            } else {
                std::printf(" %s %.0f ms after the mending;", side == run.host.get() ? "host" : "join",
                            static_cast<double>(log.shown[again].us - mended_us) / 1000.0);
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }

private:
    struct Run {
        std::unique_ptr<Child> host, relay, join;
    };

    // The host, the relay in front of it and the joiner through the relay. The host's player
    // leaves after `esc_at` display frames.
    Run Start(int each_way, int jitter, int loss, const std::vector<std::string>& relay_extra, const char* delay,
              int esc_at, bool calm = false) {
        const int host_port = net_test::FreeUdpPort();
        const int relay_port = net_test::FreeUdpPort();
        const std::vector<std::string> both = {"--no-port-mapping", "--real-time", "--show-tanks",
                                               std::string("--input-delay=") + delay};
        std::vector<std::string> host = {NET_PEER_PATH, "--host=" + std::to_string(host_port), "--seed=1",
                                         "--matches=1000", "--esc-at=" + std::to_string(esc_at)};
        std::vector<std::string> join = {NET_PEER_PATH, "--join=127.0.0.1:" + std::to_string(relay_port), "--seed=2"};
        for (std::vector<std::string>* side : {&host, &join}) {
            side->insert(side->end(), both.begin(), both.end());
            if (calm) side->push_back("--calm");
        }
        std::vector<std::string> relay = {NET_RELAY_PATH,        std::to_string(relay_port), std::to_string(host_port),
                                          std::to_string(each_way), std::to_string(jitter),  std::to_string(loss),
                                          "9",                      std::to_string(seconds_ + 300)};
        relay.insert(relay.end(), relay_extra.begin(), relay_extra.end());
        Run run;
        run.host = std::make_unique<Child>(host, dir_, "host");
        run.relay = std::make_unique<Child>(relay, dir_, "relay");
        run.relay->WaitForOut("relay ready", 10000);
        run.join = std::make_unique<Child>(join, dir_, "join");
        return run;
    }

    int seconds_;
    std::string dir_;
};

}  // namespace

int main(int argc, char** argv) {
    int seconds = 120;
    int only_round_trip = -1;
    std::string only_delay = "auto";
    bool calm = false;
    int only_outage = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.starts_with("--seconds=")) seconds = std::max(10, std::atoi(a.c_str() + 10));
        if (a.starts_with("--round-trip=")) only_round_trip = std::atoi(a.c_str() + 13);
        if (a.starts_with("--input-delay=")) only_delay = a.substr(14);
        if (a == "--calm") calm = true;
        if (a.starts_with("--outage=")) only_outage = std::atoi(a.c_str() + 9);
        // Other arguments are the Google benchmarks' (scripts/bench passes its own to all).
    }
    Bench bench(seconds);
    if (!bench.ok()) {
        std::fprintf(stderr, "bench_net_play: cannot make a folder under /tmp\n");
        return 1;
    }
    std::printf("Two real games through the relay, %d s of play a run (5%% lost, 1%% doubled, 2%% held back"
                " where the round trip is not 0)\n",
                seconds);
    if (only_outage >= 0) {
        bench.Outage(only_outage);
        return 0;
    }
    if (only_round_trip >= 0) {
        bench.Smoothness(only_round_trip, only_delay.c_str(), calm);
        return 0;
    }
    for (const bool quiet : {false, true}) {
        bench.Smoothness(0, "auto", quiet);
        for (const int rtt : {100, 300}) {
            bench.Smoothness(rtt, "auto", quiet);
            bench.Smoothness(rtt, "0", quiet);
        }
    }
    for (int cut = 1000; cut <= 5000; cut += 1000) bench.Outage(cut);
    return 0;
}
