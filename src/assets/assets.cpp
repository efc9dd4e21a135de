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
// Each line only declares a byte array and its length in assets::bytes. Their definitions come
// from elsewhere and are resolved at link time.
BRAKMOOR_EMBEDDED(block_png)
BRAKMOOR_EMBEDDED(green_png)
BRAKMOOR_EMBEDDED(red_png)
BRAKMOOR_EMBEDDED(s_red_png)
BRAKMOOR_EMBEDDED(s_green_png)
BRAKMOOR_EMBEDDED(bang_png)
BRAKMOOR_EMBEDDED(r_bullet_png)
BRAKMOOR_EMBEDDED(g_bullet_png)
BRAKMOOR_EMBEDDED(shot1_wav)
BRAKMOOR_EMBEDDED(shot2_wav)
BRAKMOOR_EMBEDDED(shot3_wav)
BRAKMOOR_EMBEDDED(bounce1_wav)
BRAKMOOR_EMBEDDED(bounce2_wav)
BRAKMOOR_EMBEDDED(bounce3_wav)
BRAKMOOR_EMBEDDED(explosion1_wav)
BRAKMOOR_EMBEDDED(explosion2_wav)
BRAKMOOR_EMBEDDED(explosion3_wav)
BRAKMOOR_EMBEDDED(game_over_wav)
BRAKMOOR_EMBEDDED(engine_wav)
#undef BRAKMOOR_EMBEDDED

namespace assets {

// The array is built once on the first call, and later calls return the same object. Entry order
// is the registration order, which is why it has nine slots for eight distinct names.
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

// The same first-call construction as the images. All eleven names here are distinct.
const std::array<EmbeddedFile, 11>& embedded_sounds() {
    using namespace bytes;
    static const std::array<EmbeddedFile, 11> sounds = {{
        {"shot1.wav", shot1_wav, shot1_wav_size},
        {"shot2.wav", shot2_wav, shot2_wav_size},
        {"shot3.wav", shot3_wav, shot3_wav_size},
        {"bounce1.wav", bounce1_wav, bounce1_wav_size},
        {"bounce2.wav", bounce2_wav, bounce2_wav_size},
        {"bounce3.wav", bounce3_wav, bounce3_wav_size},
        {"explosion1.wav", explosion1_wav, explosion1_wav_size},
        {"explosion2.wav", explosion2_wav, explosion2_wav_size},
        {"explosion3.wav", explosion3_wav, explosion3_wav_size},
        {"game_over.wav", game_over_wav, game_over_wav_size},
        {"engine.wav", engine_wav, engine_wav_size},
    }};
    return sounds;
}

}  // namespace assets

// Registers in array order, so of the two "s_green.png" entries the fifth comes first. The seventh
// carries the same bytes anyway.
void register_embedded_images() {
    for (const assets::EmbeddedFile& image : assets::embedded_images())
        platform::register_embedded_file(image.name, image.data, image.size);
}

// Unlike the images, this list has no repeated name, so every entry is kept.
void register_embedded_sounds() {
    for (const assets::EmbeddedFile& sound : assets::embedded_sounds())
        platform::register_embedded_file(sound.name, sound.data, sound.size);
}
