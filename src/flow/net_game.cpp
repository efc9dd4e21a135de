// The network game: one machine hosts (green), the other joins (red). Each side samples its
// player's keys every frame it plays and sends them; the rollback session puts the match
// together, and the match loop plays it as it plays every match, with its sounds.
#include "flow/net_game.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "flow/match_loop.h"
#include "flow/net_reach.h"
#include "flow/net_screens.h"
#include "flow/match_recording.h"
#include "flow/screen_pads.h"
#include "netplay/input_delay.h"
#include "netplay/net_state.h"
#include "netplay/peer.h"
#include "netplay/session.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/net.h"
#include "platform/port_mapping.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "platform/storage.h"

namespace {

using net_screens::message_screen;
using net_screens::show_lines;

// How long a message about the other player stays before the game ends by itself.
constexpr int kGoodbyeMs = 4000;
// How long a leaving side gives its last reliable message to get through.
constexpr int kLeaveFlushMs = 300;
// How long a game that found a desync keeps telling the other game what it needs to find it.
constexpr int kDesyncShareMs = 1000;
// How long the other game has, once connected, to say which game it is.
constexpr int kHelloMs = 5000;
// How long the match may stand still, waiting for the other player's keys, before it says so.
constexpr int kStallShownMs = 250;
// How long the match may wait for the keys of another game that is still heard (its
// keep-alives come) before it ends, saying so: such a game is stuck or broken. One that is
// not heard at all is the link's silence watch's, which ends the match in the same time.
constexpr int kNoMovesMs = platform::kNetSilenceMs;
// Where it says so: the top of the arena's second row of blocks.
constexpr float kStallLineY = 50.0f;
constexpr int kGlyphWidth = 8;  // the built-in font's
// How long the router is given to confirm that it dropped the host's port.
constexpr int kPortMappingEndMs = 1000;

// A map file's bytes, at most the most a message carries; empty with `why` and `status` set
// otherwise (a file that cannot be opened, as in one-keyboard play; one too big to send).
std::string read_map_bytes(const std::string& path, std::string& why, int& status) {
    const platform::StreamRef stream = platform::open_file_stream(path, true, false, &why);
    if (!stream) {
        why = "Cannot open the map file \"" + TArena::ShownPath(path) + "\": " + why;
        status = platform::exit_status::map_unreadable;
        return "";
    }
    std::string bytes;
    char buffer[4096];
    while (std::size_t n = stream->read(buffer, sizeof buffer)) {
        bytes.append(buffer, n);
        if (bytes.size() > netplay::kMaxMapBytes) {
            why = "Cannot play the map \"" + TArena::ShownPath(path) +
                  "\" in a network match: it is larger than the " + std::to_string(netplay::kMaxMapBytes) +
                  " bytes a network match carries";
            status = platform::exit_status::net_map_refused;
            return "";
        }
    }
    return bytes;
}

// Esc, or Back on either pad: leaving, from every screen of the network game.
bool leave_pressed() { return screen_pressed(platform::key::escape, platform::PadButton::back); }

class NetGame;

// The network match as the rollback session plays it, heard as the loop hears every match:
// a frame played again after a rollback sounds only what it adds.
class HeardMatch : public netplay::MatchGame {
public:
    using MatchGame::MatchGame;

    bool Advance(std::uint32_t frame, std::uint8_t host_input, std::uint8_t joiner_input) override {
        const MatchSoundView before = look_before_updates(*Match().green, *Match().red);
        const bool over = MatchGame::Advance(frame, host_input, joiner_input);
        if (replaying_ != nullptr) replaying_->Hear(frame, before, *Match().green, *Match().red);
        return over;
    }
    // While the other side's keys are taken in, the frames played are played again: heard here.
    void HearReplays(MatchHearing* hearing) { replaying_ = hearing; }

private:
    MatchHearing* replaying_ = nullptr;
};

// The match of a network game, as the match loop plays it: each display frame takes in the
// other side's keys (which may take the match back and play it forward again), plays the next
// frame with this side's keys unless the session must wait, and sends them.
class NetFrames : public FrameSource {
public:
    NetFrames(NetGame& net, const KeySet& keys, TMatch start, int start_clock, bool host, int input_delay)
        : net_(net),
          keys_(keys),
          host_(host),
          game_(std::move(start), start_clock),
          session_(game_, host ? 0 : 1, input_delay, netplay::MatchGame::HeldBits()) {}

