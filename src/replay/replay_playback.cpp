// A recorded match played again, checked before anyone watches it, and loaded from a file.
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "arena/arena.h"
#include "platform/process.h"
#include "platform/storage.h"
#include "replay/replay.h"
#include "replay/replay_viewer.h"

namespace replay {
namespace {

// A number of frames as the time they play for: "1:02:03" or "2:03".
std::string PlayingTime(std::uint32_t frames) {
    const std::uint32_t seconds = frames / 60;
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    }
    return text;
}

bool Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

}  // namespace

Playback::Playback(const Replay& replay, const platform::ImageRef& explosion)
    : reader_(replay), match_(TMatch::OnMap(replay.about.map, explosion)), clock_(replay.first_clock) {}

FrameInput Playback::Step(bool& over) {
    FrameInput input;
    // A decoded replay's changes are whole; should the reader still refuse, the frame
    // gets no keys and the clock stays, which Verify would have caught.
    reader_.Next(input);
    over = match_.Update(input);
    clock_ = input.clock;
    return input;
}

bool Verify(const Replay& replay, std::string* why, Snapshots* snapshots,
            const std::function<void(std::uint32_t played)>& progress) {
    Playback playback(replay, nullptr);
    // The game refuses such a map when a match starts, so no match was ever played on it.
    if (const std::string covered = playback.match().CoveredStart(); !covered.empty()) {
        return Refuse(why, "its map cannot be played: " + covered);
    }
    if (snapshots) snapshots->Start(replay, playback);
    bool over = false;
    while (!playback.finished()) {
        if (over) {
            return Refuse(why, "its inputs go on after its match ended (at frame " + std::to_string(playback.frame()) +
                                   " of " + std::to_string(replay.frames) + ")");
        }
        playback.Step(over);
        if (snapshots) snapshots->Offer(playback);
        const std::uint32_t played = playback.frame();
        if (played % kCheckpointFrames == 0 &&
            playback.match().StateHash() != replay.checkpoints[played / kCheckpointFrames - 1]) {
            if (replay.about.game_version == BRAKMOOR_VERSION) {
                return Refuse(why, "its match plays differently from the one it records by frame " +
                                       std::to_string(played) + ", though it was made by this version (" +
                                       replay.about.game_version +
                                       "): the file was altered, or made by a build that computes matches differently");
            }
            return Refuse(why, "this version of the game plays it differently from the one that recorded it (" +
                                   replay.about.game_version + "): they part by frame " + std::to_string(played));
        }
        if (progress && played % kProgressFrames == 0) progress(played);
    }
    if (replay.end == End::by_lives && !over) {
        return Refuse(why, "it says its match ended by lives, but its last frame does not end it");
    }
    if (replay.end == End::abandoned && over) {
        return Refuse(why, "it says its match was left unfinished, but its last frame ends it by lives");
    }
    return true;
}

std::optional<Replay> Load(const std::string& path, std::string* message, Snapshots* snapshots, int quiet_ms) {
    std::string why;
    std::vector<std::uint8_t> bytes;
    std::optional<Replay> replay;
    // A long match takes a while to play through: past the quiet time, the player hears
    // what the game is doing, and how far it is.
    using Clock = std::chrono::steady_clock;
    Clock::time_point next_word = Clock::now() + std::chrono::milliseconds(quiet_ms);
    const auto progress = [&](std::uint32_t played) {
        const Clock::time_point now = Clock::now();
        if (now < next_word) return;
        next_word = now + std::chrono::seconds(5);
        platform::warn("checking the replay \"" + path + "\" before it is shown: its match of " +
                       PlayingTime(replay->frames) + " is played through; " +
                       std::to_string(std::uint64_t{played} * 100 / replay->frames) + "% done");
    };
    if (!platform::read_file(path, kMaxFileBytes, bytes, &why)) {
        why = "cannot be read: " + why;
    } else if (!(replay = Decode(bytes, &why))) {
        why = "cannot be used: " + why;
    } else if (!Verify(*replay, &why, snapshots, progress)) {
        why = "cannot be used: " + why;
        replay.reset();
    }
    if (!replay && message) *message = "The replay \"" + path + "\" " + why;
    return replay;
}

}  // namespace replay
