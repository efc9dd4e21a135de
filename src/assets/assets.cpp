// Registration of the embedded image and sound files.
#include "assets/assets.h"

#include "assets/embedded_images.h"
#include "platform/files.h"

// The arrays are generated from the PNG files by embed_file.cmake.
#define BRAKMOOR_EMBEDDED(symbol)                    \
    namespace assets::bytes {                        \
    extern const std::uint8_t symbol[];              \
    extern const int symbol##_size;                  \
    }
BRAKMOOR_EMBEDDED(block_png)
BRAKMOOR_EMBEDDED(green_png)
BRAKMOOR_EMBEDDED(red_png)
BRAKMOOR_EMBEDDED(s_red_png)
BRAKMOOR_EMBEDDED(s_green_png)
BRAKMOOR_EMBEDDED(bang_png)
BRAKMOOR_EMBEDDED(r_bullet_png)
BRAKMOOR_EMBEDDED(g_bullet_png)
BRAKMOOR_EMBEDDED(shot_wav)
BRAKMOOR_EMBEDDED(bounce_wav)
BRAKMOOR_EMBEDDED(explosion_wav)
BRAKMOOR_EMBEDDED(game_over_wav)
#undef BRAKMOOR_EMBEDDED

namespace assets {

const std::array<EmbeddedFile, 9>& embedded_images() {
    using namespace bytes;
    // Built on first use: the sizes live in other translation units.
    static const std::array<EmbeddedFile, 9> images = {{
        {"block.png", block_png, block_png_size},
        {"green.png", green_png, green_png_size},
        {"red.png", red_png, red_png_size},
        {"s_red.png", s_red_png, s_red_png_size},
        {"s_green.png", s_green_png, s_green_png_size},
        {"bang.png", bang_png, bang_png_size},
        // The green life icon a second time; the registry ignores a name it already has.
        {"s_green.png", s_green_png, s_green_png_size},
        {"r_bullet.png", r_bullet_png, r_bullet_png_size},
        {"g_bullet.png", g_bullet_png, g_bullet_png_size},
    }};
    return images;
}

const std::array<EmbeddedFile, 4>& embedded_sounds() {
    using namespace bytes;
    static const std::array<EmbeddedFile, 4> sounds = {{
        {"shot.wav", shot_wav, shot_wav_size},
        {"bounce.wav", bounce_wav, bounce_wav_size},
        {"explosion.wav", explosion_wav, explosion_wav_size},
        {"game_over.wav", game_over_wav, game_over_wav_size},
    }};
    return sounds;
}

}  // namespace assets

void register_embedded_images() {
    for (const assets::EmbeddedFile& image : assets::embedded_images())
        platform::register_embedded_file(image.name, image.data, image.size);
}

void register_embedded_sounds() {
    for (const assets::EmbeddedFile& sound : assets::embedded_sounds())
        platform::register_embedded_file(sound.name, sound.data, sound.size);
}
