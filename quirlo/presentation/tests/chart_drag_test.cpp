#include "quirlo/presentation/chart_drag.h"

#include <gtest/gtest.h>

namespace quirlo::presentation {
namespace {

// The eight sizing zones of a 200 x 100 frame, the inside, and what a 20-pixel drag to the
// right and down does from each.
TEST(ChartDragTest, ZonesCursorsAndResizing) {
  struct Row {
    int x, y;
    TDragCursor cursor;
    TPanelRect after;  // from {100, 50, 200, 100}
  };
  const Row rows[] = {
      {100, 1, TDragCursor::ResizeVertical, {100, 70, 200, 80}},        // top
      {100, 95, TDragCursor::ResizeVertical, {100, 50, 200, 120}},      // bottom
      {195, 50, TDragCursor::ResizeHorizontal, {100, 50, 220, 100}},    // right
      {2, 50, TDragCursor::ResizeHorizontal, {120, 50, 180, 100}},      // left
      {1, 1, TDragCursor::ResizeFDiagonal, {120, 70, 180, 80}},         // top-left
      {195, 1, TDragCursor::ResizeBDiagonal, {100, 70, 220, 80}},       // top-right
      {195, 95, TDragCursor::ResizeFDiagonal, {100, 50, 220, 120}},     // bottom-right
      {1, 95, TDragCursor::ResizeBDiagonal, {120, 50, 180, 120}},       // bottom-left
      {100, 50, TDragCursor::Move, {120, 70, 200, 100}},              // inside
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
    TChartDrag drag;
    drag.locked = false;
    EXPECT_EQ(drag.HitTest(row.x, row.y, 200, 100), row.cursor);
    TPanelRect rect{100, 50, 200, 100};
    drag.Press(500, 500);
    EXPECT_EQ(drag.Move(520, 520, rect), true);
    EXPECT_EQ(rect, row.after);
    drag.Release();
    EXPECT_TRUE(drag.TakeChanged());
  }
}

TEST(ChartDragTest, SmallStepsLockedFramesAndTheSmallestSize) {
  TChartDrag drag;
  TPanelRect rect{0, 0, 200, 100};
  EXPECT_EQ(drag.HitTest(100, 50, 200, 100), TDragCursor::Arrow);  // locked
  drag.Press(0, 0);
  EXPECT_FALSE(drag.Move(50, 50, rect));
  drag.locked = false;
  drag.HitTest(195, 95, 200, 100);
  drag.Press(0, 0);
  EXPECT_FALSE(drag.Move(5, 5, rect));  // a resize step needs more than 5 pixels
  EXPECT_FALSE(drag.TakeChanged());
  drag.Release();
  drag.HitTest(1, 1, 200, 100);
  drag.Press(0, 0);
  EXPECT_TRUE(drag.Move(500, 500, rect));
  EXPECT_EQ(rect, (TPanelRect{160, 60, TChartDrag::kMinSize, TChartDrag::kMinSize}));
}

}  // namespace
}  // namespace quirlo::presentation
