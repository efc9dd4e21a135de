// What the players hear of a match.
#include "flow/match_sounds.h"

#include <algorithm>
#include <string>

namespace {

// Each sound's gain in the mix (see GameSounds::Load).
constexpr float kShotGain = 0.835f;
constexpr float kBounceGain = 0.81f;
constexpr float kExplosionGain = 0.84f;
constexpr float kGameOverGain = 0.9f;
constexpr float kEngineGain = 0.06f;

TankSoundView look_at(const TTank& tank) {
    TankSoundView view;
    view.bullet = tank.bullet;
    view.x = tank.x;
    view.y = tank.y;
    if (tank.bullet) {
        view.bullet_dx = tank.bullet->dx;
        view.bullet_dy = tank.bullet->dy;
    }
    view.exploding = tank.exploding;
    return view;
}

using Play = MatchHearing::Started;

void note_tank_sounds(const TankSoundView& before, const TTank& tank, int which, const GameSounds& sounds,
                      std::vector<Play>& plays) {
    const TBulletRef& bullet = tank.bullet;
    if (bullet) {
        if (before.bullet.lock() != bullet) {
            plays.push_back({&sounds.shot, which, tank.x});
        } else if (bullet->dx != before.bullet_dx || bullet->dy != before.bullet_dy) {
            // Only a bounce changes a bullet's velocity, and only its sign.
            plays.push_back({&sounds.bounce, which, bullet->x});
        }
    }
    if (before.exploding == 0 && tank.exploding != 0) plays.push_back({&sounds.explosion, which, tank.x});
}

// The order sounds of one frame start in: the most important first.
int rank(const Play& p, const GameSounds& sounds) {
    if (p.sound == &sounds.explosion) return 0;
    if (p.sound == &sounds.shot) return 1;
    return 2;
}

}  // namespace

const platform::SoundRef& SoundTakes::Next() const {
    static const platform::SoundRef none;
    if (takes.empty()) return none;
    // The takes in a shuffled order, each once, then shuffled again: every take is heard
    // within a round, and a round never starts with the take that ended the one before.
    if (order_.empty()) {
        for (std::size_t k = 0; k < takes.size(); ++k) order_.push_back(k);
        for (std::size_t k = order_.size(); k > 1; --k) std::swap(order_[k - 1], order_[Roll() % k]);
        if (order_.back() == last_ && order_.size() > 1) std::swap(order_.front(), order_.back());
    }
    last_ = order_.back();
    order_.pop_back();
    return takes[last_];
}

std::uint32_t SoundTakes::Roll() const {
    // xorshift32: the sound's own dice, never the match's.
    pick_ ^= pick_ << 13;
    pick_ ^= pick_ >> 17;
    pick_ ^= pick_ << 5;
    return pick_;
}

GameSounds GameSounds::Load() {
    GameSounds s;
    using platform::SoundImportance;
    auto takes = [](const char* name, SoundImportance importance, float gain) {
        SoundTakes t;
        for (int k = 1; k <= 3; ++k) {
            t.takes.push_back(platform::load_sound("incbin::" + std::string(name) + std::to_string(k) + ".wav",
                                                   importance, gain));
        }
        return t;
    };
    // How loud each plays, set by loudness (ITU-R BS.1770, through OpenAL Soft's wave
    // driver): a match near -21 LUFS, an explosion's loudest moment 7-8 LU above a shot's,
    // the engines far under everything. When voices run short, pings go first, then shots;
    // the sting is never cut.
    s.shot = takes("shot", SoundImportance::normal, kShotGain);
    s.bounce = takes("bounce", SoundImportance::minor, kBounceGain);
    s.explosion = takes("explosion", SoundImportance::major, kExplosionGain);
    s.game_over = platform::load_sound("incbin::game_over.wav", SoundImportance::unbroken, kGameOverGain);
    s.engine = platform::load_sound("incbin::engine.wav", SoundImportance::minor, kEngineGain);
    return s;
}

MatchSoundView look_before_updates(const TTank& green, const TTank& red) {
    return {look_at(green), look_at(red)};
}

std::vector<MatchHearing::Started> MatchHearing::Hear(std::optional<std::uint32_t> frame,
                                                      const MatchSoundView& before, const TTank& green,
                                                      const TTank& red) {
    const GameSounds& sounds = sounds_;
    std::vector<Play> plays;
    note_tank_sounds(before.green, green, 0, sounds, plays);
    note_tank_sounds(before.red, red, 1, sounds, plays);
    if (frame) {
        std::erase_if(plays, [&](const Play& p) { return !heard_.emplace(*frame, p.tank, p.sound).second; });
    }
    std::stable_sort(plays.begin(), plays.end(),
                     [&](const Play& a, const Play& b) { return rank(a, sounds) < rank(b, sounds); });
    for (const Play& p : plays) platform::play_sound(p.sound->Next(), p.x);
    const TankSoundView* views[] = {&before.green, &before.red};
    const TTank* tanks[] = {&green, &red};
    for (int e = 0; e < 2; ++e) {
        if (tanks[e]->x != views[e]->x || tanks[e]->y != views[e]->y) {
            platform::run_engine(e, sounds.engine, tanks[e]->x);
        }
    }
    return plays;
}

void MatchHearing::Forget(std::uint32_t frame) {
    while (!heard_.empty() && std::get<0>(*heard_.begin()) < frame) heard_.erase(heard_.begin());
}
