// The readout rules: value texts, fonts by height, the dash line, the slots of a page, the
// buttons a channel offers, and the mouse drag of an unlocked panel.
#include "quirlo/presentation/readout_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fake_channel_services.h"

namespace quirlo::presentation {
namespace {

TEST(QguiReadoutRules, FormatsByMagnitude) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double v;
    const char* text;
  };
  static const Row kRows[] = {
      // The examples of each pattern.
      {0.000004, "0"},
      {0.5, "0.5000"},
      {3.14159, "3.142"},
      {31.4159, "31.42"},
      {314.159, "314.2"},
      {3141.59, "3142"},
      // Each boundary from both sides.
      {0.0000099, "0"},
      {0.00001, "0.0000"},
      {0.99994, "0.9999"},
      {1, "1.000"},
      {9.9994, "9.999"},
      {10, "10.00"},
      {99.994, "99.99"},
      {100, "100.0"},
      {999.94, "999.9"},
      {1000, "1000"},
      // The pattern is picked before rounding, so rounding may carry into the next decade.
      {0.99996, "1.0000"},
      {999.96, "1000.0"},
      // Negatives pick the pattern by absolute value.
      {-0.5, "-0.5000"},
      {-3.14159, "-3.142"},
      {-1000.5, "-1001"},
      // Half away from zero, on the decimal value the user sees.
      {1000.5, "1001"},
      {2.5, "2.500"},
      {2.0005, "2.001"},
      {0.00015, "0.0002"},   // the double is a hair below 0.00015
      {-0.00015, "-0.0002"},
      {1.0005, "1.001"},     // the double is a hair below 1.0005
      {1.00049999, "1.000"},
      // A value that rounds to zero has no sign.
      {-0.000001, "0"},
      {-0.0, "0"},
      {-0.00004, "0.0000"},
      // Far beyond the field still gives digits, not an exponent.
      {1e20, "100000000000000000000"},
      {-123456789.49, "-123456789"},
      // No value to show.
      {std::nan(""), "NaN"},
      {inf, "INF"},
      {-inf, "-INF"},
  };
  for (size_t i = 0; i < std::size(kRows); ++i)
    EXPECT_EQ(FormatReadoutValue(kRows[i].v), kRows[i].text) << "row " << i << ": " << kRows[i].v;
  EXPECT_EQ(FormatReadoutValue(-0.5, ','), "-0,5000");
}

TEST(QguiReadoutRules, FontsByHeight) {
  struct Row {
    int h;
    TReadoutFonts fonts;
  };
  static const Row kRows[] = {
      {0, {7, 8, false}},   {23, {7, 8, false}},  {24, {7, 11, true}},  {25, {7, 11, true}},
      {26, {8, 12, true}},  {30, {8, 12, true}},  {31, {9, 13, true}},  {33, {9, 13, true}},
      {34, {10, 16, true}}, {37, {10, 16, true}}, {38, {11, 17, true}}, {41, {11, 17, true}},
      {42, {12, 20, true}}, {200, {12, 20, true}},
  };
  for (const Row& row : kRows) EXPECT_EQ(ReadoutFontsForHeight(row.h), row.fonts) << row.h;
}

TEST(QguiReadoutRules, DashLineFillsUpTo135) {
  const auto sevenEach = [](std::string_view s) { return 7 * static_cast<int>(s.size()); };
  // Name at 3, 40 wide: room 92 = 13 dashes of 7 (91), a 14th would reach 98.
  TDashLine line = LayoutDashLine(true, 3, 2, 40, 19, 12, sevenEach);
  EXPECT_TRUE(line.visible);
  EXPECT_EQ(line.text, std::string(13, '-'));
  EXPECT_EQ(line.left, 41);
  EXPECT_EQ(line.top, 2 + 9 - 6);
  // Exactly full: room 91.
  EXPECT_EQ(LayoutDashLine(true, 4, 2, 40, 19, 12, sevenEach).text.size(), 13u);
  // A name wider than the room leaves no dash.
  EXPECT_EQ(LayoutDashLine(true, 3, 2, 140, 19, 12, sevenEach).text, "");
  // Neither button: hidden.
  EXPECT_FALSE(LayoutDashLine(false, 3, 2, 40, 19, 12, sevenEach).visible);
  // A measure that answers 0 still ends, with one dash per pixel of room at most.
  EXPECT_EQ(LayoutDashLine(true, 3, 2, 40, 19, 12, [](std::string_view) { return 0; }).text.size(),
            92u);
}

TEST(QguiReadoutRules, SlotsOfAPage) {
  // 594 - 6 = 588 = 12 slots of 49.
  EXPECT_EQ(ReadoutSlot(594, 0), (TReadoutSlot{3, 3, 47}));
  EXPECT_EQ(ReadoutSlot(594, 11), (TReadoutSlot{3, 49 * 11 + 3, 47}));
  // The remainder is left at the bottom.
  EXPECT_EQ(ReadoutSlot(605, 1), (TReadoutSlot{3, 52, 47}));
  // Too small for the readouts: height 0, never negative.
  EXPECT_EQ(ReadoutSlot(20, 5), (TReadoutSlot{3, 8, 0}));
  EXPECT_EQ(ReadoutSlot(0, 3), (TReadoutSlot{3, 3, 0}));
}

