// Two rollback sessions joined by a link that delays, reorders and drops packets, played
// in one process frame by frame: both confirm exactly the match that the same keys give
// when played straight through, end it in the same frame, and hear each sound once.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "flow/match_sounds.h"
#include "net_match.h"
#include "netplay/net_state.h"
#include "netplay/session.h"

namespace {

using namespace net_test;
using netplay::Session;

constexpr int kHost = 0;
constexpr int kJoiner = 1;

// A one-way link counted in display frames: each packet arrives after a random delay of
// `delay` to `delay + jitter` frames (so later ones may overtake), or is lost.
struct Link {
    int delay = 0;
    int jitter = 0;
    int loss_percent = 0;
    std::mt19937 rng;
    std::multimap<std::uint64_t, std::vector<std::uint8_t>> in_flight;  // by arrival tick

    void Send(std::uint64_t now, const netplay::Message& m) {
        std::uniform_int_distribution<int> d(0, 99);
        if (d(rng) < loss_percent) return;
        std::uniform_int_distribution<int> j(0, jitter);
        in_flight.emplace(now + static_cast<std::uint64_t>(delay + j(rng)), netplay::Encode(m));
    }
    // The packets due by `now`, decoded as the receiving game decodes them.
    std::vector<netplay::Message> Arrived(std::uint64_t now) {
        std::vector<netplay::Message> out;
        while (!in_flight.empty() && in_flight.begin()->first <= now) {
            const auto& bytes = in_flight.begin()->second;
            std::optional<netplay::Message> m = netplay::Decode(bytes.data(), bytes.size());
            EXPECT_TRUE(m);
            if (m) out.push_back(*m);
            in_flight.erase(in_flight.begin());
        }
        return out;
    }
};

struct Conditions {
    const char* name;
    int map;
    int delay;
    int jitter;
    int loss_percent;
    int input_delay;
};

class SessionPair : public ::testing::TestWithParam<Conditions> {
protected:
    void SetUp() override { FreshProcess(); }
};

// The match one side plays, heard as the game hears it: every frame the session plays, the
// first time or again after a rollback, goes through the match loop's rule for sounds.
// What it started is noted as (frame, tank 0 green / 1 red, sound 0 shot / 2 explosion).
class HeardGame : public netplay::MatchGame {
public:
    explicit HeardGame(TMatch start) : MatchGame(std::move(start), kStartClock) {}

    bool Advance(std::uint32_t frame, std::uint8_t host_input, std::uint8_t joiner_input) override {
        const MatchSoundView before = look_before_updates(*Match().green, *Match().red);
        const bool over = MatchGame::Advance(frame, host_input, joiner_input);
        for (const MatchHearing::Started& s : hearing.Hear(frame, before, *Match().green, *Match().red)) {
            const int kind = s.sound == &sounds.shot ? 0 : s.sound == &sounds.explosion ? 2 : 1;
            if (!heard.emplace(frame, s.tank, kind).second) ++heard_twice;
        }
        return over;
    }

    GameSounds sounds;  // no takes: nothing is played, what would be is noted
    MatchHearing hearing{sounds};
    std::set<std::tuple<std::uint32_t, int, int>> heard;
    int heard_twice = 0;
};

// One side of the match: its game and session, the keys its player presses.
struct Peer {
    Peer(TMatch start, int player, int input_delay, const std::vector<TankInput>* hands_)
        : game(std::move(start)), session(game, player, input_delay, netplay::MatchGame::HeldBits()), hands(hands_) {}

    HeardGame game;
    Session session;
    const std::vector<TankInput>* hands;
    std::uint32_t sampled = 0;

