/*
 * Holds the rules for the channel readout panels: how many decimals a value shows and its text,
 * which fonts fit a panel height, the dashed line after a channel name, and where each readout
 * slot sits. It also decides whether a channel offers reset and zero buttons, and runs their
 * confirmations. TPanelDrag turns mouse input into moving or resizing a panel. HitTest picks the
 * edge and cursor, and Press reads them, so HitTest must run on the pointer position before Press.
 * Move then applies the changes, and TakeChanged reports them once.
 */
#include "quirlo/presentation/readout_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "quirlo/acquisition/number_text.h"
#include "quirlo/presentation/channel_services.h"

namespace quirlo::presentation {

namespace {

// Magnitudes below this are shown as a bare "0" and get no decimals.
constexpr double kShowsAsZeroBelow = 0.00001;

}  // namespace

// Gives 4 decimals below 1, then one fewer per decade down to 1 below 1000, and 0 from 1000 up.
// For example, 12.5 gets 2 decimals and 0.5 gets 4.
int ReadoutDecimals(double v) {
  static constexpr double kDecadeTop[] = {1, 10, 100, 1000};
  const double a = std::fabs(v);
  if (!(a >= kShowsAsZeroBelow)) return 0;  // also NaN
  int decimals = 4;
  for (double top : kDecadeTop) {
    if (a < top) return decimals;
    --decimals;
  }
  return 0;
}

std::string FormatReadoutValue(double v, char decimalSeparator) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (std::fabs(v) < kShowsAsZeroBelow) return "0";
  char text[acquisition::kFixedTextCapacity];
  // WriteFixed returns the end of what it wrote, which sets the length of the string.
  char* end = acquisition::WriteFixed(text, v, ReadoutDecimals(v), decimalSeparator);
  return std::string(text, static_cast<std::size_t>(end - text));
}

TReadoutFonts ReadoutFontsForHeight(int h) {
  struct Row {
    int minHeight;
    TReadoutFonts fonts;
  };
  // Rows run from tallest to shortest, and the first row whose minimum the height reaches wins.
  // For example, a height of 35 takes the 34 row, and anything under 24 falls through to the last
  // case.
  static constexpr Row kRows[] = {
      {42, {12, 20, true}}, {38, {11, 17, true}}, {34, {10, 16, true}},
      {31, {9, 13, true}},  {26, {8, 12, true}},  {24, {7, 11, true}},
  };
  for (const Row& row : kRows)
    if (h >= row.minHeight) return row.fonts;
  return {7, 8, false};
}

TDashLine LayoutDashLine(bool anyButtonVisible, int nameLeft, int nameTop, int nameWidth,
                         int nameHeight, int lineHeight,
                         const std::function<int(std::string_view)>& textWidth) {
  TDashLine line;
  // With no button shown, the line is returned with its defaults and no dashes.
  if (!anyButtonVisible) return line;
  line.visible = true;
  // left is taken from nameWidth alone, not from nameLeft.
  line.left = nameWidth + 1;
  // Centres the line on the name's vertical middle, using integer halves.
  line.top = nameTop + nameHeight / 2 - lineHeight / 2;
  // If the name already reaches kDashLineRight, room is zero or less and the line gets no dashes.
  const int room = kDashLineRight - nameLeft - nameWidth;
  // A dash is at least a pixel wide, so the row never has more dashes than pixels of room;
  // the bound also ends the loop for a measure that answers 0.
  while (static_cast<int>(line.text.size()) < room) {
    line.text.push_back('-');
    // Each dash is measured as it is added, and the one that overflows is removed, so the text is
    // the longest run of dashes that fits.
    if (textWidth(line.text) > room) {
      line.text.pop_back();
      break;
    }
  }
  return line;
}

TReadoutSlot ReadoutSlot(int panelHeight, int k) {
  // The panel height minus a 3-pixel border at top and bottom is split into equal slots. For
  // example, 50-pixel slots put readout 2 at y 103 with height 48. A slot of 2 pixels or less
  // gives height 0.
  const int slot = (panelHeight - 6) / kReadoutsPerPage;
  return {kReadoutLeft, slot * k + 3, std::max(0, slot - 2)};
}

bool ShowsResetButton(TChannelServices& services, int channel) {
  return services.IsTotal(channel) || services.UsesTimeOrTotal(channel);
}

bool ShowsZeroButton(TChannelServices& services, int channel) {
  return services.IsAnalog(channel);
}

