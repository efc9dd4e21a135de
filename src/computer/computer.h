// The computer player: plays the red tank through red's keys, as a person at the keyboard would.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "combat/frame_input.h"
#include "combat/match.h"

namespace computer {

// The levels differ in skill, not in rules: how soon the player reacts to what it sees,
// how well it aims and judges time, how many bounces it plans its shots and reads the
// other tank's shots with. Easy takes direct shots, normal banks off one block too, hard
// plans shots with more bounces and dodges best.
enum class Level { easy, normal, hard };

// "easy", "normal" or "hard"; nothing for any other text.
std::optional<Level> ParseLevel(std::string_view text);

// A seed for one match's random choices, from the system's entropy source. A replay keeps
// the seed it was played with.
std::uint64_t NewSeed();

class Player {
public:
    // A player for one match, playing its red tank; its random choices (where to go, how
    // far its aim and timing stray) all come from `seed`, so a seed plays the same way
    // against the same green.
    Player(Level level, const TMatch& match, std::uint64_t seed);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Called by the match loop once in every frame, before the tanks update: looks at the
    // match as a player sees it and returns red's keys for this frame (a turn press, a fire
    // press, drive held). While red explodes it presses nothing: nobody can act on an
    // exploding tank, so no press waits for red's first update after. It never changes the
    // match; the arena is only read (a bullet played forward may file its blocks).
    TankInput Play(const TMatch& match);

    std::uint64_t seed() const;
    Level level() const;

private:
    struct Mind;
    std::unique_ptr<Mind> mind_;
};

}  // namespace computer
