// Headings as the tanks know them: eight of them, 0 up and growing clockwise by 45 degrees.
#pragma once

#include <cassert>
#include <cmath>

namespace heading {

constexpr int kCount = 8;
constexpr float kStepDegrees = 45.0f;

// One step along each axis at a heading, in units of a tank's speed; a bullet flies at
// twice its tank's step, so the same signs.
struct Unit {
    int x;
    int y;
};
constexpr Unit kUnits[kCount] = {
    {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1},
};

// Any whole number of steps, wrapped to 0..7.
constexpr int Wrap(int h) { return ((h % kCount) + kCount) % kCount; }

// A tank's angle (0, 45, ..., 315) as a heading, and back.
inline int Of(float angle) {
    const int h = static_cast<int>(angle) / 45;
    assert(h >= 0 && h < kCount && static_cast<float>(h) * kStepDegrees == angle);
    return h;
}
constexpr float AngleOf(int h) { return kStepDegrees * static_cast<float>(Wrap(h)); }

// The heading that steps towards (dx, dy) along every axis on which it is not 0; a zero
// offset gives heading 0.
constexpr int Towards(int dx, int dy) {
    const int sx = (dx > 0) - (dx < 0);
    const int sy = (dy > 0) - (dy < 0);
    // By sy + 1, then sx + 1.
    constexpr int kTowards[3][3] = {{7, 0, 1}, {6, 0, 2}, {5, 4, 3}};
    return kTowards[sy + 1][sx + 1];
}

// The heading nearest the direction of (dx, dy), by angle; a zero offset gives heading 0.
inline int Nearest(int dx, int dy) {
    if (dx == 0 && dy == 0) return 0;
    // Angles grow clockwise from up, as the tanks' do: up is -y on the screen.
    const double turns = std::atan2(static_cast<double>(dx), static_cast<double>(-dy)) / (std::acos(-1.0) / 4.0);
    return Wrap(static_cast<int>(std::lround(turns)));
}

// Turn presses from one heading to another the shorter way: positive clockwise, 4 for a
// half turn.
constexpr int TurnsBetween(int from, int to) {
    const int d = Wrap(to - from);
    return d > 4 ? d - kCount : d;
}

}  // namespace heading
