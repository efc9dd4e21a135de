// libFuzzer target: any bytes as a replay file. The reader refuses or accepts, and never
// crashes; what it accepts is written back to the very same bytes (one spelling per
// replay; a file of an older format is written in the newest, which then stays), and a short one is played through as the game checks it before showing it.
// Each input is tried twice: as it is, and with its last four bytes made the checksum of
// the rest, so the search reaches the fields and the changes behind the checksum.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "assets/assets.h"
#include "replay/replay.h"

namespace {

// Playing hours of frames for one input would stall the search; the reader's own walk
// over the frames has checked every change already.
constexpr std::uint32_t kMostFramesPlayed = 3000;

void Try(std::span<const std::uint8_t> bytes) {
    const std::optional<replay::Replay> replay = replay::Decode(bytes);
    if (!replay) return;
    const std::vector<std::uint8_t> again = replay::Encode(*replay);
    // A file of an older format is written back in the newest: read again, that spelling
    // stays as it is.
    const int format = bytes[16] | bytes[17] << 8;
    const std::span<const std::uint8_t> expected =
        format == replay::kFormatVersion ? bytes : std::span<const std::uint8_t>(again);
    if (format != replay::kFormatVersion) {
        const std::optional<replay::Replay> reread = replay::Decode(again);
        if (!reread) std::abort();
        const std::vector<std::uint8_t> twice = replay::Encode(*reread);
        if (twice != again) std::abort();
    }
    if (again.size() != expected.size() || !std::equal(again.begin(), again.end(), expected.begin())) std::abort();
    // The reader bounds the map: a larger one is never accepted.
    if (replay->about.map.size() > replay::kMaxMapBytes) std::abort();
    if (replay->frames <= kMostFramesPlayed) (void)replay::Verify(*replay);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (register_embedded_images(), true);
    (void)registered;
    Try(std::span<const std::uint8_t>(data, size));
    if (size >= 4) {
        std::vector<std::uint8_t> fixed(data, data + size);
        const std::uint32_t sum = replay::Checksum(std::span<const std::uint8_t>(fixed).first(size - 4));
        for (int i = 0; i < 4; ++i) fixed[size - 4 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
        Try(fixed);
    }
    return 0;
}
