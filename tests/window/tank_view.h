// Finding a tank in a screenshot of the real game: where it stands and which way it
// points, by comparing the pixels with the tank drawn by the pixel rule the game's overlap
// tests use. Shared by the window tests of the tanks and of the pads.
#pragma once

#include <cmath>
#include <functional>
#include <cstdlib>
#include <map>
#include <utility>

#include "assets/assets.h"
#include "flow_game.h"
#include "platform/common/pixel_rule.h"
#include "platform/image.h"

namespace flowgame {

// Where a tank stands in a screenshot and which way it points.
struct TankView {
    int x = 0;
    int y = 0;
    int heading = -1;   // degrees
    int wrong = 1 << 30;  // pixels that differ from the tank drawn there
};

inline const platform::ImageRef& TankImage(bool green) {
    static const auto load = [](const char* path) {
        register_embedded_images();
        auto image = platform::load_image(path, -1);
        platform::center_image_handle(image);
        return image;
    };
    static const platform::ImageRef g = load("incbin::green.png");
    static const platform::ImageRef r = load("incbin::red.png");
    return green ? g : r;
}

// The tank drawn at (0, 0) with each heading by the pixel rule the game's overlap tests use.
inline const platform::Coverage& TankCover(bool green, int heading) {
    static std::map<std::pair<bool, int>, platform::Coverage> covers;
    auto it = covers.find({green, heading});
    if (it == covers.end()) {
        it = covers.emplace(std::pair{green, heading},
                            platform::cover_frame(*TankImage(green), 0,
                                                  platform::Placement{0.0f, 0.0f, static_cast<float>(heading)}))
                 .first;
    }
    return it->second;
}

inline bool Near(Pixel a, Pixel b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

// Pixels around (x, y) that differ from the tank drawn there over `ground`.
inline int Mismatch(const xtest::RgbImage& shot, bool green, int heading, int x, int y, Pixel ground) {
    const platform::Coverage& c = TankCover(green, heading);
    int wrong = 0;
    for (int v = -2; v < c.height + 2; ++v) {
        for (int u = -2; u < c.width + 2; ++u) {
            const int sx = x + c.left + u, sy = y + c.top + v;
            if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
            Pixel want = ground;
            if (u >= 0 && v >= 0 && u < c.width && v < c.height) {
                const std::uint8_t* p = &c.rgba[(static_cast<std::size_t>(v) * c.width + u) * 4];
                if (p[3] != 0) want = {p[0], p[1], p[2]};
            }
            wrong += !Near(shot.at(sx, sy), want);
        }
    }
    return wrong;
}

// Finds the tank in the half of the screen it plays in (below the life icons): the box of
// its visible pixels gives its place to a few pixels, then every heading is tried there.
inline TankView FindTank(const xtest::RgbImage& shot, bool green, Pixel ground = kBlack) {
    TankView best;
    if (shot.width < 800 || shot.height < 600) return best;
    int left = 800, right = -1, top = 600, bottom = -1;
    for (int y = 30; y < 600; ++y) {
        for (int x = green ? 0 : 400; x < (green ? 400 : 800); ++x) {
            const Pixel p = shot.at(x, y);
            if (p == kBlack || p == ground) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return best;
    const int cx = (left + right + 1) / 2, cy = (top + bottom + 1) / 2;
    for (int heading = 0; heading < 360; heading += 45) {
        for (int y = cy - 3; y <= cy + 3; ++y) {
            for (int x = cx - 3; x <= cx + 3; ++x) {
                const int wrong = Mismatch(shot, green, heading, x, y, ground);
                if (wrong < best.wrong) best = {x, y, heading, wrong};
            }
        }
    }
    return best;
}

// Waits for a screenshot of `game` on which the tank is found and `seen` holds for it; its
// view then (the last one seen, when none held in time).
inline TankView WaitForTank(Game& game, bool green, const std::function<bool(const TankView&)>& seen) {
    TankView view;
    game.wait_for_screen([&](const xtest::RgbImage& s) {
        view = FindTank(s, green);
        return view.wrong < 40 && seen(view);
    });
    return view;
}

}  // namespace flowgame
