// Window frame, screen and zoom as restored at start and stored at quit.
#ifndef DESKTOP_CORE_WINDOW_STATE_H_
#define DESKTOP_CORE_WINDOW_STATE_H_

#include <cstdint>
#include <optional>
#include <span>

#include "desktop/core/frame.h"
#include "desktop/core/user_defaults.h"

namespace craftdeck {

// Zoom steps of the View menu. Zoom never goes below kMinimumZoom, so that a stored value
// always gives a readable page.
inline constexpr double kZoomStep = 0.1;
inline constexpr double kMinimumZoom = 0.1;

[[nodiscard]] double zoomed_in(double magnification);
[[nodiscard]] double zoomed_out(double magnification);

// "windowFrame" when it holds all four numbers "x", "y", "width" and "height".
[[nodiscard]] std::optional<Rect> storedWindowFrame(const User_defaults& defaults);

// The stored frame moved onto its remembered screen, or else the default frame.
[[nodiscard]] Rect initial_window_frame(const User_defaults& defaults,
                                        std::span<const Screen> screens,
                                        const std::optional<Rect>& main_visible_frame);

// The stored "browserMagnification" (at least kMinimumZoom), when it is a number.
[[nodiscard]] std::optional<double> stored_magnification(const User_defaults& defaults);

// The quit-time store. `screen_number` is the window's screen; without one (the window is
// on no screen) "lastScreenID" keeps its old value.
void store_window_state(User_defaults& defaults, const Rect& frame,
                        std::optional<std::int64_t> screen_number, double magnification);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_WINDOW_STATE_H_
