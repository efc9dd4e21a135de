// The computer player's random choices: one small generator seeded per match.
#pragma once

#include <cstdint>

namespace computer {

// splitmix64: small, fast and the same on every machine, so a seed plays the same way.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}
    // A number from 0 to n - 1 (0 when n <= 0).
    int Roll(int n) {
        state_ += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return n <= 0 ? 0 : static_cast<int>(z % static_cast<std::uint64_t>(n));
    }

private:
    std::uint64_t state_;
};

}  // namespace computer
