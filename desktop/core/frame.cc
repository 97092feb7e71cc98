/*
 * Places windows by plain rectangle arithmetic, without asking the toolkit for anything. One
 * function centres a default frame in the visible area; the other keeps a remembered frame if its
 * screen still shows it whole, and otherwise shifts it without resizing.
 */
#include "desktop/core/frame.h"

#include <algorithm>

namespace craftdeck {

namespace {
constexpr double kDefaultWidth = 1024;
constexpr double kMaximumDefaultHeight = 1200;
}  // namespace

bool Rect::contains(const Rect& inner) const {
  return inner.x >= x && inner.y >= y && inner.max_x() <= max_x() && inner.max_y() <= max_y();
}

Rect defaultWindowFrame(const std::optional<Rect>& main_visible_frame) {
  const Rect visible =
      main_visible_frame.value_or(Rect{0, 0, kDefaultWidth, kMaximumDefaultHeight});
  // A visible area of 1920x1080 at 0,0 gives height 1080, x = (1920 - 1024) * 0.5 = 448 and y = 0.
  const double height = std::min(visible.height, kMaximumDefaultHeight);
  // The width is not clamped to the screen.
  return Rect{visible.x + (visible.width - kDefaultWidth) * 0.5,
              visible.y + (visible.height - height) * 0.5, kDefaultWidth, height};
}

std::optional<Rect> adjustFrameToPreviousScreen(const Rect& frame,
                                                std::optional<double> last_screen_id,
                                                std::span<const Screen> screens) {
  if (!last_screen_id) return std::nullopt;
  const auto screen = std::find_if(screens.begin(), screens.end(), [&](const Screen& s) {
    return static_cast<double>(s.number) == *last_screen_id;
  });
  if (screen == screens.end()) return std::nullopt;
  // The test uses the visible area but the shift below uses the whole screen, so a moved frame may
  // still lie under a panel.
  if (screen->visible_frame.contains(frame)) return frame;
  const Rect& s = screen->frame;
  // max() last, so that a frame larger than the screen starts at its minimum edge.
  return Rect{std::max(s.x, std::min(frame.x, s.max_x() - frame.width)),
              std::max(s.y, std::min(frame.y, s.max_y() - frame.height)), frame.width,
              frame.height};
}

}  // namespace craftdeck
