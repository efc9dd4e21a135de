#include "arena/arena.h"

#include <filesystem>
#include <system_error>

#include "platform/display.h"
#include "platform/files.h"

TArenaRef TArena::Create(const std::string& map_file_name, const std::string& block_image_path,
                         std::string* error) {
    auto arena = std::make_shared<TArena>();
    arena->SetImage(block_image_path);
    arena->Load(map_file_name, error);
    return arena;
}

void TArena::SetImage(const std::string& path) {
    block_image = platform::load_image_cells(path, kCellSize, kCellSize, 0, kBlockFrames, -1);
}

std::string TArena::ShownPath(const std::string& map_file_name) {
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(map_file_name, failed);
    return failed ? map_file_name : full.lexically_normal().string();
}

int TArena::FrameFor(unsigned char character) {
    const int value = (character >= '0' && character <= '9') ? character - '0' : 0;
    return value - 1;
}

bool TArena::Load(const std::string& map_file_name, std::string* error) {
    blocks.clear();
    first_solid_ = 0;
    std::string why;
    // Read-only: the game never writes a map, and an installed, read-only map must load.
    platform::StreamRef stream = platform::open_file_stream(map_file_name, true, false, &why);
    if (!stream) {
        if (error) *error = "Cannot open the map file \"" + ShownPath(map_file_name) + "\": " + why;
        return false;
    }
    while (!platform::stream_at_end(stream)) {
        // Lines carry no layout: the running position moves per character only.
        Append(platform::read_text_line(stream));
    }
    return true;
}

void TArena::Lay(const std::string& cells) {
    blocks.clear();
    first_solid_ = 0;
    Append(cells);
}

void TArena::Append(const std::string& cells) {
    for (const char c : cells) {
        if (c == '\n' || c == '\r' || c == '\0') continue;
        const int i = static_cast<int>(blocks.size());
        blocks.push_back(TBlock{i % kRowCells * kCellSize, i / kRowCells * kCellSize,
                                FrameFor(static_cast<unsigned char>(c))});
    }
    while (first_solid_ < blocks.size() && blocks[first_solid_].frame != kSolidFrame) ++first_solid_;
}

const TBlock* TArena::FirstSolidBlock() const {
    return first_solid_ < blocks.size() ? &blocks[first_solid_] : nullptr;
}

void TArena::Draw() {
    if (!block_image) return;
    // Rows run down the display in list order: once a block's picture lies wholly below
    // the display, so do all after it, and a map's lower rows cost nothing.
    const platform::DrawState& state = platform::draw_state();
    const int reach_top =
        platform::frame_box(*block_image, 0, 0, state.rotation, state.scale_x, state.scale_y).top;
    for (const TBlock& block : blocks) {
        if (block.y + reach_top >= platform::kDisplayHeight) break;
        // The block image has only frames 0..3; other characters keep their cell undrawn.
        if (block.frame < 0 || block.frame >= kBlockFrames) continue;
        platform::draw_image(block_image, static_cast<float>(block.x),
                             static_cast<float>(block.y), block.frame);
    }
}
