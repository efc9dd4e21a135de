// What names and shows the display window to the desktop: its X class and its icon.
#include <GLFW/glfw3.h>

#include "platform/display.h"
#include "platform/x11/x11_internal.h"

namespace platform {
namespace x11 {

void hint_window_identity() {
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, kWindowInstanceName);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, kWindowClassName);
}

}  // namespace x11

void set_display_icon(const ImageRef& image) {
    GLFWwindow* window = x11::display_window();
    if (window == nullptr || !image || image->frames.empty()) return;
    // Frames are 8-bit RGBA rows from the top, as GLFW wants; it copies the pixels.
    GLFWimage icon{image->width, image->height, image->frames[0].data()};
    glfwSetWindowIcon(window, 1, &icon);
}

}  // namespace platform
