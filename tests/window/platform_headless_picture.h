// The headless backend's picture of a scene: what the real backend must show.
#pragma once

#include <cstdint>
#include <vector>

#include "platform_scene.h"

// Draws the scene on a fresh headless display and returns the presented 800x600 picture,
// 800*600*3 bytes, rows top to bottom: the first frame, or with `frames_over` that many
// frames drawn over it.
std::vector<std::uint8_t> headless_picture(scene::Kind kind, int frames_over = 0);
