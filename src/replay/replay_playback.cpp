// A recorded match played again, checked before anyone watches it, and loaded from a file.
#include <utility>

#include "arena/arena.h"
#include "platform/storage.h"
#include "replay/replay.h"

namespace replay {
namespace {

bool Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

}  // namespace

Playback::Playback(const Replay& replay, const platform::ImageRef& explosion)
    : reader_(replay), match_(TMatch::OnMap(replay.about.map, explosion)) {}

FrameInput Playback::Step(bool& over) {
    FrameInput input;
    // A decoded replay's changes are whole; should the reader still refuse, the frame
    // gets no keys and the clock stays, which Verify would have caught.
    reader_.Next(input);
    over = match_.Update(input);
    return input;
}

bool Verify(const Replay& replay, std::string* why) {
    Playback playback(replay, nullptr);
    // The game refuses such a map when a match starts, so no match was ever played on it.
    for (const auto& [tank, side] : {std::pair{playback.match().green, "green"}, std::pair{playback.match().red, "red"}}) {
        if (tank->SolidBlockUnder(*playback.match().arena)) {
            return Refuse(why, std::string("its map puts a solid block under the ") + side + " tank's start");
        }
    }
    bool over = false;
    while (!playback.finished()) {
        if (over) {
            return Refuse(why, "its inputs go on after its match ended (at frame " + std::to_string(playback.frame()) +
                                   " of " + std::to_string(replay.frames) + ")");
        }
        playback.Step(over);
        const std::uint32_t played = playback.frame();
        if (played % kCheckpointFrames == 0 &&
            playback.match().StateHash() != replay.checkpoints[played / kCheckpointFrames - 1]) {
            return Refuse(why, "this version of the game plays it differently from the one that recorded it (" +
                                   replay.about.game_version + "): they part by frame " + std::to_string(played));
        }
    }
    if (replay.end == End::by_lives && !over) {
        return Refuse(why, "it says its match ended by lives, but its last frame does not end it");
    }
    if (replay.end == End::abandoned && over) {
        return Refuse(why, "it says its match was left unfinished, but its last frame ends it by lives");
    }
    return true;
}

std::optional<Replay> Load(const std::string& path, std::string* message) {
    std::string why;
    std::vector<std::uint8_t> bytes;
    std::optional<Replay> replay;
    if (!platform::read_file(path, kMaxFileBytes, bytes, &why)) {
        why = "cannot be read: " + why;
    } else if (!(replay = Decode(bytes, &why))) {
        why = "cannot be used: " + why;
    } else if (!Verify(*replay, &why)) {
        why = "cannot be used: " + why;
        replay.reset();
    }
    if (!replay && message) *message = "The replay \"" + path + "\" " + why;
    return replay;
}

}  // namespace replay
