// Draws the game's eight images and writes them as PNG files (8-bit RGBA, not interlaced).
// Run once by hand: make_images <directory>; the output is committed under src/assets/ and
// embedded in the program by the build. The opaque pixels (alpha 128 or more) are what the
// overlap tests see, so the regions that collide are laid out here pixel by pixel; only the
// soft edges and the shading are free art.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

constexpr Rgb kBlack{0, 0, 0};

// An RGBA picture being drawn; every pixel starts fully transparent black.
struct Picture {
    int width;
    int height;
    std::vector<std::uint8_t> rgba;

    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

    std::uint8_t* at(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    int alpha(int x, int y) { return at(x, y)[3]; }

    void set(int x, int y, Rgb c, int a = 255) {
        std::uint8_t* p = at(x, y);
        p[0] = static_cast<std::uint8_t>(c.r);
        p[1] = static_cast<std::uint8_t>(c.g);
        p[2] = static_cast<std::uint8_t>(c.b);
        p[3] = static_cast<std::uint8_t>(a);
    }
    void fill(int x0, int y0, int x1, int y1, Rgb c, int a = 255) {  // inclusive corners
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c, a);
    }
};

bool write_png(const std::string& path, Picture& pic) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "%s: libpng could not write the image\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height),
                 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pic.height; ++y) png_write_row(png, pic.at(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

int to_byte(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

Rgb mix(Rgb a, Rgb b, double t) {
    return {to_byte(a.r + (b.r - a.r) * t), to_byte(a.g + (b.g - a.g) * t),
            to_byte(a.b + (b.b - a.b) * t)};
}

// Fraction of pixel (x, y) inside a shape, sampled on an n x n grid of points.
double coverage(int x, int y, const std::function<bool(double, double)>& inside, int n = 16) {
    int hits = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (inside(x + (i + 0.5) / n, y + (j + 0.5) / n)) ++hits;
    return static_cast<double>(hits) / (n * n);
}

// ---------------------------------------------------------------------------------------
// Block cells: the bevelled stone of the solid blocks, then three plain floor fills.

Picture make_block() {
    Picture pic(100, 25);
    const Rgb white{255, 255, 255}, dark{80, 80, 80}, mid{123, 120, 120}, face{193, 190, 190};
    pic.fill(0, 0, 24, 24, face);
    pic.fill(0, 0, 24, 0, white);     // light falls from the top left
    pic.fill(0, 0, 0, 24, white);
    pic.fill(1, 24, 24, 24, dark);    // the shadowed bottom and right sides
    pic.fill(24, 2, 24, 23, dark);
    pic.fill(2, 23, 23, 23, mid);     // a softer inner shadow inside them
    pic.fill(23, 2, 23, 22, mid);
    pic.set(24, 1, kBlack, 0);        // the one chipped corner pixel of the stone
    pic.fill(25, 0, 49, 24, {196, 140, 52});
    pic.fill(50, 0, 74, 24, {63, 166, 35});
    pic.fill(75, 0, 99, 24, {35, 63, 166});
    return pic;
}

// ---------------------------------------------------------------------------------------
// Tanks, seen from above with the barrel pointing up. Both share one layout and alpha.

struct TankPalette {
    Rgb light, dark, border, bright, turret;
    Rgb rim_high, rim_low;  // the turret rim shades from its sides down to its lower edge
    Rgb rim_lowest;         // the nearly black bottom row of the turret
};

Picture make_tank(const TankPalette& p) {
    Picture pic(50, 50);

    // Tracks: tread bars inside a black outline; the inner outline only shows where the
    // hull does not join the track.
    for (int y = 1; y <= 48; ++y) {
        const Rgb tread = (y % 2 == 1) ? p.dark : p.light;
        pic.fill(1, y, 8, y, tread);
        pic.fill(41, y, 48, y, tread);
    }
    for (int x : {0, 49}) pic.fill(x, 0, x, 49, kBlack);
    for (int y : {0, 49}) {
        pic.fill(0, y, 9, y, kBlack);
        pic.fill(40, y, 49, y, kBlack);
    }
    for (int x : {9, 40}) {
        pic.fill(x, 0, x, 5, kBlack);
        pic.fill(x, 44, x, 49, kBlack);
    }

    // Hull between the tracks.
    pic.fill(10, 6, 39, 42, p.light);
    pic.fill(9, 6, 9, 43, p.border);
    pic.fill(40, 6, 40, 43, p.border);
    pic.fill(10, 43, 39, 43, p.border);
    pic.fill(9, 5, 40, 5, kBlack);
    pic.fill(9, 44, 40, 44, kBlack);

    // Turret: a disc of radius just under 10 pixels about (25, 25), i.e. x and y 16..34.
    auto in_disc = [](double fx, double fy) {
        const double dx = fx - 25.5, dy = fy - 25.5;
        return dx * dx + dy * dy < 100.0;
    };
    auto disc_pixel = [&](int x, int y) { return in_disc(x + 0.5, y + 0.5); };
    // The upper edge is softened against the hull face with greys; the disc itself is
    // drawn on top of them.
    for (int y = 14; y <= 20; ++y)
        for (int x = 14; x <= 36; ++x) {
            if (disc_pixel(x, y)) continue;
            const double c = coverage(x, y, [](double fx, double fy) {
                const double dx = fx - 25.5, dy = fy - 25.5;
                return dx * dx + dy * dy < 110.0;  // a slightly larger circle: a halo
            });
            if (c > 0.12) {
                const int g = to_byte(181.0 - 78.0 * std::min(1.0, c * 1.3));
                pic.set(x, y, {g, g, g});
            }
        }
    for (int y = 16; y <= 34; ++y)
        for (int x = 16; x <= 34; ++x) {
            if (!disc_pixel(x, y)) continue;
            const bool edge = !disc_pixel(x - 1, y) || !disc_pixel(x + 1, y) ||
                              !disc_pixel(x, y - 1) || !disc_pixel(x, y + 1);
            Rgb c = p.turret;
            if (y == 34) {
                c = p.rim_lowest;
            } else if (edge && y >= 21) {
                c = mix(p.rim_high, p.rim_low, (y - 21) / 12.0);
            } else if (y >= 27) {
                // A second, fainter ring just inside the rim rounds the lower half.
                const bool near_edge = !disc_pixel(x - 2, y) || !disc_pixel(x + 2, y) ||
                                       !disc_pixel(x, y + 2);
                if (near_edge) c = mix(p.turret, p.rim_high, 0.35);
            } else if ((x - 20) * (x - 20) + (y - 20) * (y - 20) <= 5) {
                // Light catches the dome up and to the left of the barrel.
                c = mix(p.turret, {255, 255, 255}, 0.3);
            }
            pic.set(x, y, c);
        }

    // Barrel over the turret's upper half: black sides and tip, lit on its left.
    pic.fill(23, 0, 23, 23, kBlack);
    pic.fill(26, 0, 26, 23, kBlack);
    pic.fill(23, 0, 26, 0, kBlack);
    pic.fill(24, 1, 24, 23, p.bright);
    pic.fill(25, 1, 25, 23, p.border);
    pic.fill(24, 24, 26, 24, kBlack);

    // The notches on each side of the barrel above the hull and under the hull.
    pic.fill(10, 0, 22, 4, kBlack, 0);
    pic.fill(27, 0, 39, 4, kBlack, 0);
    pic.fill(10, 45, 39, 49, kBlack, 0);
    return pic;
}

// ---------------------------------------------------------------------------------------
// Life icons: a 16x16 miniature of the tank.

struct IconPalette {
    Rgb track_outer, track_middle, track_inner;
    Rgb face, side, bottom;
    Rgb barrel_low, barrel_high;
    Rgb turret;
    Rgb top_fringe, bottom_fringe;
};

Picture make_icon(const IconPalette& p) {
    Picture pic(16, 16);
    for (int y = 0; y <= 15; ++y) {
        pic.set(0, y, p.track_outer);
        pic.set(1, y, p.track_middle);
        pic.set(2, y, p.track_inner);
        pic.set(15, y, p.track_outer);
        pic.set(14, y, p.track_middle);
        pic.set(13, y, p.track_inner);
    }
    pic.fill(3, 2, 12, 13, p.face);
    pic.fill(4, 13, 11, 13, p.bottom);
    pic.fill(3, 2, 3, 13, p.side);
    pic.fill(12, 2, 12, 13, p.side);

    pic.fill(6, 6, 9, 6, p.turret);
    pic.fill(5, 7, 10, 9, p.turret);
    pic.fill(6, 10, 9, 10, p.turret);

    pic.fill(7, 4, 8, 7, p.barrel_low);
    pic.fill(7, 0, 8, 3, p.barrel_high);

    // The soft fringes above and below the hull; the barrel tip pokes through the top one.
    const int top0[] = {51, 0, 0, 0, -1, -1, 0, 0, 0, 51};  // x 3..12; -1: the barrel
    const int top1[] = {133, 102, 102, 102, -1, -1, 102, 102, 102, 133};
    for (int i = 0; i < 10; ++i) {
        const int x = 3 + i;
        if (top0[i] >= 0) pic.set(x, 0, p.top_fringe, top0[i]);
        if (top1[i] >= 0) pic.set(x, 1, p.top_fringe, top1[i]);
    }
    pic.at(7, 0)[3] = pic.at(8, 0)[3] = 163;
    pic.at(7, 1)[3] = pic.at(8, 1)[3] = 200;
    for (int x = 3; x <= 12; ++x) {
        const bool side = (x == 3 || x == 12);
        pic.set(x, 14, p.bottom_fringe, side ? 133 : 102);
        pic.set(x, 15, p.bottom_fringe, side ? 51 : 0);
    }
    return pic;
}

// ---------------------------------------------------------------------------------------
// Bullets: a soft disc in one colour. The opaque rows are fixed (they are what hits a
// tank); the falloff around them is drawn from a soft-edged circle and kept on its side
// of the threshold.

struct Span {
    int first, last;  // inclusive; first > last: none
};

Picture make_bullet(Rgb colour, const Span (&rows)[16], double cx, double cy) {
    Picture pic(16, 16);
    auto opaque = [&](int x, int y) { return x >= rows[y].first && x <= rows[y].last; };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double c = coverage(x, y, [&](double fx, double fy) {
                return std::hypot(fx - cx, fy - cy) < 7.0;
            });
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            int a;
            if (opaque(x, y)) {
                // Full in the core, easing towards the threshold over the last pixel.
                a = d < 5.6 ? 255 : std::max(150, to_byte(255.0 - (d - 5.6) * 110.0));
            } else {
                a = to_byte(c * 110.0);
                const bool ring = (y > 0 && opaque(x, y - 1)) || (y < 15 && opaque(x, y + 1)) ||
                                  (x > 0 && opaque(x - 1, y)) || (x < 15 && opaque(x + 1, y));
                if (ring) a = std::clamp(a, 26, 74);
                else if (a < 26) a = 0;
                else a = std::min(a, 74);
            }
            if (a > 0) pic.set(x, y, colour, a);
        }
    return pic;
}

// ---------------------------------------------------------------------------------------
// The explosion: a jagged black burst ring with BANG! across its empty middle.

struct Point {
    double x, y;
};

bool inside_polygon(const std::vector<Point>& poly, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point a = poly[i], b = poly[j];
        if ((a.y > y) != (b.y > y) && x < a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y)) in = !in;
    }
    return in;
}

