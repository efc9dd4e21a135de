// Replays: a whole match kept as the inputs of its frames, written to a file, read back
// strictly and played again frame for frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "combat/frame_input.h"
#include "combat/match.h"
#include "platform/image.h"
#include "platform/storage.h"

namespace replay {

// The file format this game writes and the newest it reads. Format 2 adds the network
// match to who played red; format 1 files read as before.
constexpr int kFormatVersion = 2;
// The state hash is kept after every this many frames (one second of play).
constexpr std::uint32_t kCheckpointFrames = 60;
// Limits no real match comes near. A file beyond them is refused as absurd, and a match
// beyond them is not kept (a map is never refused by the game, but one this large is no
// arena anyone plays). A replay is checked by playing all of its frames before it is shown,
// so the frames and the map bound how long a stranger's file can keep the game busy: the
// costliest frames measured (both tanks turning every frame in one-cell pockets, about
// 9 us a frame) make six hours a check of about 11 s.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxMapBytes = TArena::kMaxMapBytes;
constexpr std::size_t kMaxVersionBytes = 64;
constexpr std::uint32_t kMaxFrames = 6u * 60 * 60 * 60;  // six hours at 60 frames a second
constexpr const char* kMaxFramesText = "six hours";

// How the recorded match ended.
enum class End : std::uint8_t {
    abandoned = 0,  // Esc, the window closed, the program ended in its middle
    by_lives = 1,   // a tank lost its last life: the game-over screen followed
};

// What a replay says about its match besides the inputs.
struct About {
    std::string game_version;  // the version of the game that recorded it ("1.0")
    std::string map;           // the map file's bytes, exactly as they were read
    // Whether the computer played red, and at which level (0 easy, 1 normal, 2 hard). For
    // the record only: its presses are stored as red's inputs like anyone's.
    bool computer = false;
    std::uint8_t computer_level = 0;
    // The seed of the computer's random choices in this match; 0 when nothing used one.
    std::uint64_t seed = 0;
    // Whether the match was played between two machines. Both sides keep the same file, so
    // it does not say which side kept it.
    bool network = false;
};

// A whole recorded match, as the file holds it.
struct Replay {
    About about;
    End end = End::abandoned;
    std::uint32_t frames = 0;        // frames played, each with one input
    std::int32_t first_clock = 0;    // the clock reading of the first frame
    std::uint8_t phase = 0;          // where the 16, 17, 17 ms schedule stood at the second
    std::vector<std::uint8_t> changes;  // the inputs and clock readings, as changes
    // StateHash of the match after frames 60, 120, ...: one per whole second played.
    std::vector<std::uint64_t> checkpoints;
};

// Records a match as it is played.
class Recorder {
public:
    explicit Recorder(About about);

    // Called once a frame, right after the frame's update: the input that frame took and
    // the match as the update left it.
    void Add(const FrameInput& input, const TMatch& after);
    // The same, with the match's StateHash after the frame instead of the match (a network
    // match confirms a frame after it has played on).
    void Add(const FrameInput& input, std::uint64_t after_hash);
    std::uint32_t frames() const { return static_cast<std::uint32_t>(inputs_.size()); }
    // Forgets every frame after the first `frames`.
    void KeepFirst(std::uint32_t frames);

