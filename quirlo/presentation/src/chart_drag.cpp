/*
 * Tracks one mouse gesture that either moves a frame or resizes it from an edge or corner. HitTest
 * sorts a point inside the frame into a zone and stores it in `direction` and the matching cursor
 * in `cursor`. Press reads both fields to choose between moving and resizing, so HitTest must run
 * for the pressed point first. Move applies the pointer travel since the last accepted position to
 * a TPanelRect, and Release ends the gesture. `changed` stays set after an accepted change until
 * TakeChanged reads and clears it, and `locked` turns every step off.
 */
#include "quirlo/presentation/chart_drag.h"

#include <algorithm>
#include <cstdlib>

namespace quirlo::presentation {

// The left and top zones are kEdge wide from the origin, and the right and bottom zones begin
// kFarEdge inside width and height; a locked frame reports the arrow cursor and no direction.
TFrameCursor TChartDrag::HitTest(int x, int y, int width, int height) {
  direction = kNone;
  if (locked) return cursor = TFrameCursor::Arrow;
  const bool left = x < kEdge;
  const bool right = x > width - kFarEdge;
  const bool top = y < kEdge;
  const bool bottom = y > height - kFarEdge;
  // Corners are tested before sides, so a point inside both a horizontal and a vertical zone gets
  // a diagonal; a point in no zone keeps kNone and falls to the Move cursor.
  if (top && left) direction = kTopLeft;
  else if (top && right) direction = kTopRight;
  else if (bottom && right) direction = kBottomRight;
  else if (bottom && left) direction = kBottomLeft;
  else if (top) direction = kTop;
  else if (bottom) direction = kBottom;
  else if (right) direction = kRight;
  else if (left) direction = kLeft;
  switch (direction) {
    case kTop:
    case kBottom: return cursor = TFrameCursor::SizeVertical;
    case kLeft:
    case kRight: return cursor = TFrameCursor::SizeHorizontal;
    case kTopLeft:
    case kBottomRight: return cursor = TFrameCursor::SizeFDiagonal;
    case kTopRight:
    case kBottomLeft: return cursor = TFrameCursor::SizeBDiagonal;
    default: return cursor = TFrameCursor::Move;
  }
}

void TChartDrag::Press(int screenX, int screenY) {
  if (locked) return;
  lastX = screenX;
  lastY = screenY;
  // Only the interior zone moves; any edge or corner zone resizes, and a locked frame keeps the
  // previous gesture flags.
  moving = cursor == TFrameCursor::Move;
  resizing = !moving && direction != kNone;
}

bool TChartDrag::Move(int screenX, int screenY, TPanelRect& rect) {
  if (locked) return false;
  const int dx = screenX - lastX;
  const int dy = screenY - lastY;
  if (moving) {
    if (dx == 0 && dy == 0) return false;
    rect.left += dx;
    rect.top += dy;
  } else if (resizing) {
    // The last position is not updated for a rejected step, so small movements add up across
    // events until one axis travels more than kResizeStep.
    if (std::abs(dx) <= kResizeStep && std::abs(dy) <= kResizeStep) return false;
    const bool top = direction == kTop || direction == kTopLeft || direction == kTopRight;
    const bool bottom =
        direction == kBottom || direction == kBottomLeft || direction == kBottomRight;
    const bool left = direction == kLeft || direction == kTopLeft || direction == kBottomLeft;
    const bool right =
        direction == kRight || direction == kTopRight || direction == kBottomRight;
    // At the smallest size the dragged edge stops instead of pushing the frame along.
    if (top) {
      // Moving the top edge down by dy shrinks the height and shifts top by exactly what the
      // height lost, so the bottom edge stays put: height 100 and dy 30 give height 70 and top +
      // 30.
      const int height = std::max(kMinSize, rect.height - dy);
      rect.top += rect.height - height;
      rect.height = height;
    } else if (bottom) {
      rect.height = std::max(kMinSize, rect.height + dy);
    }
    if (left) {
      const int width = std::max(kMinSize, rect.width - dx);
      rect.left += rect.width - width;
      rect.width = width;
    } else if (right) {
      rect.width = std::max(kMinSize, rect.width + dx);
    }
  } else {
    return false;
  }
  // Storing the position only after an accepted change makes the next delta relative to the last
  // applied one.
  lastX = screenX;
  lastY = screenY;
  changed = true;
  return true;
}

void TChartDrag::Release() {
  moving = false;
  resizing = false;
}

bool TChartDrag::TakeChanged() {
  const bool was = changed;
  changed = false;
  return was;
}

}  // namespace quirlo::presentation
