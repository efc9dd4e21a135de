// What the players hear of a match.
#include "flow/match_sounds.h"

namespace {

TankSoundView look_at(const TTank& tank) {
    TankSoundView view;
    view.bullet = tank.bullet;
    if (tank.bullet) {
        view.bullet_dx = tank.bullet->dx;
        view.bullet_dy = tank.bullet->dy;
    }
    view.exploding = tank.exploding;
    return view;
}

void play_tank_sounds(const TankSoundView& before, const TTank& tank, const GameSounds& sounds) {
    const TBulletRef& bullet = tank.bullet;
    if (bullet) {
        if (before.bullet.lock() != bullet) {
            platform::play_sound(sounds.shot, tank.x);
        } else if (bullet->dx != before.bullet_dx || bullet->dy != before.bullet_dy) {
            // Only a bounce changes a bullet's velocity, and only its sign.
            platform::play_sound(sounds.bounce, bullet->x);
        }
    }
    if (before.exploding == 0 && tank.exploding != 0) platform::play_sound(sounds.explosion, tank.x);
}

}  // namespace

GameSounds GameSounds::Load() {
    GameSounds s;
    using platform::SoundImportance;
    // When voices run short, pings go first, then shots; the sting is never cut.
    s.shot = platform::load_sound("incbin::shot.wav", SoundImportance::normal);
    s.bounce = platform::load_sound("incbin::bounce.wav", SoundImportance::minor);
    s.explosion = platform::load_sound("incbin::explosion.wav", SoundImportance::major);
    s.game_over = platform::load_sound("incbin::game_over.wav", SoundImportance::unbroken);
    return s;
}

MatchSoundView look_before_updates(const TTank& green, const TTank& red) {
    return {look_at(green), look_at(red)};
}

void play_match_sounds(const MatchSoundView& before, const TTank& green, const TTank& red,
                       const GameSounds& sounds) {
    play_tank_sounds(before.green, green, sounds);
    play_tank_sounds(before.red, red, sounds);
}