TEST(QguiReadoutRules, ButtonsByChannelKind) {
  using quirlo::testing::FakeChannelServices;
  struct Row {
    FakeChannelServices::Kind kind;
    bool reset, zero;
  };
  static const Row kRows[] = {
      {FakeChannelServices::None, false, false},
      {FakeChannelServices::Total, true, false},
      {FakeChannelServices::TimeOrTotal, true, false},
      {FakeChannelServices::Analog, false, true},
  };
  for (const Row& row : kRows) {
    FakeChannelServices services;
    services.kinds[0] = row.kind;
    EXPECT_EQ(ShowsResetButton(services, 0), row.reset) << row.kind;
    EXPECT_EQ(ShowsZeroButton(services, 0), row.zero) << row.kind;
  }
}

// A panel 100 high at (10, 20), unlocked, with a minimum height of 60.
class QguiPanelDrag : public ::testing::Test {
 protected:
  QguiPanelDrag() {
    drag.locked = false;
    drag.minHeight = 60;
  }
  TPanelDrag drag;
  TPanelRect rect{10, 20, 192, 100};
};

TEST_F(QguiPanelDrag, LockedNeverMoves) {
  drag.locked = true;
  EXPECT_EQ(drag.HitTest(50, rect.height), TDragCursor::Arrow);
  EXPECT_EQ(drag.HitTest(1, rect.height), TDragCursor::Arrow);
  drag.Press(100, 100);
  EXPECT_FALSE(drag.Move(200, 300, rect));
  EXPECT_EQ(rect, (TPanelRect{10, 20, 192, 100}));
  EXPECT_FALSE(drag.TakeChanged());
}

TEST_F(QguiPanelDrag, CursorByY) {
  struct Row {
    int y;
    TDragCursor cursor;
    int edge;  // resize edge picked, 0 = unchanged
  };
  static const Row kRows[] = {
      {0, TDragCursor::ResizeVertical, TPanelDrag::kResizeEdgeTop},
      {3, TDragCursor::ResizeVertical, TPanelDrag::kResizeEdgeTop},
      {4, TDragCursor::Move, 0},
      {96, TDragCursor::Move, 0},
      {97, TDragCursor::ResizeVertical, TPanelDrag::kResizeEdgeBottom},
      {99, TDragCursor::ResizeVertical, TPanelDrag::kResizeEdgeBottom},
  };
  for (const Row& row : kRows) {
    drag.resizeEdge = 0;
    EXPECT_EQ(drag.HitTest(row.y, rect.height), row.cursor) << row.y;
    EXPECT_EQ(drag.resizeEdge, row.edge) << row.y;
  }
}

TEST_F(QguiPanelDrag, MoveFollowsTheMouse) {
  drag.HitTest(50, rect.height);
  drag.Press(300, 400);
  EXPECT_TRUE(drag.Move(302, 401, rect));  // no threshold when moving
  EXPECT_TRUE(drag.Move(290, 420, rect));
  EXPECT_EQ(rect, (TPanelRect{0, 40, 192, 100}));
  EXPECT_TRUE(drag.TakeChanged());
  EXPECT_FALSE(drag.TakeChanged());
  drag.Release();
  EXPECT_FALSE(drag.Move(0, 0, rect));
  EXPECT_EQ(rect.left, 0);
}

TEST_F(QguiPanelDrag, ResizeWaitsForMoreThanFivePixels) {
  drag.HitTest(99, rect.height);  // bottom edge
  drag.Press(300, 400);
  EXPECT_FALSE(drag.Move(305, 405, rect));
  EXPECT_FALSE(drag.changed);
  EXPECT_TRUE(drag.Move(300, 406, rect));
  EXPECT_EQ(rect, (TPanelRect{10, 20, 192, 106}));
  // Measured from the last recorded point, not from the press.
  EXPECT_FALSE(drag.Move(300, 411, rect));
  EXPECT_TRUE(drag.Move(300, 380, rect));
  EXPECT_EQ(rect, (TPanelRect{10, 20, 192, 80}));
  EXPECT_TRUE(drag.TakeChanged());
}

TEST_F(QguiPanelDrag, TopEdgeKeepsTheBottomAndTheMinimum) {
  drag.HitTest(1, rect.height);  // top edge
  drag.Press(300, 400);
  EXPECT_TRUE(drag.Move(300, 390, rect));  // up by 10: taller, top up
  EXPECT_EQ(rect, (TPanelRect{10, 10, 192, 110}));
  EXPECT_TRUE(drag.Move(300, 470, rect));  // down by 80: stops at the minimum height
  EXPECT_EQ(rect, (TPanelRect{10, 60, 192, 60}));
  EXPECT_EQ(rect.top + rect.height, 120);  // the bottom edge stayed where it was
}

}  // namespace
}  // namespace quirlo::presentation
