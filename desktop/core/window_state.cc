/*
 * Carries window frame, screen and zoom across runs through User_defaults. At start,
 * initial_window_frame tries the stored frame on the present screens and falls back to a default,
 * while stored_magnification supplies the zoom. At quit, store_window_state writes the same keys
 * back.
 */
#include "desktop/core/window_state.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace craftdeck {

double zoomed_in(double magnification) { return magnification + kZoomStep; }

double zoomed_out(double magnification) {
  // From 0.15 a full step would give 0.05, so the result is 0.1.
  return std::max(kMinimumZoom, magnification - kZoomStep);
}

std::optional<Rect> storedWindowFrame(const User_defaults& defaults) {
  const std::map<std::string, double> members = defaults.number_dictionary(kWindowFrameKey);
  const auto x = members.find("x");
  const auto y = members.find("y");
  const auto width = members.find("width");
  const auto height = members.find("height");
  // A partly stored frame counts as none, so a missing member does not turn into a zero.
  if (x == members.end() || y == members.end() || width == members.end() ||
      height == members.end()) {
    return std::nullopt;
  }
  return Rect{x->second, y->second, width->second, height->second};
}

Rect initial_window_frame(const User_defaults& defaults, std::span<const Screen> screens,
                          const std::optional<Rect>& main_visible_frame) {
  if (const std::optional<Rect> stored = storedWindowFrame(defaults)) {
    if (const std::optional<Rect> adjusted = adjustFrameToPreviousScreen(
            *stored, defaults.number_value(kLastScreenIdKey), screens)) {
      return *adjusted;
    }
  }
  // Reached without a complete stored frame, or when adjustFrameToPreviousScreen gives none.
  return defaultWindowFrame(main_visible_frame);
}

std::optional<double> stored_magnification(const User_defaults& defaults) {
  const std::optional<double> value = defaults.number_value(kBrowserMagnificationKey);
  if (!value) return std::nullopt;
  return std::max(kMinimumZoom, *value);
}

void store_window_state(User_defaults& defaults, const Rect& frame,
                        std::optional<std::int64_t> screen_number, double magnification) {
  defaults.set_number_dictionary(
      kWindowFrameKey,
      {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}});
  // A double holds integers exactly up to 2^53, so a 32-bit screen number converts without loss.
  if (screen_number) defaults.set_number(kLastScreenIdKey, static_cast<double>(*screen_number));
  defaults.set_number(kBrowserMagnificationKey, magnification);
}

}  // namespace craftdeck
