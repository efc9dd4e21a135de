// The inputs of a replay's frames stored as changes, and the reader that walks them back.
#include "replay/replay_changes.h"

#include "replay/replay.h"

namespace replay {
namespace changes {
namespace {

// The time between two frames' readings: from 1000 to 1017 it is 17.
std::uint32_t Interval(const FrameInput& from, const FrameInput& to) {
    // Unsigned, so a clock that wraps round its 32 bits still gives the right interval.
    return static_cast<std::uint32_t>(to.clock) - static_cast<std::uint32_t>(from.clock);
}

}  // namespace

// Counts, for each phase, the frames from 1 on whose interval is off that phase's schedule, and
// keeps the phase with the fewest; the test is strict, so a tie goes to the lower phase, and with
// under two inputs phase 0 wins.
std::uint8_t BestPhase(const std::vector<FrameInput>& inputs) {
    std::uint8_t best = 0;
    std::size_t fewest = inputs.size() + 1;
    for (std::uint8_t phase = 0; phase < 3; ++phase) {
        std::size_t off = 0;
        for (std::size_t i = 1; i < inputs.size(); ++i) {
            off += Interval(inputs[i - 1], inputs[i]) != ExpectedInterval(phase, static_cast<std::uint32_t>(i));
        }
        if (off < fewest) {
            fewest = off;
            best = phase;
        }
    }
    return best;
}

// Writes a record only for a frame whose keys or interval differ from what the reader would
// assume; other frames only lengthen the run the next record carries, and quiet frames after the
// last record write nothing, the reader filling them from the frame count. Keys first pressed in
// frame 3, all on schedule, give the head 3 << 2 | 1 = 13, then the keys byte.
std::vector<std::uint8_t> Encode(const std::vector<FrameInput>& inputs, std::uint8_t phase) {
    std::vector<std::uint8_t> out;
    std::uint8_t keys = 0;  // every key is up before the first frame
    std::uint32_t quiet = 0;  // frames since the last record that changed nothing
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::uint8_t now = PackKeys(inputs[i]);
        std::int32_t offset = 0;
        if (i > 0) {
            // An interval of 18 where 17 is expected gives 1; 16 wraps in the unsigned subtraction
            // and comes out as -1.
            offset = static_cast<std::int32_t>(Interval(inputs[i - 1], inputs[i]) -
                                               ExpectedInterval(phase, static_cast<std::uint32_t>(i)));
        }
        const std::uint8_t what = static_cast<std::uint8_t>((now != keys ? kKeysChange : 0) |
                                                            (offset != 0 ? kClockChange : 0));
        if (what == 0) {
            ++quiet;
            continue;
        }
        // Runs of 63 or more put 63 in the head and the rest after it as a varint: 100 quiet
        // frames give 63, then 37.
        const std::uint32_t head_run = quiet < kLongRun ? quiet : kLongRun;
        out.push_back(static_cast<std::uint8_t>(head_run << 2 | what));
        if (head_run == kLongRun) PutVarint(out, quiet - kLongRun);
        if (what & kKeysChange) out.push_back(now);
        if (what & kClockChange) PutVarint(out, ZigZag(offset));
        keys = now;
        quiet = 0;
    }
    return out;
}

// Seven bits a byte, lowest first, the top bit set on all but the last: 300 is written as 0xAC,
// then 0x02.
void PutVarint(std::vector<std::uint8_t>& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// Gathers seven bits a byte at shifts 0 to 28 until a byte lacks the top bit; after a failure `at`
// and `value` are left part way.
bool GetVarint(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        if (at >= bytes.size()) return false;
        const std::uint8_t b = bytes[at++];
        // The fifth byte holds the top four bits only; a last byte of 0 after others would
        // make a second spelling of a smaller number.
        if (i == 4 && b > 0x0f) return false;
        value |= static_cast<std::uint32_t>(b & 0x7f) << (7 * i);
        if ((b & 0x80) == 0) return i == 0 || b != 0;
    }
    return false;
}

}  // namespace changes

