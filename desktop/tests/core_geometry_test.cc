/*
 * Checks the calculations behind the window's look and place: default and restored frames, zoom,
 * colours and menu texts. Screens are plain structs and the defaults live in memory, so no display
 * or settings file is involved. The window state tests go through the store and load functions
 * together, since what one writes the other must read or reject.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/core/color.h"
#include "desktop/core/frame.h"
#include "desktop/core/menu_model.h"
#include "desktop/core/window_state.h"
#include "desktop/tests/memory_user_defaults.h"

namespace craftdeck {
namespace {

using testing::Memory_user_defaults;

// The wanted size is 1024 by 1200, with the height cut to the visible area and the result centred.
// For the first row x is (1440 - 1024) / 2 = 208 and the height is 900; at 2560 by 1600 it is x =
// 768 and y = (1600 - 1200) / 2 = 200. Without a screen the frame sits at the origin.
TEST(desktop_core, DefaultWindowFrame) {
  EXPECT_EQ(defaultWindowFrame(Rect{0, 25, 1440, 900}), (Rect{208, 25, 1024, 900}));
  EXPECT_EQ(defaultWindowFrame(std::nullopt), (Rect{0, 0, 1024, 1200}));
  EXPECT_EQ(defaultWindowFrame(Rect{0, 0, 2560, 1600}), (Rect{768, 200, 1024, 1200}));
  // The width is not clamped to a narrow screen.
  EXPECT_EQ(defaultWindowFrame(Rect{0, 0, 800, 600}), (Rect{-112, 0, 1024, 600}));
}

// The frame is shifted, not resized, until it fits: 1440 - 800 = 640 at the right edge, 900 - 600
// = 300 at the top. A frame too large for the screen is aligned to its left or bottom edge and
// sticks out on the other side.
TEST(desktop_core, AdjustFrameToPreviousScreen) {
  // The second screen lies to the right of the first, so its x range starts at 1440 and a frame at
  // x = 100 has to move there.
  const Screen screens[] = {
      {.number = 7, .frame = {0, 0, 1440, 900}, .visible_frame = {0, 25, 1440, 875}},
      {.number = 9, .frame = {1440, 0, 1920, 1080}, .visible_frame = {1440, 0, 1920, 1040}},
  };
  struct Case {
    const char* name;
    Rect frame;
    // A double because the defaults store numbers as such; it is matched against the screen's
    // number.
    std::optional<double> screen;
    std::optional<Rect> expected;
  } cases[] = {
      {"inside", {100, 100, 800, 600}, 7, Rect{100, 100, 800, 600}},
      {"off the right edge", {1000, 100, 800, 600}, 7, Rect{640, 100, 800, 600}},
      // Moved into the full frame, not the visible one.
      {"under the menu bar", {100, 10, 800, 600}, 7, Rect{100, 10, 800, 600}},
      {"above the top", {100, 850, 800, 600}, 7, Rect{100, 300, 800, 600}},
      {"wider than the screen", {300, 100, 2000, 600}, 7, Rect{0, 100, 2000, 600}},
      {"taller than the screen", {100, 100, 800, 1000}, 7, Rect{100, 0, 800, 1000}},
      {"second screen", {100, 100, 800, 600}, 9, Rect{1440, 100, 800, 600}},
      {"screen gone", {100, 100, 800, 600}, 3, std::nullopt},
      {"no screen stored", {100, 100, 800, 600}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(adjustFrameToPreviousScreen(c.frame, c.screen, screens), c.expected) << c.name;
  }
}

TEST(desktop_core, WindowStateRoundTrip) {
  const Screen screens[] = {
      {.number = 7, .frame = {0, 0, 1440, 900}, .visible_frame = {0, 25, 1440, 875}}};
  const Rect main_visible{0, 25, 1440, 875};
  Memory_user_defaults defaults;
  // Nothing is stored yet, so this is the default frame, with its height cut from 1200 to 875.
  EXPECT_EQ(initial_window_frame(defaults, screens, main_visible), (Rect{208, 25, 1024, 875}));
  EXPECT_FALSE(stored_magnification(defaults));

  store_window_state(defaults, Rect{10, 40, 900, 700}, 7, 1.3);
  EXPECT_EQ(initial_window_frame(defaults, screens, main_visible), (Rect{10, 40, 900, 700}));
  EXPECT_DOUBLE_EQ(*stored_magnification(defaults), 1.3);

  // A window on no screen keeps the remembered one.
  store_window_state(defaults, Rect{20, 40, 900, 700}, std::nullopt, 1.0);
  EXPECT_DOUBLE_EQ(*defaults.number_value(kLastScreenIdKey), 7);

  // A screen no longer attached gives the default frame although a frame is stored.
  store_window_state(defaults, Rect{20, 40, 900, 700}, 3, 1.0);
  EXPECT_EQ(initial_window_frame(defaults, screens, main_visible), (Rect{208, 25, 1024, 875}));
}

TEST(desktop_core, MalformedStoredStateIsIgnored) {
  const Screen screens[] = {
      {.number = 7, .frame = {0, 0, 1440, 900}, .visible_frame = {0, 25, 1440, 875}}};
  Memory_user_defaults defaults;
  // This store keeps text, so a value that is not a number can be planted. One bad member is
  // enough to discard the whole frame.
  defaults.dictionaries["windowFrame"] = {
      {"x", "1"}, {"y", "2"}, {"width", "wide"}, {"height", "4"}};
  defaults.values["lastScreenID"] = "7";
  defaults.values["browserMagnification"] = "big";
  EXPECT_FALSE(storedWindowFrame(defaults));
  EXPECT_EQ(initial_window_frame(defaults, screens, std::nullopt), (Rect{0, 0, 1024, 1200}));
  EXPECT_FALSE(stored_magnification(defaults));
  // Now the frame is complete but the screen number is unreadable, which leads to the default
  // frame just the same.
  defaults.values["lastScreenID"] = "seven";
  defaults.dictionaries["windowFrame"]["width"] = "3";
  EXPECT_EQ(initial_window_frame(defaults, screens, std::nullopt), (Rect{0, 0, 1024, 1200}));
}

TEST(desktop_core, ZoomHasAPositiveFloor) {
  double zoom = 1.0;
  // Twenty steps are enough to reach the floor, where further steps leave the zoom unchanged.
  for (int i = 0; i < 20; ++i) zoom = zoomed_out(zoom);
  EXPECT_DOUBLE_EQ(zoom, kMinimumZoom);
  EXPECT_NEAR(zoomed_in(1.0), 1.1, 1e-12);
  EXPECT_NEAR(zoomed_out(1.0), 0.9, 1e-12);
  Memory_user_defaults defaults;
  // Stored directly, past the zoom functions, to show that the floor is also applied when reading.
  defaults.set_number(kBrowserMagnificationKey, -2);
  EXPECT_DOUBLE_EQ(*stored_magnification(defaults), kMinimumZoom);
}

// The digits form one number whose low 24 bits are the colour. So "#fff" is 0x000fff, not white,
// and "#12345678" loses its leading 12. Reading stops at the first character that is not a hex
// digit, and text without digits gives black.
TEST(desktop_core, ColorFromHex) {
  struct Case {
    const char* text;
    int red, green, blue;
  } cases[] = {
      {"#336699", 0x33, 0x66, 0x99},
      {"  #336699\n", 0x33, 0x66, 0x99},
      {"336699", 0x33, 0x66, 0x99},
      {"0x336699", 0x33, 0x66, 0x99},
      {"#0X336699", 0x33, 0x66, 0x99},
      {"#ABCdef", 0xab, 0xcd, 0xef},
      {"#fff", 0x00, 0x0f, 0xff},
      {"zz", 0, 0, 0},
      {"", 0, 0, 0},
      {"#-1", 0, 0, 0},
      {"#12345678", 0x34, 0x56, 0x78},
      {"#336699zz11", 0x33, 0x66, 0x99},
      {"#ffffffffffffffffffff", 0xff, 0xff, 0xff},  // beyond 64 bits saturates
      {"#0x", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Rgb color = color_from_hex(c.text);
    EXPECT_DOUBLE_EQ(color.red, c.red / 255.0) << c.text;
    EXPECT_DOUBLE_EQ(color.green, c.green / 255.0) << c.text;
    EXPECT_DOUBLE_EQ(color.blue, c.blue / 255.0) << c.text;
    EXPECT_DOUBLE_EQ(color.alpha, 1.0) << c.text;
  }
  EXPECT_EQ(css_color(color_from_hex("#1e1e1e")), "rgb(30,30,30)");
}

// The migration variant has its own application name, repeated in the about, hide and quit items,
// and hides the preferences.
TEST(desktop_core, MenuModel) {
  const Menu_model normal = menu_model(false);
  EXPECT_EQ(normal.application, "Quarn Shell Craftdeck");
  EXPECT_TRUE(normal.preferences_visible);
  const Menu_model migration = menu_model(true);
  EXPECT_EQ(migration.application, "Quarn Fernmoor Migration Assistant");
  EXPECT_EQ(migration.about, "About Quarn Fernmoor Migration Assistant");
  EXPECT_EQ(migration.hide, "Hide Quarn Fernmoor Migration Assistant");
  EXPECT_EQ(migration.quit, "Quit Quarn Fernmoor Migration Assistant");
  EXPECT_FALSE(migration.preferences_visible);
}

}  // namespace
}  // namespace craftdeck
