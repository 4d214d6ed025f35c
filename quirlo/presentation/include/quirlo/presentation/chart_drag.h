// Moving and resizing an unlocked chart frame with the mouse (charts of custom windows), as
// the readout panel does, but from all four edges and corners: sizing zones x < 4, x > width
// - 9, y < 4, y > height - 9 give the directions 1 top, 2 bottom, 3 right, 4 left, 5 top-left,
// 6 top-right, 7 bottom-right, 8 bottom-left; anywhere else a press moves the frame. A resize
// step waits for more than 5 pixels of movement. A locked frame never moves.
#pragma once

#include "quirlo/presentation/readout_rules.h"

namespace quirlo::presentation {

enum class TFrameCursor {
  Arrow,
  Move,
  SizeVertical,    // top, bottom
  SizeHorizontal,  // left, right
  SizeFDiagonal,   // top-left, bottom-right
  SizeBDiagonal,   // top-right, bottom-left
};

struct TChartDrag {
  static constexpr int kEdge = 4;
  static constexpr int kFarEdge = 9;
  static constexpr int kResizeStep = 5;
  static constexpr int kMinSize = 40;
  enum Direction { kNone = 0, kTop, kBottom, kRight, kLeft, kTopLeft, kTopRight, kBottomRight,
                   kBottomLeft };

  bool locked = true;
  bool moving = false;
  bool resizing = false;
  int direction = kNone;
  int lastX = 0;
  int lastY = 0;
  bool changed = false;
  TFrameCursor cursor = TFrameCursor::Arrow;

  // The mouse is over the frame at local (x, y), no drag in progress: the cursor and the
  // direction a press would resize in.
  TFrameCursor HitTest(int x, int y, int width, int height);
  // Left button down at a screen position: moving or resizing by the cursor shown.
  void Press(int screenX, int screenY);
  // A drag step: changes `rect` and answers whether it did.
  bool Move(int screenX, int screenY, TPanelRect& rect);
  void Release();
  bool TakeChanged();
};

}  // namespace quirlo::presentation
