/*
 * Runs a match between the two tanks on an arena. Create places green at (100, 300) and red at
 * (700, 300), and OnMap first lays the arena from map text. Update moves each tank that is not
 * exploding with its half of the frame's input. It reports the end once either tank is out of
 * lives; otherwise it ends finished explosions. Clone gives separate tanks and bullets but shares
 * the arena and explosion picture. StateHash folds both tanks' fields and bullets into one FNV-1a
 * value, so two runs of the same inputs can be compared.
 */
#include "combat/match.h"

#include <cstring>
#include <memory>

#include "platform/display.h"

namespace {

// FNV-1a, 64 bits: small, fixed, the same on every machine.
class StateHasher {
public:
    // The eight bytes go in low byte first, taken by shifts. The result does not depend on the
    // machine's byte order.
    void Add(std::int64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= static_cast<std::uint64_t>(value >> (8 * i)) & 0xffu;
            hash_ *= 0x100000001b3ull;
        }
    }
    // Hashes the float's bit pattern, so 0.0 and -0.0 give different values. The bits are widened
    // as unsigned, so no sign extension occurs.
    void Add(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Add(static_cast<std::int64_t>(bits));
    }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

void AddTank(StateHasher& h, const TTank& t) {
    for (const int v : {t.x, t.y, t.prev_x, t.prev_y, t.lives, t.dx, t.dy, t.hit_time, t.exploding}) {
        h.Add(static_cast<std::int64_t>(v));
    }
    h.Add(t.angle);
    // The presence flag comes first, so a tank with no bullet cannot hash like one whose bullet
    // fields are all zero.
    h.Add(static_cast<std::int64_t>(t.bullet ? 1 : 0));
    if (t.bullet) {
        const TBullet& b = *t.bullet;
        for (const int v : {b.x, b.y, b.birth_time, b.dx, b.dy, b.expired}) h.Add(static_cast<std::int64_t>(v));
    }
}

TTankRef CopyTank(const TTankRef& tank) {
    if (!tank) return nullptr;
    auto copy = std::make_shared<TTank>(*tank);
    // The tank's copy still points at the original bullet, so the bullet is copied too. Without
    // that, moving the clone's bullet would move the original's.
    if (tank->bullet) copy->bullet = std::make_shared<TBullet>(*tank->bullet);
    return copy;
}

}  // namespace

TMatch TMatch::Create(const TArenaRef& arena, const platform::ImageRef& explosion) {
    TMatch match;
    match.arena = arena;
    match.explosion = explosion;
    match.green = TTank::Create(100, 300, kGreenTankImages.image, kGreenTankImages.icon,
                                kGreenTankImages.bullet, 1);
    match.red = TTank::Create(700, 300, kRedTankImages.image, kRedTankImages.icon, kRedTankImages.bullet, 0);
    return match;
}

std::string TMatch::CoveredStart() const {
    // Green is checked first: when both starts are covered, only green's is reported.
    for (const auto& [tank, side] : {std::pair{green.get(), "green"}, std::pair{red.get(), "red"}}) {
        const TBlock* block = tank->SolidBlockUnder(*arena);
        if (!block) continue;
        // Example: a block at (50, 75) is column 2, row 3, reported as row 4, column 3, cell 3 *
        // 32 + 2 + 1 = 99.
        const int column = block->x / TArena::kCellSize, row = block->y / TArena::kCellSize;
        return std::string("the ") + side + " tank's start at (" + std::to_string(tank->x) + ", " +
               std::to_string(tank->y) + ") lies on the solid block in row " + std::to_string(row + 1) +
               ", column " + std::to_string(column + 1) + " (cell " +
               std::to_string(row * TArena::kRowCells + column + 1) + " of the map)";
    }
    return "";
}

TMatch TMatch::OnMap(const std::string& map, const platform::ImageRef& explosion) {
    auto arena = std::make_shared<TArena>();
    arena->SetImage(TArena::kBlockImagePath);
    arena->Lay(map);
    return Create(arena, explosion);
}

bool TMatch::Update(const FrameInput& input) {
    // Green moves first and red's update receives green as it stands after that move. Swapping the
    // order changes the outcome of a frame.
    if (green->exploding == 0) green->Update(*arena, *red, input.green, input.clock);
    if (red->exploding == 0) red->Update(*arena, *green, input.red, input.clock);
    // The end is returned before EndExplosion, so the last frame's explosions are left as they
    // are.
    if (green->lives == 0 || red->lives == 0) return true;
    green->EndExplosion(input.clock);
    red->EndExplosion(input.clock);
    return false;
}

void TMatch::Draw(int now) {
    DrawPicture(now);
    platform::present_frame(platform::kPresentSync);
    platform::clear_frame();
}

void TMatch::DrawPicture(int now) {
    arena->Draw();
    green->Draw(explosion, now);
    red->Draw(explosion, now);
}

// The frame that ends the match is not drawn.
bool TMatch::PlayFrame(const FrameInput& input) {
    if (Update(input)) return true;
    Draw(input.clock);
    return false;
}

TMatch TMatch::Clone() const {
    // The member-wise copy shares arena and explosion. The tanks are then replaced by deep copies.
    TMatch copy = *this;
    copy.green = CopyTank(green);
    copy.red = CopyTank(red);
    return copy;
}

std::uint64_t TMatch::StateHash() const {
    StateHasher h;
    AddTank(h, *green);
    AddTank(h, *red);
    return h.Value();
}
