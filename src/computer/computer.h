// The computer player: plays a tank by pressing its keys, as a person at the keyboard would.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "arena/arena.h"
#include "combat/tank.h"

namespace computer {

// The levels differ only in how soon the player reacts to what the other tank does and in
// how often it takes a shot it has found; the rules are the same for all.
enum class Level { easy, normal, hard };

// "easy", "normal" or "hard"; nothing for any other text.
std::optional<Level> ParseLevel(std::string_view text);

class Player {
public:
    // A player for one match in `arena`, playing `me`.
    Player(Level level, const TArena& arena, const TTank& me);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Called by the match loop once a frame, before the tanks update. Looks at the match as
    // a player sees it (the arena, both tanks, their bullets) and presses, holds or lets go
    // of `me`'s keys through the keyboard state. It never changes a tank or a bullet; the
    // arena is only read (TBullet::Update may file its blocks).
    void Play(TArena& arena, const TTank& me, const TTank& enemy);

private:
    struct Mind;
    std::unique_ptr<Mind> mind_;
};

}  // namespace computer