    netplay::Session& Session() { return session_; }
    // The confirmed frames handed to the recording so far.
    std::uint32_t Recorded() const { return recorded_; }
    // The other side left keeping `frames` frames: this side plays and records them too
    // (their inputs came before its Leave), silently.
    void PlayKnownTo(std::uint32_t frames, MatchRecording& recording) {
        session_.PlayKnownTo(frames);
        Record(&recording);
    }

    TMatch& Match() override { return game_.Match(); }
    int FramesNow(MatchHearing& hearing) override;
    std::optional<std::uint32_t> NextFrame() const override { return session_.Frame(); }
    bool PlayNext(FrameInput& input) override {
        const std::uint32_t frame = session_.Frame();
        session_.Advance(ReadEitherPlayer(keys_).Bits());
        input = game_.PlayedFrame(frame).input;
        // A match ends only when both sides confirm its last frame: Over() says so.
        return false;
    }
    bool FinalWhenPlayed() const override { return false; }
    void AfterFrames(MatchRecording* recording) override;
    bool Finished() const override { return cannot_go_on_; }
    bool NoMoves() const { return no_moves_; }
    bool Over() const override { return session_.ConfirmedOver(); }
    int ShownClock() const override {
        const std::uint32_t frame = session_.Frame();
        return game_.Clock(frame == 0 ? 0 : frame - 1);
    }
    // Drawing ends explosions as the frame's update already did; a copy keeps the session's
    // state out of reach of the picture all the same.
    void DrawMatch() override {
        TMatch shown = game_.Match().Clone();
        shown.DrawPicture(ShownClock());
    }
    void DrawOver() override;
    // Esc leaves at once: the other side hears of it.
    bool EscFinishesFrame() const override { return false; }

private:
    NetGame& net_;
    const KeySet& keys_;
    bool host_;
    HeardMatch game_;
    netplay::Session session_;
    void Record(MatchRecording* recording);

    bool cannot_go_on_ = false;  // a desync, trouble on the link, or no moves from the other game
    bool no_moves_ = false;      // the other game, still heard, sent no keys for kNoMovesMs
    std::uint32_t recorded_ = 0;  // confirmed frames handed to the recording
    std::size_t reported_ = 0;    // confirmed hashes handed to the watch
    // Real time, as the link keeps it: since when the match could not go on.
    bool stalled_ = false;
    std::chrono::steady_clock::time_point stalled_since_ = std::chrono::steady_clock::now();
};

class NetGame {
public:
    NetGame(const NetOptions& options, const KeySet& keys, const platform::ImageRef& explosion,
            const GameSounds& sounds, const NetWatch* watch)
        : options_(options), keys_(keys), explosion_(explosion), sounds_(sounds), watch_(watch) {}

    int Run() {
        Play();
        EndPortMapping();
        // Dropped, never trusted; worth a line for whoever looks into a strange peer.
        if (peer_ && peer_->Malformed() > 0) {
            std::fprintf(stderr, "brakmoor: %llu malformed packets from the other side were dropped\n",
                         static_cast<unsigned long long>(peer_->Malformed()));
        }
        return status_;
    }

private:
    void Play() {
        if (!Connect() || !Handshake()) return;
        for (;;) {
            std::optional<netplay::ArenaChoice> choice = options_.host ? HostChooses() : AwaitChoice();
            if (!choice || !PlayMatch(*choice) || !GameOver()) return;
            peer_->NextMatch();
        }
    }

    // ---- the link ----

    // Esc: the other side hears that we left; this side ends at once.
    bool Leave() {
        if (peer_) peer_->Leave(kLeaveFlushMs);
        status_ = platform::exit_status::ok;
        return false;
    }

    void Say(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& l : lines) all += (all.empty() ? "" : " ") + l;
        std::fprintf(stderr, "brakmoor: %s\n", all.c_str());
        if (watch_ && watch_->on_message) watch_->on_message(all);
    }

    // A screen that ends the game: shown until Esc (or any key and a few seconds, for news
    // of the other player), then `status` (0: the other player left, or the link was lost).
    bool EndWith(const std::vector<std::string>& lines, bool about_other_player,
                 int status = platform::exit_status::ok) {
        Say(lines);
        if (peer_) peer_->Close(0);
        std::vector<std::string> shown = lines;
        shown.push_back(about_other_player ? "Press a key to leave" : "Press 'Esc' to leave");
        message_screen(shown, about_other_player, about_other_player ? kGoodbyeMs : 0, nullptr);
        status_ = status;
        return false;
    }