    // The replay of every frame added so far, ended as `end` says. Nothing, with the
    // reason in `why`, when there is no frame or the match went past the limits.
    std::optional<Replay> Finish(End end, std::string* why = nullptr) const;

private:
    About about_;
    std::vector<FrameInput> inputs_;
    std::vector<std::uint64_t> checkpoints_;
};

// The file's bytes.
std::vector<std::uint8_t> Encode(const Replay& replay);
// The checksum that ends the file: CRC-32 (as zlib's) of every byte before it.
std::uint32_t Checksum(std::span<const std::uint8_t> bytes);
// Reads the file's bytes strictly: anything but a complete, undamaged file of a format this
// game reads is refused, with the reason in `why`. Never plays the match (see Verify).
std::optional<Replay> Decode(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

// Walks a replay's frames in order. Trusts what Decode accepted.
class FrameReader {
public:
    explicit FrameReader(const Replay& replay);
    bool done() const { return next_frame_ >= frames_; }
    std::uint32_t frame() const { return next_frame_; }  // the frame Next gives next
    // The next frame's input. False, with the reason in `why`, when the changes are
    // damaged; Decode finds every such fault, so a decoded replay always gives true.
    bool Next(FrameInput& input, std::string* why = nullptr);

    // True once every byte of the changes has been used: a decoded replay's are used up
    // exactly by its last frame.
    bool used_up() const { return !pending_ && at_ == changes_->size(); }

    // Takes up the place of `other`, a reader of a replay with the same changes (perhaps
    // another copy of it, or one since moved), and reads on from there in its own.
    void TakePlace(const FrameReader& other);

private:
    bool ReadRecord(std::string* why);

    const std::vector<std::uint8_t>* changes_;  // a pointer, so a reader can be copied back
    std::uint32_t frames_;
    std::uint8_t phase_;
    std::size_t at_ = 0;             // the next unread byte of the changes
    std::uint32_t next_frame_ = 0;
    std::uint64_t base_ = 0;         // the frame the next record's count starts from
    // The record read last, while its frame is still ahead.
    bool pending_ = false;
    std::uint32_t pending_frame_ = 0;
    std::uint8_t pending_what_ = 0;
    std::uint8_t pending_keys_ = 0;
    std::int32_t pending_offset_ = 0;
    // Where the frames stand: the keys in force and the last clock reading.
    std::uint8_t keys_ = 0;
    std::uint32_t clock_ = 0;
};

// A recorded match played again: the match at its start on the replay's own map, and the
// frames taken from the replay one at a time.
class Playback {
public:
    // `replay` must outlive the playback; `explosion` is what hit tanks show.
    Playback(const Replay& replay, const platform::ImageRef& explosion);

    TMatch& match() { return match_; }
    const TMatch& match() const { return match_; }
    std::uint32_t frame() const { return reader_.frame(); }  // frames played so far
    bool finished() const { return reader_.done(); }
    // The clock reading of the frame played last (the replay's first one before any): the
    // reading to draw the match at.
    std::int32_t clock() const { return clock_; }
    // Plays the next frame's update; `over` gets TMatch::Update's answer. Returns the
    // frame's input (its clock is the reading to draw the frame at).
    FrameInput Step(bool& over);

    // Where the playback stands, to come back to later: the match copied (TMatch::Clone)
    // with the reader's place in the replay.
    struct Mark {
        FrameReader reader;
        TMatch match;
        std::int32_t clock;
    };
    Mark Save() const { return Mark{reader_, match_.Clone(), clock_}; }
    // Goes back (or on) to `mark`, saved from a playback of the same replay (or of a copy
    // of it); the mark stays as it was, so it serves again. The playback keeps its own
    // explosion image and reads on in its own replay.
    void Restore(const Mark& mark);

private:
    FrameReader reader_;
    TMatch match_;
    std::int32_t clock_;
};

class Snapshots;

// Plays the whole replay without drawing and checks that it is the match it claims: its
// map leaves both tanks' starts free, as the game asks of a map, the state hashes agree at
// every checkpoint, no input follows the frame in which the match ended, and it ends as
// recorded. False with the reason in `why` otherwise. The tanks'
// images must be registered (they take part in the hits). With `snapshots`, keeps there the
// snapshots a viewer seeks from (replay_viewer.h), taken on the way. `progress`, when given,
// is called with the number of frames played every kProgressFrames frames.
constexpr std::uint32_t kProgressFrames = 600;
bool Verify(const Replay& replay, std::string* why = nullptr, Snapshots* snapshots = nullptr,
            const std::function<void(std::uint32_t played)>& progress = nullptr);

// Reads, decodes and verifies the replay file at `path`. Nothing, with a message that
// names the file and the reason in `message`, when it cannot be used. `snapshots` as for
// Verify. A check that lasts longer than `quiet_ms` says so with warn, naming the file, the
// length of its match and how much of it is played, and again every five seconds.
std::optional<Replay> Load(const std::string& path, std::string* message = nullptr, Snapshots* snapshots = nullptr,
                           int quiet_ms = 1000);

// ---- Where replays are kept.

// The newest automatic saves kept; older ones are removed as new ones come.
constexpr int kKeptAutomaticSaves = 50;
constexpr const char* kFileExtension = ".brakmoor-replay";

// The directory of the automatic saves: "brakmoor/replays" under the user's data home.
// Empty, with the reason in `why`, when there is no data home.
std::string AutomaticSaveDirectory(std::string* why = nullptr);
// The name of the automatic save made at `when`: "2026-12-13_15-04-05.brakmoor-replay";
// from `count` 2 on, "_2" and so on before the extension, for saves of the same second.
std::string AutomaticSaveName(const platform::LocalTime& when, int count = 1);
// Keeps `bytes` as a new automatic save in `directory` (made when missing), named by
// `when`, never replacing a file; then removes the oldest automatic saves there, by their
// files' times, until kKeptAutomaticSaves are left, never the one just saved. Only regular
// files count as saves. Files of any other name are never touched, but for temporary files
// of the game's own that a killed game left behind. Returns the saved file's path, or
// empty with the reason in `why`.
std::string SaveAutomatic(const std::string& directory, const std::vector<std::uint8_t>& bytes,
                          const platform::LocalTime& when, std::string* why = nullptr);
// Writes `bytes` to `path`, replacing what was there only once all of it is written.
bool SaveAs(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* why = nullptr);

// ---- Choosing a replay to watch.

// The paths of the automatic saves in `directory`, newest first by the date, time and count
// their names carry. Files of any other name are left out; none when it cannot be read.
std::vector<std::string> AutomaticSavesNewestFirst(const std::string& directory);
// The newest replay file (named with kFileExtension) in the player's `directory`: the one
// written last, the greater name first among files written in the same instant. Empty, with
// the reason in `why`, when there is none or the directory cannot be read.
std::string NewestReplayIn(const std::string& directory, std::string* why = nullptr);

// What a kept replay holds, for a list to choose from: its match as the file says and how
// it ended, once Load has checked it.
struct Summary {
    bool usable = false;
    std::string why;       // when it is not: the reason, as Load gives it
    About about;
    End end = End::abandoned;
    std::uint32_t frames = 0;
    int green_lives = 0;   // the lives each tank had after the last frame
    int red_lives = 0;
};
// Loads the replay at `path` (see Load) and plays it to its end. The tanks' images must be
// registered.
Summary Summarize(const std::string& path);

}  // namespace replay
