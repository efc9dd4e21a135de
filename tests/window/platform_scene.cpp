// The scenes, drawn with the game's own images.
#include "platform_scene.h"

#include <cassert>

#include "assets/assets.h"
#include "platform/display.h"
#include "platform/image.h"

namespace scene {
namespace {

struct Images {
    platform::ImageRef blocks, green, red, green_icon, red_icon, bang, green_bullet, red_bullet;
};

Images& images() {
    static Images i;
    return i;
}

platform::ImageRef centred(const char* path) {
    platform::ImageRef image = platform::load_image(path, -1);
    platform::center_image_handle(image);
    return image;
}

void draw_straight(const Images& i) {
    // Something drawn and then cleared within the frame must not show.
    platform::draw_image(i.bang, 400, 450, 0);
    platform::clear_frame();

    // Two rows of block cells, all four cells mixed, the lower row half covered by tanks.
    for (int col = 0; col < 32; ++col) {
        platform::draw_image(i.blocks, static_cast<float>(col * 25), 525, col % 4);
        platform::draw_image(i.blocks, static_cast<float>(col * 25), 550, (col / 2) % 4);
    }
    // A frame number the image does not have draws nothing.
    platform::draw_image(i.blocks, 0, 400, 4);
    platform::draw_image(i.blocks, 0, 400, -1);

    // Tanks at the four quarter turns, the last two over the blocks.
    const float headings[] = {0, 90, 180, 270};
    for (int k = 0; k < 4; ++k) {
        platform::set_draw_rotation(headings[k]);
        platform::draw_image(k % 2 == 0 ? i.green : i.red, static_cast<float>(100 + 120 * k),
                             k < 2 ? 300.0f : 540.0f, 0);
    }
    platform::set_draw_rotation(0);

    // Bullets over a tank and beside it, an explosion over a block row, life icons.
    platform::draw_image(i.red_bullet, 100, 290, 0);
    platform::draw_image(i.green_bullet, 160, 300, 0);
    platform::draw_image(i.bang, 650, 530, 0);
    for (int life = 1; life <= 5; ++life) {
        platform::draw_image(i.green_icon, static_cast<float>(18 * life + 25), 4, 0);
        platform::draw_image(i.red_icon, static_cast<float>(757 - 18 * life), 4, 0);
    }

    // The game-over texts, overlapping as the game draws them, and one with every glyph.
    platform::draw_text("Game Over", 0, 0);
    platform::set_draw_color(0, 255, 0);
    platform::draw_text("Green Wins!", 0, 10);
    platform::set_draw_color(255, 0, 0);
    platform::draw_text("Red Wins!", 200, 10);
    platform::set_draw_color(255, 255, 255);
    platform::draw_text("Press 'P' to play again", 0, 30);
    std::string all;
    for (int c = 32; c < 128; ++c) all += static_cast<char>(c);
    platform::draw_text(all, 0, 100);
    platform::draw_text("skip\x01\x1f\x80\xff" "ped", 0, 120);

    // A tinted tank: the colour multiplies every channel.
    platform::set_draw_color(128, 200, 64);
    platform::draw_image(i.green, 700, 150, 0);
    platform::draw_text("tinted", 660, 190);
    platform::set_draw_color(255, 255, 255);
}

void draw_turned(const Images& i) {
    platform::clear_frame();
    for (int col = 0; col < 32; ++col) {
        platform::draw_image(i.blocks, static_cast<float>(col * 25), 525, col % 4);
    }
    const float headings[] = {45, 135, 225, 315};
    for (int k = 0; k < 4; ++k) {
        platform::set_draw_rotation(headings[k]);
        platform::draw_image(k % 2 == 0 ? i.green : i.red, static_cast<float>(100 + 150 * k),
                             300, 0);
        platform::draw_image(k % 2 == 0 ? i.green_bullet : i.red_bullet,
                             static_cast<float>(100 + 150 * k), 400, 0);
        platform::draw_image(i.green, static_cast<float>(100 + 150 * k), 530, 0);
    }
    platform::set_draw_rotation(45);
    platform::draw_image(i.bang, 700, 150, 0);
    platform::set_draw_rotation(0);
    // Fractional positions, unturned.
    platform::draw_image(i.red, 100.5f, 150.25f, 0);
    platform::draw_image(i.green_icon, 200.75f, 150.5f, 0);
    platform::draw_image(i.blocks, 300.3f, 140.6f, 0);
}

}  // namespace

void load_images() {
    register_embedded_images();
    Images& i = images();
    i.blocks = platform::load_image_cells("incbin::block.png", 25, 25, 0, 4, -1);
    i.green = centred("incbin::green.png");
    i.red = centred("incbin::red.png");
    i.green_icon = platform::load_image("incbin::s_green.png", -1);
    i.red_icon = platform::load_image("incbin::s_red.png", -1);
    i.bang = centred("incbin::bang.png");
    i.green_bullet = centred("incbin::g_bullet.png");
    i.red_bullet = centred("incbin::r_bullet.png");
    assert(i.blocks && i.green && i.red && i.green_icon && i.red_icon && i.bang &&
           i.green_bullet && i.red_bullet);
}

void draw(Kind kind) {
    if (kind == Kind::turned) {
        draw_turned(images());
    } else {
        draw_straight(images());
    }
}

void draw_over(Kind kind, int frame) {
    if (kind != Kind::layered) return;
    const Images& i = images();
    platform::set_draw_rotation(90);
    platform::draw_image(i.red, static_cast<float>(250 + 12 * frame), 420, 0);
    platform::set_draw_rotation(0);
    platform::set_draw_color(255, 255, 0);
    platform::draw_text("frame " + std::to_string(frame), 600, 300);
    platform::set_draw_color(255, 255, 255);
}

bool parse(const std::string& name, Kind* kind) {
    if (name == "straight") {
        *kind = Kind::straight;
    } else if (name == "turned") {
        *kind = Kind::turned;
    } else if (name == "layered") {
        *kind = Kind::layered;
    } else {
        return false;
    }
    return true;
}

}  // namespace scene