    // The link ended or the other player left: says so and ends.
    bool LinkTrouble() {
        if (peer_->Ended() == platform::NetEnd::busy) return Busy();
        if (peer_->OtherLeft() || peer_->Ended() == platform::NetEnd::left) {
            return EndWith({"The other player left"}, true);
        }
        return EndWith({"The connection to the other player was lost"}, true);
    }
    bool Busy() {
        return EndWith({"Connection to " + Where() + " refused", "The host is already playing a match"}, false,
                       platform::exit_status::net_no_connection);
    }
    std::string Where() const { return options_.address + ":" + std::to_string(options_.port); }

    // ---- connecting ----

    bool Connect() {
        std::string why;
        platform::NetLinkRef link;
        if (options_.host) {
            link = platform::net_host(options_.port, &why);
            if (!link) {
                return EndWith({"Cannot wait for a player on port " + std::to_string(options_.port), why}, false,
                               platform::exit_status::net_port_unusable);
            }
            if (options_.port_mapping) mapping_ = platform::start_port_mapping(options_.port);
        } else {
            const std::optional<std::string> address = LookUp();
            if (!address) return false;
            link = platform::net_join(*address, options_.port, &why);
            if (!link) {
                return EndWith({"Cannot connect to " + Where(), why}, false, platform::exit_status::net_no_connection);
            }
        }
        peer_.emplace(link);
        const std::vector<std::string> addresses =
            options_.host ? platform::local_addresses() : std::vector<std::string>{};
        while (!peer_->Connected()) {
            if (leave_pressed()) return Leave();
            peer_->Poll();
            if (peer_->Ended() == platform::NetEnd::busy) return Busy();
            if (peer_->Ended() != platform::NetEnd::none) {
                return EndWith({"Connection to " + Where() + " timed out",
                                "No game answered there: is it hosting, and is its port reachable?"},
                               false, platform::exit_status::net_no_connection);
            }
            mute_on_m();
            show_lines(options_.host ? HostWaitingLines(addresses)
                                     : std::vector<std::string>{"Connecting to " + Where(), "Press 'Esc' to leave"});
        }
        return true;
    }

    // The host's name, looked up while the screen keeps drawing: Esc leaves at once, however
    // long the name server takes. The address, or nothing when the game ends here.
    std::optional<std::string> LookUp() {
        const platform::NameLookupRef lookup = platform::start_name_lookup(options_.address);
        for (;;) {
            if (leave_pressed()) return Leave(), std::nullopt;
            const platform::NameLookupResult found = platform::poll_name_lookup(lookup);
            if (found.state == platform::NameLookupResult::State::found) return found.address;
            if (found.state == platform::NameLookupResult::State::failed) {
                EndWith({"Cannot connect to " + Where(), found.why}, false, platform::exit_status::net_no_connection);
                return std::nullopt;
            }
            mute_on_m();
            show_lines({"Looking up " + options_.address + "...", "Press 'Esc' to leave"});
        }
    }

    // The host's waiting screen, drawn anew each frame: the router's answer comes in while
    // it shows.
    std::vector<std::string> HostWaitingLines(const std::vector<std::string>& addresses) const {
        std::vector<std::string> lines = {"Waiting for a player on port " + std::to_string(options_.port)};
        std::optional<platform::PortMappingState> mapping;
        if (mapping_) mapping = platform::poll_port_mapping(mapping_);
        for (std::string& line : reach_lines(options_.port, addresses, mapping)) lines.push_back(std::move(line));
        lines.push_back(options_.auto_input_delay
                            ? "Input delay: auto (from the link's round trip)"
                            : "Input delay: " + std::to_string(options_.input_delay) + " frame" +
                                  (options_.input_delay == 1 ? "" : "s"));
        lines.push_back("Press 'Esc' to leave");
        return lines;
    }

    // The router forgets the port as the game ends, whichever way it ends.
    void EndPortMapping() {
        if (mapping_) platform::end_port_mapping(mapping_, kPortMappingEndMs);
        mapping_.reset();
    }

    // Ends the process with `status` after telling the other side and the router.
    [[noreturn]] void Fail(const std::string& why, int status) {
        if (peer_) peer_->Leave(kLeaveFlushMs);
        EndPortMapping();
        platform::fail(why, status);
    }

