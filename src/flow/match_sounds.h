// What the players hear of a match: the sounds called for by what a frame's updates changed.
// The tanks and bullets know nothing of sound; the flow compares the match before and
// after the updates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "combat/tank.h"
#include "platform/sound.h"

// A few takes of one sound. Plays go through them in a shuffled order, never the same take
// twice running, so a burst of shots or pings does not sound like a machine. The pick is the sound's own and
// touches nothing of the match: replays and network matches play the same frames whatever
// is heard.
struct SoundTakes {
    std::vector<platform::SoundRef> takes;
    const platform::SoundRef& Next() const;

private:
    std::uint32_t Roll() const;
    mutable std::vector<std::size_t> order_;  // the round's takes still to come, last first
    mutable std::size_t last_ = static_cast<std::size_t>(-1);  // none yet
    mutable std::uint32_t pick_ = 0x6d2b79f5u;
};

// The game's sounds, loaded and made ready once after the display opens, with how loud each
// plays.
struct GameSounds {
    SoundTakes shot;                // a tank fires
    SoundTakes bounce;              // a bullet comes off a block
    SoundTakes explosion;           // a tank is hit
    platform::SoundRef game_over;   // the game-over screen appears
    platform::SoundRef engine;      // a tank drives (a loop)

    static GameSounds Load();
};

// What the sounds look at in one tank.
struct TankSoundView {
    // Which bullet it was: held weakly, so the bullet still dies with the tank's reference
    // and a new bullet can never be mistaken for it.
    std::weak_ptr<TBullet> bullet;
    int x = 0;
    int y = 0;
    int bullet_dx = 0;
    int bullet_dy = 0;
    int exploding = 0;
};

struct MatchSoundView {
    TankSoundView green;
    TankSoundView red;
};

// Taken right before a frame's tank updates.
MatchSoundView look_before_updates(const TTank& green, const TTank& red);

// What the players hear of the frames a match loop plays, by one rule. Right after a frame's
// updates it plays a shot at a tank that has a new bullet, a ping at a bullet that reversed
// either way, and an explosion at a tank that began exploding; each where on the display it
// happens, the explosions first, then the shots, then the pings (the mix lowers a sound that
// starts into a crowd, so the more important start first). A bullet that is gone by now
// makes no ping. A tank that moved keeps its engine running (engine 0 green, 1 red), panned
// where it stands; a tank that stops, a frame not played (a pause) or the match's end lets
// the engine fade out on its own. A source that may play a frame again (a network
// match goes back when the other side's keys turn out other than guessed) numbers its
// frames: a frame played again sounds only what its earlier playing did not, so the shot
// the guess missed is heard when the rollback finds it, and no shot is heard twice.
class MatchHearing {
public:
    // A sound a frame started: which, for which tank (0 green, 1 red), where.
    struct Started {
        const SoundTakes* sound;
        int tank;
        int x;
    };

    explicit MatchHearing(const GameSounds& sounds) : sounds_(sounds) {}
    // Called right after a frame's updates with the view taken right before them; `frame`
    // is its number when it may be played again, nothing otherwise. Returns the sounds it
    // started, in the order it started them.
    std::vector<Started> Hear(std::optional<std::uint32_t> frame, const MatchSoundView& before, const TTank& green,
              const TTank& red);
    // Frames before `frame` are never played again: what they made is forgotten.
    void Forget(std::uint32_t frame);

private:
    const GameSounds& sounds_;
    std::set<std::tuple<std::uint32_t, int, const SoundTakes*>> heard_;  // frame, tank, sound
};