// The letters, one character a pixel: '#' a stroke. Each is 13 rows high (y 43..55).
const char* const kLetterB[] = {
    "#########...",
    ".##.....##..",
    ".##......##.",
    ".##......##.",
    ".##.....##..",
    ".########...",
    ".##.....##..",
    ".##......##.",
    ".##.......##",
    ".##.......##",
    ".##......##.",
    ".##.....##..",
    "#########...",
};
const char* const kLetterA[] = {
    "......#......",
    ".....###.....",
    ".....###.....",
    "....#.##.....",
    "....#..##....",
    "...#...##....",
    "...#....##...",
    "..#######@#..",
    "..#......##..",
    ".#.......##..",
    ".#........##.",
    ".#........##.",
    "###.....#####",
};
const char* const kLetterN[] = {
    "###......###",
    ".##.......#.",
    ".###......#.",
    ".#.##.....#.",
    ".#.##.....#.",
    ".#..##....#.",
    ".#...##...#.",
    ".#....##..#.",
    ".#.....##.#.",
    ".#.....##.#.",
    ".#......###.",
    ".#.......##.",
    "###.......#.",
};
const char* const kLetterG[] = {
    "....####..#..",
    "..##....###..",
    ".##......##..",
    "##........#..",
    "##...........",
    "##...........",
    "##......#####",
    "##.......##..",
    "##.......##..",
    ".##......##..",
    ".##......##..",
    "..##....###..",
    "....####..#..",
};
const char* const kBang[] = {
    "##", "##", "##", "##", "##", "##", ".#", ".#", ".#", "..", "..", "##", "##",
};