    bool Handshake() {
        const std::uint64_t determinism = netplay::DeterminismHash();
        peer_->Greet(BRAKMOOR_VERSION, determinism);
        std::optional<netplay::Hello> theirs;
        // Real time, as the link keeps it: the game's clock may be another's in a test.
        const auto since = std::chrono::steady_clock::now();
        while (!theirs) {
            if (leave_pressed()) return Leave();
            theirs = peer_->TakeHello();
            if (theirs) break;
            if (peer_->Trouble()) return LinkTrouble();
            if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(kHelloMs)) {
                return EndWith({"Connected to " + (options_.host ? std::string("a player") : Where()) +
                                    ", but no greeting came from its game within " +
                                    std::to_string(kHelloMs / 1000) + " s",
                                "Is it a Brakmoor game?"},
                               false, platform::exit_status::net_no_connection);
            }
            show_lines({"Connected; comparing versions", "Press 'Esc' to leave"});
        }
        const std::string mine = std::string(BRAKMOOR_VERSION) + " (protocol " +
                                 std::to_string(netplay::kProtocolVersion) + ")";
        const std::string other = theirs->game_version + " (protocol " + std::to_string(theirs->protocol) + ")";
        if (theirs->protocol != netplay::kProtocolVersion || theirs->game_version != BRAKMOOR_VERSION) {
            return EndWith({"Refused: the versions differ", "This game is version " + mine,
                            "The other game is version " + other},
                           false, platform::exit_status::net_incompatible);
        }
        if (theirs->determinism_hash != determinism) {
            return EndWith({"Refused: the two games compute matches differently",
                            "Both are version " + mine + ", but built differently",
                            "(another compiler or library); a match would not stay in step"},
                           false, platform::exit_status::net_incompatible);
        }
        return true;
    }

    // ---- the arena ----

    std::optional<netplay::ArenaChoice> HostChooses() {
        int arena_number = 0;
        while (arena_number == 0) {
            arena_number = arena_pressed();
            if (leave_pressed()) return Leave(), std::nullopt;
            mute_on_m();
            peer_->Idle();
            if (peer_->Trouble()) return LinkTrouble(), std::nullopt;
            show_lines({"Choose map (1-3)", "The other player waits for your choice"});
        }
        std::string why;
        int status = platform::exit_status::ok;
        const std::string map = read_map_bytes("map" + std::to_string(arena_number) + ".txt", why, status);
        if (!why.empty()) Fail(why, status);
        // The host's map must be playable, as in one-keyboard play: the same refusal, before
        // anything is sent.
        if (const std::string covered = MatchOn(map).CoveredStart(); !covered.empty()) {
            Fail("Cannot play the map \"" + TArena::ShownPath("map" + std::to_string(arena_number) + ".txt") +
                     "\": " + covered,
                 platform::exit_status::net_map_refused);
        }
        // Both sides name their replay of the match by the host's wall clock.
        const platform::LocalTime now = platform::local_time_now();
        const netplay::WallTime started{static_cast<std::uint16_t>(now.year), static_cast<std::uint8_t>(now.month),
                                        static_cast<std::uint8_t>(now.day),   static_cast<std::uint8_t>(now.hour),
                                        static_cast<std::uint8_t>(now.minute), static_cast<std::uint8_t>(now.second)};
        netplay::ArenaChoice choice{peer_->MatchNumber(), static_cast<std::uint8_t>(arena_number),
                                    platform::millisecond_clock(), map, started};
        peer_->OfferArena(choice);
        return choice;
    }

    std::optional<netplay::ArenaChoice> AwaitChoice() {
        for (;;) {
            if (leave_pressed()) return Leave(), std::nullopt;
            mute_on_m();
            if (std::optional<netplay::ArenaChoice> choice = peer_->TakeArena()) return choice;
            if (peer_->Trouble()) return LinkTrouble(), std::nullopt;
            show_lines({"The host is choosing the map"});
        }
    }

    // ---- the match ----

public:
    netplay::Peer& Peer() { return *peer_; }
    const NetWatch* Watch() const { return watch_; }