void ResetReadoutChannel(UiService& ui, TChannelServices& services, int channel,
                         const std::string& name) {
  if (ui.MessageBox("Do you really want to reset " + name + "?", "Confirm Reset",
                    MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
    return;
  // Only the confirmed channel is flagged; every other entry stays zero.
  TResetFlags flags{};
  flags[static_cast<size_t>(channel)] = 1;
  // The reset dialog is opened before the mode and flags are set.
  services.OpenResetDialog(channel);
  services.SetResetMode(&flags, kResetModeNextStep);
}

void ZeroReadoutChannel(UiService& ui, TChannelServices& services, int channel,
                        const std::string& name) {
  if (ui.MessageBox("Do you really want to zero " + name + "?", "Confirm Zero",
                    MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
    return;
  services.ZeroChannel(channel);
}

TDragCursor TPanelDrag::HitTest(int x, int y, int width, int height) {
  // The edge is cleared on every call, so a locked panel or a pointer in the middle never keeps an
  // edge from an earlier position.
  resizeEdge = 0;
  if (locked) return cursor = TDragCursor::Arrow;
  // Top and left use edge, while bottom and right use farEdge measured from the far side. Left and
  // right count only when sides is set.
  const bool top = y < edge;
  const bool bottom = y > height - farEdge;
  const bool left = sides && x < edge;
  const bool right = sides && x > width - farEdge;
  // Corners are tested before single edges, so a pointer in a corner zone resizes both ways.
  if (top && left) resizeEdge = kResizeEdgeTopLeft;
  else if (top && right) resizeEdge = kResizeEdgeTopRight;
  else if (bottom && right) resizeEdge = kResizeEdgeBottomRight;
  else if (bottom && left) resizeEdge = kResizeEdgeBottomLeft;
  else if (top) resizeEdge = kResizeEdgeTop;
  else if (bottom) resizeEdge = kResizeEdgeBottom;
  else if (right) resizeEdge = kResizeEdgeRight;
  else if (left) resizeEdge = kResizeEdgeLeft;
  switch (resizeEdge) {
    case kResizeEdgeTop:
    case kResizeEdgeBottom: return cursor = TDragCursor::ResizeVertical;
    case kResizeEdgeLeft:
    case kResizeEdgeRight: return cursor = TDragCursor::ResizeHorizontal;
    case kResizeEdgeTopLeft:
    case kResizeEdgeBottomRight: return cursor = TDragCursor::ResizeFDiagonal;
    case kResizeEdgeTopRight:
    case kResizeEdgeBottomLeft: return cursor = TDragCursor::ResizeBDiagonal;
    default: return cursor = TDragCursor::Move;
  }
}

void TPanelDrag::Press(int screenX, int screenY) {
  if (locked) return;
  lastX = screenX;
  lastY = screenY;
  // Press takes the cursor from the latest HitTest, so moving and resizing are mutually exclusive.
  moving = cursor == TDragCursor::Move;
  resizing = !moving && resizeEdge != 0;
}

bool TPanelDrag::Move(int screenX, int screenY, TPanelRect& rect) {
  if (locked) return false;
  // Offsets are measured from the last accepted position, not from the last event.
  const int dx = screenX - lastX;
  const int dy = screenY - lastY;
  if (moving) {
    if (dx == 0 && dy == 0) return false;
    rect.left += dx;
    rect.top += dy;
  } else if (resizing) {
    // Steps up to kResizeStep in both directions are ignored and lastX/lastY stay put, so small
    // motions add up until one step is large enough.
    if (std::abs(dx) <= kResizeStep && std::abs(dy) <= kResizeStep) return false;
    const int e = resizeEdge;
    const bool top = e == kResizeEdgeTop || e == kResizeEdgeTopLeft || e == kResizeEdgeTopRight;
    const bool bottom =
        e == kResizeEdgeBottom || e == kResizeEdgeBottomLeft || e == kResizeEdgeBottomRight;
    const bool left = e == kResizeEdgeLeft || e == kResizeEdgeTopLeft || e == kResizeEdgeBottomLeft;
    const bool right =
        e == kResizeEdgeRight || e == kResizeEdgeTopRight || e == kResizeEdgeBottomRight;
    // At the smallest size a dragged top or left edge stops too, instead of pushing the
    // panel along.
    if (top) {
      // The bottom edge stays fixed while the top edge moves. For example, a height of 100 with
      // minHeight 40 and dy 80 gives height 40, and top moves down by 60.
      const int height = std::max(minHeight, rect.height - dy);
      rect.top += rect.height - height;
      rect.height = height;
    } else if (bottom) {
      rect.height = std::max(minHeight, rect.height + dy);
    }
    if (left) {
      const int width = std::max(minWidth, rect.width - dx);
      rect.left += rect.width - width;
      rect.width = width;
    } else if (right) {
      rect.width = std::max(minWidth, rect.width + dx);
    }
  } else {
    return false;
  }
  // The new position becomes the reference only when the rectangle actually changed.
  lastX = screenX;
  lastY = screenY;
  changed = true;
  return true;
}

// Leaves cursor and resizeEdge as they are; the next HitTest sets them again.
void TPanelDrag::Release() {
  moving = false;
  resizing = false;
}

// Reports a change once: the flag is cleared as it is read.
bool TPanelDrag::TakeChanged() {
  const bool was = changed;
  changed = false;
  return was;
}

}  // namespace quirlo::presentation
