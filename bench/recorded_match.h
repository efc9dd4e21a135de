// Matches recorded for the replay benchmarks: an hour-long one, as long as a sitting is likely
// to be, and the worst files the reader accepts.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "arena/arena.h"
#include "combat/match.h"
#include "replay/replay.h"
#include "support/map_files.h"
#include "support/scratch_dir.h"

// Who presses what in a benchmark's match.
enum class Keys {
    none,
    // Random keys as the recorded matches press them, with a frame late by up to 40 ms one
    // time in sixty; neither fires at a tank on its last life, so the match lasts.
    random,
    // Both tanks drive, turn and fire in every frame: on a map that walls each start in
    // one cell, every frame tests the turned tank against all the blocks around it, the
    // costliest frames found.
    hostile,
};

// A match on `map` of up to `frames` frames, written into `dir` as `name`; returns the
// file's path.
inline std::string recorded_match(const ScratchDir& dir, const std::string& name, const std::string& map,
                           std::uint32_t frames, Keys keys) {
    const bool pressing = keys == Keys::random;
    auto arena = std::make_shared<TArena>();
    arena->SetImage("incbin::block.png");
    arena->Lay(map);
    TMatch match = TMatch::Create(arena, nullptr);
    replay::Recorder recorder(replay::About{"bench", map, false, 0, 0});
    std::mt19937 random(7);
    const auto chance = [&](unsigned in) { return random() % in == 0; };
    bool driving[2] = {false, false};
    int clock = 1000;
    const int intervals[3] = {16, 17, 17};
    bool over = false;
    for (std::uint32_t frame = 0; frame < frames && !over; ++frame) {
        FrameInput input;
        input.clock = clock;
        TankInput* tanks[2] = {&input.green, &input.red};
        const TTank* enemies[2] = {match.red.get(), match.green.get()};
        for (int p = 0; p < 2 && pressing; ++p) {
            if (chance(driving[p] ? 90 : 40)) driving[p] = !driving[p];
            tanks[p]->forward = driving[p];
            if (chance(45)) (chance(2) ? tanks[p]->turn_left : tanks[p]->turn_right) = true;
            tanks[p]->fire = chance(50) && enemies[p]->lives > 1;
        }
        if (keys == Keys::hostile) input.green = input.red = TankInput{true, false, true, true};
        // As live play reads them: nothing for a tank held by its explosion.
        if (match.green->exploding) input.green = TankInput{};
        if (match.red->exploding) input.red = TankInput{};
        over = match.Update(input);
        recorder.Add(input, match);
        clock += intervals[frame % 3] + (pressing && chance(60) ? static_cast<int>(1 + random() % 40) : 0);
    }
    const std::string path = dir.file(name + ".brakmoor-replay");
    replay::SaveAs(path, replay::Encode(*recorder.Finish(over ? replay::End::by_lives : replay::End::abandoned)));
    return path;
}

// An hour on map 3 by two players pressing random keys as the recorded matches do. Written
// into `dir`; returns the file's path.
inline std::string hour_match(const ScratchDir& dir, const std::string& maps_dir) {
    return recorded_match(dir, "hour", mapfiles::bytes(mapfiles::path(maps_dir, 3)), 60 * 60 * 60, Keys::random);
}
