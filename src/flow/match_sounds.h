// What the players hear of a match: the sounds called for by what a frame's updates changed.
// The tanks and bullets know nothing of sound; the flow compares the match before and
// after the updates.
#pragma once

#include <memory>

#include "combat/tank.h"
#include "platform/sound.h"

// The game's four sounds, loaded once after the display opens.
struct GameSounds {
    platform::SoundRef shot;       // a tank fires
    platform::SoundRef bounce;     // a bullet comes off a block
    platform::SoundRef explosion;  // a tank is hit
    platform::SoundRef game_over;  // the game-over screen appears

    static GameSounds Load();
};

// What the sounds look at in one tank.
struct TankSoundView {
    // Which bullet it was: held weakly, so the bullet still dies with the tank's reference
    // and a new bullet can never be mistaken for it.
    std::weak_ptr<TBullet> bullet;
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

// Called right after the updates: plays a shot at a tank that has a new bullet, a ping at
// a bullet that reversed either way, and an explosion at a tank that began exploding;
// each where on the display it happens. A bullet that is gone by now makes no ping.
void play_match_sounds(const MatchSoundView& before, const TTank& green, const TTank& red,
                       const GameSounds& sounds);