private:
    bool Desynced(const netplay::ArenaChoice& choice) {
        netplay::Session& session = frames_->Session();
        const std::uint32_t frame = *session.DesyncFrame();
        const netplay::DesyncRecord record{BRAKMOOR_VERSION, options_.host, choice.arena_number, choice.start_clock,
                                           frame, choice.map, &session};
        const std::string path = net_screens::write_desync_record(record);
        const std::vector<std::string> lines = {
            "The two games disagree about frame " + std::to_string(frame) + ": the match is stopped",
            path.empty() ? "No record of the keys could be written" : "The keys of the match are in " + path};
        // The other game finds the fault from this side's hashes and the keys it still lacks:
        // they keep going out for a moment, and the link is closed politely, so it stops at
        // the same frame instead of finding the link lost.
        const int start = platform::millisecond_clock();
        while (!peer_->Trouble() && platform::elapsed_ms(platform::millisecond_clock(), start) < kDesyncShareMs) {
            peer_->TakeMatchMessages(session);
            peer_->SendMatchMessages(session);
            show_lines(lines);
        }
        peer_->Close(kLeaveFlushMs);
        EndWith(lines, false);
        status_ = platform::exit_status::net_desync;
        return false;
    }

    // A new match on the arena of these map bytes.
    TMatch MatchOn(const std::string& map) const { return TMatch::OnMap(map, explosion_); }

    // The fixed delay, or the one the link's round trip calls for (measured by now: the
    // greeting and the arena choice went there and back).
    int InputDelay() const {
        return options_.auto_input_delay ? netplay::input_delay_for_round_trip(platform::net_round_trip_ms(peer_->Link()))
                                         : options_.input_delay;
    }

    bool PlayMatch(const netplay::ArenaChoice& choice) {
        TMatch start = MatchOn(choice.map);
        // The host checks its map; one sent by another build could still cover a start.
        if (const std::string covered = start.CoveredStart(); !covered.empty()) {
            peer_->Leave(0);
            return EndWith({"The host's map cannot be played: " + covered}, false,
                           platform::exit_status::net_map_refused);
        }
        frames_ = std::make_unique<NetFrames>(*this, keys_, std::move(start), choice.start_clock, options_.host,
                                              InputDelay());
        frames_->Session().KeepConfirmedHashes(watch_ && watch_->on_confirmed);
        // Kept as every match is: its confirmed frames, among the automatic saves and in the
        // file --record names.
        replay::About about{BRAKMOOR_VERSION, choice.map};
        about.network = true;
        MatchRecording recording(about, options_.record_file);
        if (choice.started.month != 0) {
            const netplay::WallTime& t = choice.started;
            recording.NameByTime({t.year, t.month, t.day, t.hour, t.minute, t.second});
        }
        bool quit = false;
        const LoopEnd end = play_match(*frames_, sounds_, &recording, quit);
        netplay::Session& session = frames_->Session();
        if (end == LoopEnd::over) {
            recording.Keep(true);
            return true;
        }
        // Both sides keep the same frames of a match that ends early: those the side that
        // left had confirmed, or, when the link is lost, those this side knows both had.
        if (end == LoopEnd::left) {
            const std::uint32_t kept = frames_->Recorded();
            peer_->LeaveKeeping(session, kept, kLeaveFlushMs);
            recording.KeepOnlyFirst(kept);
            recording.Keep(false);
            status_ = platform::exit_status::ok;
            return false;
        }
        if (session.DesyncFrame()) {
            recording.Keep(false);
            return Desynced(choice);
        }
        // The other game is heard but sends no keys: this side leaves as by Esc, saying why.
        if (frames_->NoMoves()) {
            const std::uint32_t kept = frames_->Recorded();
            peer_->LeaveKeeping(session, kept, kLeaveFlushMs);
            recording.KeepOnlyFirst(kept);
            recording.Keep(false);
            return EndWith({"The other player's game has sent no moves for " + std::to_string(kNoMovesMs / 1000) + " s"},
                           true);
        }
        if (const std::optional<std::uint32_t> kept = peer_->OtherKept()) {
            frames_->PlayKnownTo(*kept, recording);
            recording.KeepOnlyFirst(*kept);
        } else {
            recording.KeepOnlyFirst(session.BothConfirmed());
        }
        // The other side may have left from its game-over screen, the match over there.
        recording.Keep(session.ConfirmedOver());
        return LinkTrouble();
    }

    // ---- game over ----

    // The one game-over screen, the link served each frame: the joiner plays on when the
    // host does; the host's P starts the next match once the other side has all our keys.
    bool GameOver() {
        netplay::Session& session = frames_->Session();
        const TMatch& match = frames_->Match();
        platform::flush_keyboard();
        bool link_ended = false;
        const auto serve_link = [&](bool more_asked) -> std::optional<bool> {
            peer_->TakeMatchMessages(session);
            if (!options_.host && peer_->TakeAgain()) return true;
            if (peer_->Trouble()) {
                link_ended = true;
                return LinkTrouble();
            }
            // The other side may still lack some of our last keys to see the end for itself.
            peer_->SendMatchMessages(session);
            if (more_asked && session.PeerHasAll()) {
                peer_->SendAgain();
                return true;
            }
            return std::nullopt;
        };
        const AfterGameOver after = options_.host ? AfterGameOver::play_again : AfterGameOver::host_decides;
        if (game_over_screen(*match.green, *match.red, sounds_, after, serve_link)) return true;
        if (link_ended) return false;
        // The other side may not have seen the end yet: it keeps the whole match too.
        peer_->LeaveKeeping(session, session.ConfirmedFrame(), kLeaveFlushMs);
        status_ = platform::exit_status::ok;
        return false;
    }

    NetOptions options_;
    KeySet keys_;
    platform::ImageRef explosion_;
    const GameSounds& sounds_;
    const NetWatch* watch_;
    platform::PortMappingRef mapping_;  // the host's router asked for its port; null otherwise
    std::optional<netplay::Peer> peer_;  // once there is a link
    std::unique_ptr<NetFrames> frames_;  // the match in play, or the last one
    int status_ = platform::exit_status::ok;
};

