// Moving and resizing an unlocked chart frame with the mouse (charts of custom windows): the
// readout panel's drag, but from all four edges and corners. The sizing zones are x < 4,
// x > width - 9, y < 4 and y > height - 9; anywhere else a press moves the frame. A frame
// keeps at least kMinSize in both directions. A locked frame never moves.
#pragma once

#include "quirlo/presentation/readout_rules.h"

namespace quirlo::presentation {

struct TChartDrag : TPanelDrag {
  static constexpr int kMinSize = 40;

  TChartDrag() {
    edge = 4;
    farEdge = 9;
    sides = true;
    minHeight = kMinSize;
    minWidth = kMinSize;
  }
};

}  // namespace quirlo::presentation
