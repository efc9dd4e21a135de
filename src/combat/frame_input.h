// What one frame of a match takes from outside: each tank's four keys and the clock reading.
#pragma once

#include <cstdint>

// One tank's keys as its update reads them: a press of each turn key and of fire since the
// tank last read that key, and whether drive is held. Several presses between two updates
// read as one, as they always did; a press is used up by the update that reads it.
struct TankInput {
    bool turn_left = false;
    bool turn_right = false;
    bool forward = false;
    bool fire = false;

    bool operator==(const TankInput&) const = default;
    // Both at once: a key pressed or held on either.
    TankInput operator|(const TankInput& other) const {
        return TankInput{turn_left || other.turn_left, turn_right || other.turn_right, forward || other.forward,
                         fire || other.fire};
    }

    // The four keys in four bits (turn left 1, turn right 2, forward 4, fire 8), for a
    // recording or a packet; FromBits ignores any other bit.
    std::uint8_t Bits() const;
    static TankInput FromBits(std::uint8_t bits);
};

// Everything a frame's rules take from outside the match. Live play reads it from the keys
// and the millisecond clock, the computer fills red's half, a replay reads it back from a
// file, a network match puts the two sides' halves together and counts the clock by frames.
struct FrameInput {
    TankInput green;
    TankInput red;
    // The millisecond clock reading every rule of the frame takes: the hit time, a shot's
    // birth, a shot's age and the end of an explosion.
    int clock = 0;

    bool operator==(const FrameInput&) const = default;
};

// A match plays 60 frames a second. A clock counted by frames (a network match's, the
// computer's look ahead, a replay's expected readings) reads frame f at f * 1000 / 60 ms
// from its start: its intervals run 16, 17, 17 ms, as the display paces live frames.
constexpr int kFramesPerSecond = 60;
constexpr std::int64_t FrameTime(std::int64_t frame) { return frame * 1000 / kFramesPerSecond; }
