// Window-frame arithmetic: the default frame and the move back onto the remembered screen.
// Coordinates are the toolkit's own; the formulas hold for either vertical orientation.
#ifndef DESKTOP_CORE_FRAME_H_
#define DESKTOP_CORE_FRAME_H_

#include <cstdint>
#include <optional>
#include <span>

namespace craftdeck {

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  [[nodiscard]] double max_x() const { return x + width; }
  [[nodiscard]] double max_y() const { return y + height; }
  // True when `inner` lies wholly inside this rectangle.
  [[nodiscard]] bool contains(const Rect& inner) const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Screen {
  std::int64_t number = 0;  // stable identifier of the screen
  Rect frame;               // the whole screen
  Rect visible_frame;       // without panels and docks
};

// 1024 wide, at most 1200 high, centred in `main_visible_frame` (or in 0,0 1024x1200 when
// there is no main screen).
[[nodiscard]] Rect defaultWindowFrame(const std::optional<Rect>& main_visible_frame);

// The frame moved onto the screen numbered `last_screen_id`, or nothing when that screen is
// not attached (or no id was stored).
[[nodiscard]] std::optional<Rect> adjustFrameToPreviousScreen(const Rect& frame,
                                                              std::optional<double> last_screen_id,
                                                              std::span<const Screen> screens);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_FRAME_H_
