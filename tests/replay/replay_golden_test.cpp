// Recorded matches that pin the rules: under tests/replays/, a minute or so on each shipped
// map of two players pressing random keys, and one match against each computer level, each
// with the state of both tanks and their bullets every 60 frames beside it (NAME.states).
// Each is played again on the headless backend; a change to any rule of the tanks or the
// bullets fails with the first checkpoint that differs and the fields that differ there.
//
// With BRAKMOOR_UPDATE_REPLAYS=1 in the environment the tests record the matches anew
// instead (the game itself writes each file, through --record), with the game as it is now;
// that is how they are refreshed after a change meant to alter play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "flow/flow.h"
#include "flow/flow_fixture.h"
#include "platform/process.h"
#include "replay/replay.h"
#include "support/map_files.h"

namespace flowtest {
namespace {

bool updating() {
    const char* value = std::getenv("BRAKMOOR_UPDATE_REPLAYS");
    return value != nullptr && std::string(value) == "1";
}

struct Recording {
    const char* name;
    int map;  // the shipped map it is played on
    std::optional<computer::Level> computer;
    unsigned seed;  // of the random keys
};

const Recording kRecordings[] = {
    {"map1-random", 1, std::nullopt, 101}, {"map2-random", 2, std::nullopt, 202},
    {"map3-random", 3, std::nullopt, 303}, {"map1-easy", 1, computer::Level::easy, 404},
    {"map2-normal", 2, computer::Level::normal, 505}, {"map3-hard", 3, computer::Level::hard, 606},
};

// Shown by gtest when a case fails.
void PrintTo(const Recording& r, std::ostream* out) { *out << r.name; }

constexpr int kMatchFrames = 3600;  // a minute, unless a tank loses its last life sooner

std::string path_of(const Recording& r, const char* extension) {
    return std::string(BRAKMOOR_REPLAYS_DIR) + "/" + r.name + extension;
}

// What the states file holds of one tank after a frame: every field the rules carry from
// frame to frame, its bullet's included.
std::string tank_state(const TTank& t) {
    std::ostringstream s;
    s << "x=" << t.x << " y=" << t.y << " prev_x=" << t.prev_x << " prev_y=" << t.prev_y << " angle=" << t.angle
      << " lives=" << t.lives << " dx=" << t.dx << " dy=" << t.dy << " hit_time=" << t.hit_time
      << " exploding=" << t.exploding;
    if (t.bullet) {
        const TBullet& b = *t.bullet;
        s << " bullet=yes bullet.x=" << b.x << " bullet.y=" << b.y << " bullet.birth_time=" << b.birth_time
          << " bullet.dx=" << b.dx << " bullet.dy=" << b.dy << " bullet.expired=" << b.expired;
    } else {
        s << " bullet=none";
    }
    return s.str();
}

std::map<std::string, std::string> fields_of(const std::string& state) {
    std::map<std::string, std::string> fields;
    std::istringstream words(state);
    for (std::string word; words >> word;) {
        const std::size_t eq = word.find('=');
        fields[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
    }
    return fields;
}

// "green.x is 104, recorded 102; ..." for every field that differs. A bullet that is there
// on one side only is told by its "bullet" field alone.
std::string differences(const std::string& side, const std::string& played, const std::string& recorded) {
    const auto now = fields_of(played), then = fields_of(recorded);
    std::string out;
    std::map<std::string, std::string> all = now;
    all.insert(then.begin(), then.end());
    for (const auto& [field, value] : all) {
        const auto a = now.find(field), b = then.find(field);
        const std::string is = a == now.end() ? "absent" : a->second;
        const std::string was = b == then.end() ? "absent" : b->second;
        if (a == now.end() || b == then.end()) continue;
        if (is != was) out += side + "." + field + " is " + is + ", recorded " + was + "; ";
    }
    return out;
}

// The states file: "FRAME green FIELDS" and "FRAME red FIELDS" every 60 frames, then one
// line "end FRAMES by_lives|abandoned".
std::string states_of(const replay::Replay& replay) {
    std::ostringstream out;
    out << "# The state of both tanks after every 60 frames of the replay beside, and how it ends.\n";
    replay::Playback playback(replay, nullptr);
    bool over = false;
    while (!playback.finished()) {
        playback.Step(over);
        if (playback.frame() % replay::kCheckpointFrames != 0) continue;
        out << playback.frame() << " green " << tank_state(*playback.match().green) << "\n";
        out << playback.frame() << " red " << tank_state(*playback.match().red) << "\n";
    }
    out << "end " << playback.frame() << (over ? " by_lives" : " abandoned") << "\n";
    return out.str();
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

GameOptions g_options;
int RunGame() { return main_program(g_options); }

class GoldenReplay : public FlowTest, public ::testing::WithParamInterface<Recording> {
protected:
    // Plays the match through the whole program, the game writing the replay with --record.
    // The random player presses keys as a person might: drive held for a while, turns and
    // shots now and then; and now and then a frame comes late, as on a busy machine.
    void RecordAnew(const Recording& r) {
        WriteMap(r.map, mapfiles::bytes(mapfiles::path(BRAKMOOR_MAPS_DIR, r.map)));
        g_options = GameOptions{};
        g_options.computer = r.computer;
        g_options.record_file = path_of(r, ".brakmoor-replay");
        std::mt19937 random(r.seed);
        const auto chance = [&](unsigned in) { return random() % in == 0; };
        struct Keys {
            int left, right, forward, fire;
        };
        std::vector<Keys> players{{key::green_left, key::green_right, key::green_forward, key::green_fire}};
        if (!r.computer) players.push_back({key::red_left, key::red_right, key::red_forward, key::red_fire});
        std::vector<bool> driving(players.size(), false);
        int match_frames = 0;
        bool ended = false;
        const auto play = [&](int frame) {
            if (frame == 0) headless::tap_key(key::digit1 + r.map - 1);
            if (frame < 1 || ended) return;
            if (shows_game_over() || ++match_frames >= kMatchFrames) {
                headless::tap_key(key::esc);
                ended = true;
                return;
            }
            for (std::size_t p = 0; p < players.size(); ++p) {
                if (chance(driving[p] ? 90 : 40)) {
                    driving[p] = !driving[p];
                    driving[p] ? headless::press_key(players[p].forward) : headless::release_key(players[p].forward);
                }
                if (chance(45)) headless::tap_key(chance(2) ? players[p].left : players[p].right);
                if (chance(50)) headless::tap_key(players[p].fire);
            }
            if (chance(60)) headless::advance_clock(static_cast<int>(1 + random() % 40));
        };
        ASSERT_EQ(Run({pressed("Windowed")}, Timeline{}, play, kMatchFrames + 100, RunGame), platform::exit_status::ok);
        std::string why;
        const std::optional<replay::Replay> replay = replay::Load(*g_options.record_file, &why);
        ASSERT_TRUE(replay) << why;
        std::ofstream(path_of(r, ".states"), std::ios::binary) << states_of(*replay);
        std::printf("%s: %u frames, %zu bytes, %s\n", r.name, replay->frames, replay::Encode(*replay).size(),
                    replay->end == replay::End::by_lives ? "ended by lives" : "left at its end");
    }
};

TEST_P(GoldenReplay, PlaysAsRecorded) {
    const Recording& r = GetParam();
    if (updating()) {
        RecordAnew(r);
        return;
    }
    // The tanks' images take part in every hit and every stop at a block.
    static const bool registered = (register_embedded_images(), true);
    (void)registered;
    std::vector<std::uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(platform::read_file(path_of(r, ".brakmoor-replay"), replay::kMaxFileBytes, bytes, &why))
        << path_of(r, ".brakmoor-replay") << ": " << why << "; record it with BRAKMOOR_UPDATE_REPLAYS=1";
    const std::optional<replay::Replay> replay = replay::Decode(bytes, &why);
    ASSERT_TRUE(replay) << why;
    EXPECT_EQ(replay->about.computer, r.computer.has_value());

    // The recorded states, by frame and side.
    std::map<std::pair<int, std::string>, std::string> recorded;
    std::string recorded_end;
    std::istringstream lines(read_text(path_of(r, ".states")));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string first, side;
        words >> first;
        if (first == "end") {
            recorded_end = line;
            continue;
        }
        words >> side;
        std::string rest;
        std::getline(words, rest);
        recorded[{std::stoi(first), side}] = rest.substr(rest.find_first_not_of(' '));
    }
    ASSERT_EQ(recorded.size(), 2 * replay->checkpoints.size()) << path_of(r, ".states");

    replay::Playback playback(*replay, nullptr);
    bool over = false;
    int agreed = 0;
    while (!playback.finished()) {
        playback.Step(over);
        const int frame = static_cast<int>(playback.frame());
        if (frame % static_cast<int>(replay::kCheckpointFrames) != 0) continue;
        const std::string differ = differences("green", tank_state(*playback.match().green), recorded[{frame, "green"}]) +
                                   differences("red", tank_state(*playback.match().red), recorded[{frame, "red"}]);
        ASSERT_EQ(differ, "") << r.name << ": the match parts from its recording by frame " << frame
                              << " (the states still agreed at frame " << agreed
                              << "); if the change is meant, record the matches anew with BRAKMOOR_UPDATE_REPLAYS=1";
        agreed = frame;
    }
    EXPECT_EQ("end " + std::to_string(playback.frame()) + (over ? " by_lives" : " abandoned"), recorded_end);
    // The file's own checkpoints agree too, so the game itself will show it.
    EXPECT_TRUE(replay::Verify(*replay, &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Recordings, GoldenReplay, ::testing::ValuesIn(kRecordings),
                         [](const ::testing::TestParamInfo<Recording>& param) {
                             std::string name = param.param.name;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

}  // namespace
}  // namespace flowtest