using namespace changes;

namespace {
bool Damaged(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}
}  // namespace

// Points at the replay's changes rather than holding its own, so the replay must outlive the
// reader; frame 0 is given first_clock unchanged.
FrameReader::FrameReader(const Replay& replay)
    : changes_(&replay.changes),
      frames_(replay.frames),
      phase_(replay.phase),
      clock_(static_cast<std::uint32_t>(replay.first_clock)) {}

void FrameReader::TakePlace(const FrameReader& other) {
    const std::vector<std::uint8_t>* own = changes_;
    *this = other;
    changes_ = own;
}

// Reads the record at at_, which Next has checked lies within the changes, and holds it until Next
// reaches its frame: base_ 5 and a head of 13 (run 3, keys) place it at frame 8 and move base_ to
// 9. The checks refuse any second spelling of the same inputs, and a clock change on frame 0,
// whose reading is kept apart.
bool FrameReader::ReadRecord(std::string* why) {
    const std::uint8_t head = (*changes_)[at_++];
    const std::uint8_t what = head & 3;
    std::uint64_t run = head >> 2;
    if (what == 0) return Damaged(why, "its inputs are damaged (a change of nothing)");
    if (run == kLongRun) {
        std::uint32_t more = 0;
        if (!GetVarint(*changes_, at_, more)) return Damaged(why, "its inputs are damaged (a bad count of frames)");
        run += more;
    }
    // 64 bits: no count the file holds can overflow it.
    const std::uint64_t frame = base_ + run;
    if (frame >= frames_) return Damaged(why, "its inputs go on past its last frame");
    if (what & kKeysChange) {
        if (at_ >= changes_->size()) return Damaged(why, "its inputs are cut short");
        pending_keys_ = (*changes_)[at_++];
        if (pending_keys_ == keys_) return Damaged(why, "its inputs are damaged (a change to the same keys)");
    }
    pending_offset_ = 0;
    if (what & kClockChange) {
        std::uint32_t zigzag = 0;
        if (frame == 0) return Damaged(why, "its inputs are damaged (a clock change in the first frame)");
        if (!GetVarint(*changes_, at_, zigzag)) return Damaged(why, "its inputs are damaged (a bad clock reading)");
        pending_offset_ = UnZigZag(zigzag);
        if (pending_offset_ == 0) return Damaged(why, "its inputs are damaged (a change to the same clock)");
    }
    pending_what_ = what;
    pending_frame_ = static_cast<std::uint32_t>(frame);
    pending_ = true;
    base_ = frame + 1;
    return true;
}

// Reads a record only when none is pending, so one is held at a time; frames before it keep the
// keys in force and move the clock on by the schedule, and once the changes are used up the last
// keys hold to the end.
bool FrameReader::Next(FrameInput& input, std::string* why) {
    const std::uint32_t frame = next_frame_;
    if (frame >= frames_) return Damaged(why, "its inputs go on past its last frame");
    if (!pending_ && at_ < changes_->size() && !ReadRecord(why)) return false;
    const bool changes_here = pending_ && pending_frame_ == frame;
    if (frame > 0) {
        clock_ += ExpectedInterval(phase_, frame);
        // Added as unsigned, so a negative offset subtracts with the same wrap Encode's
        // subtraction made.
        if (changes_here) clock_ += static_cast<std::uint32_t>(pending_offset_);
    }
    if (changes_here) {
        if (pending_what_ & kKeysChange) keys_ = pending_keys_;
        pending_ = false;
    }
    input.green = TankInput::FromBits(static_cast<std::uint8_t>(keys_ & 0x0f));
    input.red = TankInput::FromBits(static_cast<std::uint8_t>(keys_ >> 4));
    input.clock = static_cast<std::int32_t>(clock_);
    ++next_frame_;
    return true;
}

}  // namespace replay
