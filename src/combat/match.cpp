#include "combat/match.h"

#include "platform/display.h"

namespace {

// The display paces every frame; the game never asks for anything else.
constexpr int kPresentSync = -1;

}  // namespace

TMatch TMatch::Create(const TArenaRef& arena, const platform::ImageRef& explosion) {
    TMatch match;
    match.arena = arena;
    match.explosion = explosion;
    match.green = TTank::Create(100, 300, "incbin::green.png", "incbin::s_green.png",
                                "incbin::g_bullet.png", 1);
    match.red = TTank::Create(700, 300, "incbin::red.png", "incbin::s_red.png",
                              "incbin::r_bullet.png", 0);
    return match;
}

bool TMatch::Update() {
    if (green->exploding == 0) green->Update(*arena, *red);
    if (red->exploding == 0) red->Update(*arena, *green);
    return green->lives == 0 || red->lives == 0;
}

void TMatch::Draw() {
    arena->Draw();
    green->Draw(explosion);
    red->Draw(explosion);
    platform::present_frame(kPresentSync);
    platform::clear_frame();
}

bool TMatch::PlayFrame() {
    if (Update()) return true;
    Draw();
    return false;
}