Picture make_bang() {
    Picture pic(100, 100);

    // Ring: an outer star polygon minus an irregular inner oval. The oval's half axes are
    // 36.5 and 25 about (52.5, 50); an outline point is given by its angle (degrees,
    // clockwise from straight up) and its distance as a multiple of the oval.
    const double cx = 52.5, cy = 50.0, ax = 36.5, ay = 25.0;
    auto oval = [&](double deg, double s) {
        const double t = deg * std::numbers::pi / 180.0;
        return Point{cx + s * ax * std::sin(t), cy - s * ay * std::cos(t)};
    };
    // A free spike tip, pulled in until it lies well inside the burst's box, so that the
    // four pinned tips stay the outermost points on their sides.
    auto free_tip = [&](double deg, double s) {
        Point p = oval(deg, s);
        while (p.x < 7.0 || p.x > 97.0 || p.y < 18.0 || p.y > 82.0) p = oval(deg, s -= 0.01);
        return p;
    };
    // Four spikes are pinned: each tip ends just short of half a pixel past the outermost
    // opaque pixel, so that pixel is covered whole, and its valleys lie close by, which
    // keeps the spike narrow enough that the pixels beside the tip stay transparent.
    const std::vector<Point> outer = {
        {51.5, 14.55},  {57.0, 22.0},            // top
        free_tip(24, 1.65),  oval(36, 1.12),  free_tip(50, 1.80),  oval(62, 1.14),
        free_tip(72, 1.55),  {92.0, 44.0},
        {100.45, 50.5}, {92.0, 57.0},            // right edge
        free_tip(112, 1.50), oval(124, 1.13), free_tip(137, 1.78), oval(150, 1.12),
        free_tip(160, 1.55), {57.0, 79.0},
        {51.5, 86.45},  {46.0, 79.0},            // bottom
        free_tip(202, 1.55), oval(214, 1.12), free_tip(228, 1.80), oval(240, 1.15),
        free_tip(252, 1.50), {12.5, 57.0},
        {3.55, 50.5},   {12.5, 44.0},            // left edge
        free_tip(290, 1.55), oval(302, 1.14), free_tip(316, 1.78), oval(328, 1.12),
        free_tip(338, 1.60), {46.0, 22.0},
    };
    // The inner edge dents inwards a little at irregular places, but stays on the oval
    // where the burst's axes cross it.
    auto inner_scale = [](double deg) {
        const double dents[][2] = {{30, 0.05}, {58, 0.035}, {125, 0.05}, {150, 0.03},
                                   {210, 0.045}, {236, 0.03}, {305, 0.05}, {330, 0.035}};
        double s = 1.0;
        for (const auto& d : dents) {
            double off = std::fabs(deg - d[0]);
            off = std::min(off, 360.0 - off);
            if (off < 7.0) s -= d[1] * (1.0 - off / 7.0);
        }
        return s;
    };
    auto in_ring = [&](double x, double y) {
        if (!inside_polygon(outer, x, y)) return false;
        const double u = (x - cx) / ax, v = (y - cy) / ay;
        double deg = std::atan2(u, -v) * 180.0 / std::numbers::pi;
        if (deg < 0) deg += 360.0;
        return std::hypot(u, v) >= inner_scale(deg);
    };
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const int a = to_byte(coverage(x, y, in_ring) * 255.0);
            if (a > 0) pic.set(x, y, kBlack, a);
        }

    // Letters: opaque strokes, each with a faint halo that stays below the threshold.
    const Rgb yellow{239, 227, 27};
    std::vector<std::uint8_t> ink(100 * 100, 0);
    auto put = [&](const char* const* rows, int left) {
        for (int r = 0; r < 13; ++r)
            for (int c = 0; rows[r][c]; ++c)
                if (rows[r][c] != '.') ink[static_cast<std::size_t>(43 + r) * 100 + left + c] = 1;
    };
    put(kLetterB, 24);
    put(kLetterA, 37);
    put(kLetterN, 51);
    put(kLetterG, 64);
    put(kBang, 79);
    auto inked = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < 100 && y < 100 && ink[static_cast<std::size_t>(y) * 100 + x];
    };
    for (int y = 40; y <= 58; ++y)
        for (int x = 20; x <= 84; ++x) {
            if (inked(x, y)) {
                pic.set(x, y, yellow);
                continue;
            }
            const int sides = inked(x - 1, y) + inked(x + 1, y) + inked(x, y - 1) + inked(x, y + 1);
            const int corners = inked(x - 1, y - 1) + inked(x + 1, y - 1) + inked(x - 1, y + 1) +
                                inked(x + 1, y + 1);
            const int a = std::min(100, 38 * sides + 14 * corners);
            if (a > 0) pic.set(x, y, yellow, a);
        }
    return pic;
}