int NetFrames::FramesNow(MatchHearing& hearing) {
    game_.HearReplays(&hearing);
    net_.Peer().TakeMatchMessages(session_);
    game_.HearReplays(nullptr);
    hearing.Forget(session_.ConfirmedFrame());
    if (session_.DesyncFrame() || net_.Peer().Trouble()) {
        cannot_go_on_ = true;
        return 0;
    }
    if (const NetWatch* watch = net_.Watch(); watch && watch->on_match_frame) {
        watch->on_match_frame(game_.Match(), host_);
    }
    const bool can_advance = session_.CanAdvance();
    const auto now = std::chrono::steady_clock::now();
    if (!can_advance && !stalled_) stalled_since_ = now;
    stalled_ = !can_advance;
    if (stalled_ && std::chrono::duration_cast<std::chrono::milliseconds>(now - stalled_since_).count() >= kNoMovesMs &&
        platform::net_quiet_ms(net_.Peer().Link()) < kNoMovesMs / 2) {
        no_moves_ = true;
        cannot_go_on_ = true;
        return 0;
    }
    if (can_advance && !session_.ShouldSlowDown()) return 1;
    session_.NoteWait();
    return 0;
}

void NetFrames::AfterFrames(MatchRecording* recording) {
    if (!cannot_go_on_) net_.Peer().SendMatchMessages(session_);
    Record(recording);
    const NetWatch* watch = net_.Watch();
    if (!watch || !watch->on_confirmed) return;
    const std::vector<std::uint64_t>& hashes = session_.ConfirmedHashes();
    for (; reported_ < hashes.size(); ++reported_) {
        watch->on_confirmed(net_.Peer().MatchNumber(), static_cast<std::uint32_t>(reported_), hashes[reported_]);
    }
}

void NetFrames::Record(MatchRecording* recording) {
    for (; recorded_ < session_.ConfirmedFrame(); ++recorded_) {
        const netplay::MatchGame::Played& played = game_.PlayedFrame(recorded_);
        if (recording != nullptr) recording->Add(played.input, played.after);
    }
}

void NetFrames::DrawOver() {
    if (!stalled_) return;
    const auto stalled_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stalled_since_)
            .count();
    if (stalled_ms < kStallShownMs) return;
    // Over the frozen match, in the middle, under the life icons.
    const std::string line = "Waiting for the other player... " + std::to_string(stalled_ms / 1000) + " s (Esc leaves)";
    platform::reset_draw_state();
    platform::set_draw_color(255, 255, 255);
    const int x = (platform::kDisplayWidth - kGlyphWidth * static_cast<int>(line.size())) / 2;
    platform::draw_text(line, static_cast<float>(x), kStallLineY);
}

}  // namespace

int play_net_game(const NetOptions& options, const KeySet& keys, const platform::ImageRef& explosion,
                  const GameSounds& sounds, const NetWatch* watch) {
    NetGame game(options, keys, explosion, sounds, watch);
    return game.Run();
}
