// The walks over an arena's solid blocks made by TTank::Update and TBullet::Update: the
// plain walk over the whole block list, and the indexed walk that visits only the blocks
// near the probes and ends in exactly the same state. Included by combat code, its tests
// and its benchmarks.
#pragma once

#include "arena/arena.h"

class TTank;
class TBullet;

namespace combat {

// Which walk the updates use. The indexed walk is the game's; the plain walk is the
// reference the indexed one is measured and tested against.
enum class BlockWalk { indexed, plain };
void set_block_walk(BlockWalk walk);
BlockWalk block_walk();

// The block loop of TTank::Update: for each solid block in list order the horizontal and
// the vertical probe (the vertical one putting the tank back to prev_x/prev_y), then the
// hit test against the enemy's bullet. Returns whether a probe blocked the tank.
bool WalkSolidBlocksPlain(TTank& tank, const TArena& arena, TTank& enemy);
bool WalkSolidBlocksIndexed(TTank& tank, TArena& arena, TTank& enemy);

// The bounce loop of TBullet::Update: both probes per solid block in list order, each with
// the velocity of that moment.
void BounceOffSolidBlocksPlain(TBullet& bullet, const TArena& arena);
void BounceOffSolidBlocksIndexed(TBullet& bullet, TArena& arena);

}  // namespace combat
