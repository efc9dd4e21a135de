// What sets the computer player's levels apart: a person's reactions and errors, and how far
// ahead they read the bounces. The rules and the fighting style are the same for all.
#pragma once

#include "computer/computer.h"

namespace computer {

// Frames of `ms` milliseconds, rounded up.
constexpr int FramesFor(int ms) { return ms <= 0 ? 0 : (ms * kFramesPerSecond + 999) / 1000; }

struct Skill {
    // Frames from something happening on screen to the player acting on it: a person
    // reacts in about a fifth of a second at best, half a second when new to the game.
    int reaction_frames;
    // The other tank's place as the player judges it, when aiming, is off by up to this
    // many pixels along each axis (rolled afresh every half second). It fires when it
    // judges a shot to hit, so the error mostly makes it wait for a shot or take a poor one.
    int aim_error;
    // It hesitates up to this many frames between seeing its shot and pressing fire; the
    // shot then leaves from where the tank has got to.
    int fire_delay;
    // Whether it judges where the other tank is by now from where it was seen driving, or
    // aims at the place it saw.
    bool anticipates;
    // Bounces off blocks it plans its own shots with.
    int shot_bounces;
    // Bounces ahead it reads the other tank's shot: a shot past them surprises it.
    int read_bounces;
    // How many frames before a shot would hit the player starts to get out of its way.
    int dodge_frames;
    // How often, in a hundred, it notices a shot of the other tank in time at all: busy
    // aiming and driving, a player new to the game misses most.
    int notice_percent;
    // How loosely it picks where to go: a random amount up to this is added to each place's
    // score (a step of the way counts 2), so a player new to the game often goes
    // somewhere that serves it less well.
    int whim;
    // Whether, close to the other tank with a shot to fire, it turns on it rather than
    // running: the cool head of a practised player.
    bool faces_up;
    // After the other tank's explosion ends, it times no shot to land within this many
    // frames: the player gets clear before it is shot at again. On every level no shot is
    // fired at all that could land within the first half second, however it is aimed.
    int respite_frames;
    // Whether it fires at all while the other tank explodes (a shot timed to land after
    // the respite): the lower levels hold their fire and let the player come out.
    bool presses;
};

// Set against the reference greens of bench_computer_ladder (16 matches an arena): easy
// loses at least three in four on every shipped map to the green that drives at red and
// fires when lined up, normal wins about half, hard wins about four in five against that
// green stepping aside from shots. Dodging weighs most: noticing even one shot in five made
// easy win half its matches. Easy's slow eye and hesitation keep it a beginner's match: with
// a reaction of half a second and a third of a second's hesitation it still won half its
// matches on map 2. A larger aim error weakens it as much, but makes it miss a player who
// stands still for too long.
inline Skill SkillOf(Level level) {
    switch (level) {
        case Level::easy:
            return {.reaction_frames = 42, .aim_error = 24, .fire_delay = 30, .anticipates = false,
                    .shot_bounces = 0, .read_bounces = 0, .dodge_frames = 36, .notice_percent = 5,
                    .whim = 10, .faces_up = false, .respite_frames = 60, .presses = false};
        case Level::normal:
            return {.reaction_frames = 18, .aim_error = 30, .fire_delay = 24, .anticipates = false,
                    .shot_bounces = 1, .read_bounces = 1, .dodge_frames = 36, .notice_percent = 8,
                    .whim = 6, .faces_up = true, .respite_frames = 60, .presses = false};
        case Level::hard:
            break;
    }
    return {.reaction_frames = 12, .aim_error = 16, .fire_delay = 8, .anticipates = true,
            .shot_bounces = 2, .read_bounces = 3, .dodge_frames = 48, .notice_percent = 80,
            .whim = 10, .faces_up = true, .respite_frames = 32, .presses = true};
}

}  // namespace computer
