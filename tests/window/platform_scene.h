// Small scenes drawn through the platform's display calls. The same code runs on the real
// backend (in platform_scene_program, under an X server) and on the headless one (in the
// test), so the two pictures can be compared pixel by pixel.
#pragma once

#include <string>

namespace scene {

// Straight: every image unturned or turned by quarter turns, at whole-pixel positions,
// over and under each other, plus text in three colours and a tinted tank. Both backends
// must draw it identically.
// Turned: tanks, bullets and the explosion at 45-degree headings, and images at
// fractional positions; here the two backends may differ only along a few edge pixels.
// Layered: the straight scene, then 30 more frames drawn over it without clearing (as the
// game-over screen draws), each adding a step of a tank's trail and a counter text over
// the last one.
enum class Kind { straight, turned, layered };

// Frames drawn after the first one presented.
constexpr int kFramesOver = 30;

// Registers the game's images once; call after the display is open.
void load_images();

// Clears and draws the scene (without presenting it).
void draw(Kind kind);

// Draws frame `frame` (1..kFramesOver) over the last one, without clearing. Nothing for the
// scenes that are drawn once.
void draw_over(Kind kind, int frame);

// "straight", "turned" or "layered" to a Kind; false for any other name.
bool parse(const std::string& name, Kind* kind);

}  // namespace scene