    void Tick(std::uint64_t now, Link& out) {
        if (session.CanAdvance() && !session.ShouldSlowDown()) {
            const TankInput sample = sampled < hands->size() ? (*hands)[sampled] : TankInput{};
            ++sampled;
            session.Advance(sample.Bits());
        } else {
            session.NoteWait();
        }
        if (auto inputs = session.OutgoingInputs(0, true)) out.Send(now, *inputs);
        for (const auto& h : session.TakeOutgoingHashes(0)) out.Send(now, h);
        game.hearing.Forget(session.ConfirmedFrame());
    }
    void Receive(const std::vector<netplay::Message>& messages) {
        for (const auto& m : messages) {
            if (const auto* in = std::get_if<netplay::Inputs>(&m)) {
                session.TakeAck(in->ack);
                session.TakeRemote(in->first_frame, in->samples, in->advantage);
            } else if (const auto* h = std::get_if<netplay::StateHash>(&m)) {
                session.TakeRemoteHash(h->frame, h->hash);
            }
        }
    }
};

TEST_P(SessionPair, BothConfirmTheStraightMatch) {
    const Conditions c = GetParam();
    const TArenaRef arena = ShippedArena(c.map);
    constexpr std::size_t kFrames = 5000;
    const std::vector<TankInput> green_hands = RandomSamples(11u + static_cast<unsigned>(c.map), kFrames);
    const std::vector<TankInput> red_hands = RandomSamples(22u + static_cast<unsigned>(c.map), kFrames);
    // A delayed side's keys act input_delay frames late; the straight match plays them so.
    std::vector<TankInput> green_acts(static_cast<std::size_t>(c.input_delay));
    green_acts.insert(green_acts.end(), green_hands.begin(), green_hands.end() - c.input_delay);
    std::vector<TankInput> red_acts(static_cast<std::size_t>(c.input_delay));
    red_acts.insert(red_acts.end(), red_hands.begin(), red_hands.end() - c.input_delay);
    const StraightPlay straight = PlayStraight(arena, green_acts, red_acts);

    Peer green(TMatch::Create(arena, nullptr), kHost, c.input_delay, &green_hands);
    Peer red(TMatch::Create(arena, nullptr), kJoiner, c.input_delay, &red_hands);
    green.session.KeepConfirmedHashes(true);
    red.session.KeepConfirmedHashes(true);
    Link to_red{c.delay, c.jitter, c.loss_percent, std::mt19937(1), {}};
    Link to_green{c.delay, c.jitter, c.loss_percent, std::mt19937(2), {}};
    std::uint64_t tick = 0;
    for (; tick < 4 * kFrames; ++tick) {
        // The joining side starts a little later, as it does over a real link.
        green.Tick(tick, to_red);
        if (tick >= static_cast<std::uint64_t>(c.delay)) red.Tick(tick, to_green);
        red.Receive(to_red.Arrived(tick));
        green.Receive(to_green.Arrived(tick));
        if (green.session.ConfirmedOver() && red.session.ConfirmedOver()) break;
        if (green.session.ConfirmedFrame() >= kFrames - 10 && red.session.ConfirmedFrame() >= kFrames - 10) break;
    }

    for (const Peer* p : {&green, &red}) {
        const std::vector<std::uint64_t>& hashes = p->session.ConfirmedHashes();
        ASSERT_GE(hashes.size(), std::min<std::size_t>(straight.hashes.size(), kFrames - 10));
        for (std::size_t f = 0; f < hashes.size(); ++f) {
            ASSERT_EQ(hashes[f], straight.hashes[f]) << (p == &green ? "green" : "red") << " frame " << f;
        }
        EXPECT_EQ(p->session.ConfirmedOver(), straight.over);
        EXPECT_FALSE(p->session.DesyncFrame());
        EXPECT_EQ(p->game.heard_twice, 0);
        // Every shot and hit that happened in a confirmed frame was heard, whichever side
        // learned of it late.
        for (const auto& event : straight.shots_and_hits) {
            if (std::get<0>(event) >= hashes.size()) continue;
            EXPECT_TRUE(p->game.heard.count(event)) << "frame " << std::get<0>(event) << " tank " << std::get<1>(event)
                                               << " sound " << std::get<2>(event);
        }
    }
    if (c.delay > 0) {
        EXPECT_GT(green.session.Stats().rollbacks + red.session.Stats().rollbacks, 0u);
        EXPECT_LE(green.session.Stats().longest_rollback, Session::kMaxPrediction);
    }
    std::printf("%s: %llu ticks for %zu frames; rollbacks %llu/%llu, replayed %llu/%llu, waits %llu/%llu\n",
                c.name, static_cast<unsigned long long>(tick), straight.hashes.size(),
                static_cast<unsigned long long>(green.session.Stats().rollbacks),
                static_cast<unsigned long long>(red.session.Stats().rollbacks),
                static_cast<unsigned long long>(green.session.Stats().frames_replayed),
                static_cast<unsigned long long>(red.session.Stats().frames_replayed),
                static_cast<unsigned long long>(green.session.Stats().waits),
                static_cast<unsigned long long>(red.session.Stats().waits));
}

INSTANTIATE_TEST_SUITE_P(
    Links, SessionPair,
    ::testing::Values(Conditions{"map1_at_once", 1, 0, 0, 0, 0}, Conditions{"map1_lossy", 1, 3, 2, 5, 0},
                      Conditions{"map2_lossy", 2, 3, 2, 5, 0}, Conditions{"map3_lossy", 3, 3, 2, 5, 0},
                      Conditions{"map2_slow_and_bad", 2, 6, 4, 20, 0},
                      Conditions{"map3_input_delay_2", 3, 3, 2, 5, 2}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Two sides whose states part (here one of them starts with its green tank turned, which
// the other never saw) find out from the hashes they exchange, both at the same frame, and play no further
// confirmed frames without saying so.
TEST(SessionDesync, BothSidesNameTheFirstHashedFrameThatDiffers) {
    FreshProcess();
    const TArenaRef arena = ShippedArena(1);
    TMatch odd = TMatch::Create(arena, nullptr);
    odd.green->angle = 315;
    const std::vector<TankInput> green_hands = RandomSamples(5, 200);
    const std::vector<TankInput> red_hands = RandomSamples(6, 200);
    Peer green(TMatch::Create(arena, nullptr), kHost, 0, &green_hands);
    Peer red(std::move(odd), kJoiner, 0, &red_hands);
    Link to_red{2, 1, 0, std::mt19937(1), {}};
    Link to_green{2, 1, 0, std::mt19937(2), {}};
    for (std::uint64_t tick = 0; tick < 150; ++tick) {
        green.Tick(tick, to_red);
        red.Tick(tick, to_green);
        red.Receive(to_red.Arrived(tick));
        green.Receive(to_green.Arrived(tick));
    }
    ASSERT_TRUE(green.session.DesyncFrame());
    ASSERT_TRUE(red.session.DesyncFrame());
    EXPECT_EQ(*green.session.DesyncFrame(), Session::kHashInterval);
    EXPECT_EQ(*red.session.DesyncFrame(), Session::kHashInterval);
}

// A side that started early gives up a display frame now and then until the two play the
// same frame at the same time, instead of running into the prediction limit and stopping.
TEST(SessionPace, TheSideAheadSlowsDownGentlyUntilBothAreInStep) {
    FreshProcess();
    const TArenaRef arena = ShippedArena(2);
    const std::vector<TankInput> green_hands = RandomSamples(7, 2000);
    const std::vector<TankInput> red_hands = RandomSamples(8, 2000);
    Peer green(TMatch::Create(arena, nullptr), kHost, 0, &green_hands);
    Peer red(TMatch::Create(arena, nullptr), kJoiner, 0, &red_hands);
    Link to_red{3, 0, 0, std::mt19937(1), {}};
    Link to_green{3, 0, 0, std::mt19937(2), {}};
    constexpr std::uint64_t kHeadStart = 6;
    netplay::SessionStats at_start;
    for (std::uint64_t tick = 0; tick < 1200; ++tick) {
        // Until the first keys come back, green can only play ahead to the limit and wait.
        if (tick == 20) at_start = green.session.Stats();
        green.Tick(tick, to_red);
        if (tick >= kHeadStart) red.Tick(tick, to_green);
        red.Receive(to_red.Arrived(tick));
        green.Receive(to_green.Arrived(tick));
    }
    // Green began six frames ahead; now the two are within a frame of each other, having
    // got there one given-up frame at a time, never by stopping at the limit.
    const int lead = static_cast<int>(green.session.Frame()) - static_cast<int>(red.session.Frame());
    EXPECT_LE(std::abs(lead), 1);
    EXPECT_GE(green.session.Stats().slow_downs, 2u);
    EXPECT_LE(green.session.Stats().slow_downs, 8u);
    const netplay::SessionStats& st = green.session.Stats();
    EXPECT_EQ(st.waits - at_start.waits, st.slow_downs - at_start.slow_downs);
}

}  // namespace

namespace {

// The other side's keys for frames not yet known are guessed from the last known frame: a
// held drive goes on, but a turn or fire press is an edge (read once, then gone) and is
// never repeated. Rollback mends every guess before its frame is confirmed, so only the
// frames played on a guess show it: these are looked at before the other side's keys come.
struct PredictionCase {
    const char* name;
    TankInput last_known;  // the host's keys in the last frame this side knows
};

class Prediction : public ::testing::TestWithParam<PredictionCase> {
protected:
    void SetUp() override { FreshProcess(); }
};

TEST_P(Prediction, RepeatsAHeldDriveButNeverAPress) {
    const TankInput last = GetParam().last_known;
    constexpr std::uint32_t kKnown = 20;
    constexpr std::uint32_t kGuessed = 6;
    netplay::MatchGame game(TMatch::Create(ShippedArena(1), nullptr), kStartClock);
    Session session(game, kJoiner, 0, netplay::MatchGame::HeldBits());
    // The host drove up to here and pressed nothing; then its last known frame.
    std::vector<std::uint8_t> host(kKnown - 1, TankInput{false, false, true, false}.Bits());
    host.push_back(last.Bits());
    session.TakeRemote(0, host, 0);
    for (std::uint32_t f = 0; f < kKnown; ++f) session.Advance(0);

    const TTank& green = *game.Match().green;
    for (std::uint32_t f = kKnown; f < kKnown + kGuessed; ++f) {
        ASSERT_TRUE(session.CanAdvance());
        const float angle = green.angle;
        const int x = green.x, y = green.y;
        const bool had_bullet = green.bullet != nullptr;
        session.Advance(0);
        SCOPED_TRACE("guessed frame " + std::to_string(f));
        ASSERT_LT(session.ConfirmedFrame(), f + 1) << "the frame must still be a guess";
        EXPECT_EQ(TankInput::FromBits(session.AssumedRemote(f)), (TankInput{false, false, last.forward, false}));
        // What the guess did to the host's tank: no turn, no new shot, a step while it drives.
        EXPECT_EQ(green.angle, angle);
        if (!had_bullet) {
            EXPECT_EQ(green.bullet, nullptr);
        }
        EXPECT_EQ(green.x != x || green.y != y, last.forward);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LastKnownKeys, Prediction,
    ::testing::Values(PredictionCase{"drive_held", {false, false, true, false}},
                      PredictionCase{"drive_and_turn_left", {true, false, true, false}},
                      PredictionCase{"drive_and_fire", {false, false, true, true}},
                      PredictionCase{"turn_right_standing", {false, true, false, false}},
                      PredictionCase{"fire_standing", {false, false, false, true}},
                      PredictionCase{"every_key", {true, true, true, true}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
