// An hour-long match recorded for the replay benchmarks: as long as a sitting is likely to be.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "arena/arena.h"
#include "combat/match.h"
#include "replay/replay.h"
#include "support/map_files.h"
#include "support/scratch_dir.h"

// An hour on map 3 by two players pressing random keys as the recorded matches do, with a
// frame late by up to 40 ms one time in sixty. Neither fires at a tank on its last life, so
// the match lasts the hour. Written into `dir`; returns the file's path.
inline std::string hour_match(const ScratchDir& dir, const std::string& maps_dir) {
    const std::string map = mapfiles::bytes(mapfiles::path(maps_dir, 3));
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
    for (int frame = 0; frame < 60 * 60 * 60 && !over; ++frame) {
        FrameInput input;
        input.clock = clock;
        TankInput* tanks[2] = {&input.green, &input.red};
        const TTank* enemies[2] = {match.red.get(), match.green.get()};
        for (int p = 0; p < 2; ++p) {
            if (chance(driving[p] ? 90 : 40)) driving[p] = !driving[p];
            tanks[p]->forward = driving[p];
            if (chance(45)) (chance(2) ? tanks[p]->turn_left : tanks[p]->turn_right) = true;
            tanks[p]->fire = chance(50) && enemies[p]->lives > 1;
        }
        // As live play reads them: nothing for a tank held by its explosion.
        if (match.green->exploding) input.green = TankInput{};
        if (match.red->exploding) input.red = TankInput{};
        over = match.Update(input);
        recorder.Add(input, match);
        clock += intervals[frame % 3] + (chance(60) ? static_cast<int>(1 + random() % 40) : 0);
    }
    const std::string path = dir.file("hour.brakmoor-replay");
    replay::SaveAs(path, replay::Encode(*recorder.Finish(over ? replay::End::by_lives : replay::End::abandoned)));
    return path;
}

