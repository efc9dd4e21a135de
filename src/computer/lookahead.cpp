#include "computer/lookahead.h"

#include <memory>

#include "combat/heading.h"

namespace computer {

TTank CopyOf(const TTank& tank, bool with_bullet) {
    TTank copy = tank;
    copy.bullet = with_bullet && tank.bullet ? std::make_shared<TBullet>(*tank.bullet) : nullptr;
    return copy;
}

TankInput KeysTowards(float angle, int to, bool drive) {
    const int turns = heading::TurnsBetween(heading::Of(angle), to);
    const int turn = (turns > 0) - (turns < 0);
    // The turn comes before the drive step in the same update.
    return KeysOf(turn, drive && (turns >= -1 && turns <= 1));
}

}  // namespace computer
