// The mouse cursor a frame shows for the drag its pointer position would start.
#pragma once

#include <Qt>

#include "quirlo/presentation/readout_rules.h"

namespace quirlo::presentation {

inline Qt::CursorShape DragCursorShape(TDragCursor cursor) {
  switch (cursor) {
    case TDragCursor::Move: return Qt::SizeAllCursor;
    case TDragCursor::ResizeVertical: return Qt::SizeVerCursor;
    case TDragCursor::ResizeHorizontal: return Qt::SizeHorCursor;
    case TDragCursor::ResizeFDiagonal: return Qt::SizeFDiagCursor;
    case TDragCursor::ResizeBDiagonal: return Qt::SizeBDiagCursor;
    case TDragCursor::Arrow: break;
  }
  return Qt::ArrowCursor;
}

}  // namespace quirlo::presentation
