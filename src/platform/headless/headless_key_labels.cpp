// The headless backend has no X server, so no keyboard layout to ask.
#include "platform/keyboard.h"

namespace platform {

bool key_labels(const std::vector<int>&, std::vector<std::string>& labels, std::string& why) {
    labels.clear();
    why = "the headless backend has no X display";
    return false;
}

}  // namespace platform