void report(const char* name, Picture& pic) {
    int opaque = 0, partial = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const int a = pic.alpha(x, y);
            if (a >= 128) ++opaque;
            else if (a > 0) ++partial;
        }
    std::printf("%-13s %3dx%-3d opaque %4d  partial %4d\n", name, pic.width, pic.height, opaque,
                partial);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];

    const TankPalette green_tank{{141, 186, 145}, {75, 126, 80}, {36, 159, 48}, {83, 224, 97},
                                 {81, 218, 94},   {41, 112, 48}, {30, 81, 35},  {21, 57, 25}};
    const TankPalette red_tank{{249, 135, 156}, {207, 45, 76},   {224, 51, 84}, {255, 44, 84},
                               {255, 44, 84},   {167, 30, 56},   {167, 30, 56}, {62, 11, 21}};
    const IconPalette green_icon{{73, 105, 76},  {107, 155, 111}, {98, 155, 104}, {141, 186, 145},
                                 {120, 181, 126}, {116, 180, 122}, {77, 139, 83},  {62, 118, 68},
                                 {81, 218, 94},  {28, 37, 29},    {7, 32, 10}};
    const IconPalette red_icon{{154, 60, 78},   {227, 88, 114},  {227, 84, 111}, {249, 135, 156},
                               {244, 118, 142}, {243, 115, 139}, {171, 63, 83},  {161, 65, 83},
                               {255, 44, 84},   {50, 27, 31},    {45, 10, 17}};
    const Span green_rows[16] = {{1, 0},  {7, 8},  {4, 11}, {3, 12}, {2, 13}, {2, 13},
                                 {2, 13}, {1, 14}, {1, 14}, {2, 13}, {2, 13}, {2, 13},
                                 {3, 12}, {4, 11}, {7, 8},  {1, 0}};
    const Span red_rows[16] = {{1, 0},  {6, 9},  {4, 11}, {3, 12}, {2, 13}, {2, 13},
                               {1, 14}, {1, 14}, {1, 14}, {1, 14}, {1, 14}, {2, 13},
                               {2, 13}, {3, 12}, {5, 10}, {1, 0}};

    struct Output {
        const char* name;
        Picture picture;
    };
    Output outputs[] = {
        {"block.png", make_block()},
        {"green.png", make_tank(green_tank)},
        {"red.png", make_tank(red_tank)},
        {"s_red.png", make_icon(red_icon)},
        {"s_green.png", make_icon(green_icon)},
        {"bang.png", make_bang()},
        {"r_bullet.png", make_bullet({251, 5, 51}, red_rows, 8.0, 8.25)},
        {"g_bullet.png", make_bullet({8, 243, 30}, green_rows, 8.0, 8.0)},
    };
    for (Output& out : outputs) {
        if (!write_png(dir + "/" + out.name, out.picture)) return 1;
        report(out.name, out.picture);
    }
    return 0;
}
