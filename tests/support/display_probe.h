// Questions about an X server's input that the harness does not ask: where the pointer is,
// and whether some client holds the keyboard or pointer grabbed.
#pragma once

#include <optional>
#include <string>

namespace xtest {

struct PointerPosition {
    int x = 0, y = 0;  // root-window coordinates
};

// Where the pointer is on the server `display_name` (":N"); nullopt when it cannot be asked.
std::optional<PointerPosition> pointer_position(const std::string& display_name);

// True when another client holds the keyboard grabbed: a grab of our own is refused.
bool keyboard_grabbed_elsewhere(const std::string& display_name);
// The same for the pointer.
bool pointer_grabbed_elsewhere(const std::string& display_name);

}  // namespace xtest
