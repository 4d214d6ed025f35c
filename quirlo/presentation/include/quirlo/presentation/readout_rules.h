// The rules of the digital readouts, without any widget.
//
// A readout panel shows the 24 channel values as text, refreshed on every digital tick (as
// often as every 100 ms), so formatting is on the hot path: one tick formats 24 values and
// must stay far below a millisecond. The number of decimals follows the magnitude, so that a
// value keeps about five significant digits in a field of fixed width.
//
// The rest is geometry: the fonts a readout uses at a given height, the row of dashes that
// leads from the channel name to its buttons, the slots of the 12 readouts of a page, which
// buttons a channel offers, and how an unlocked panel is dragged and resized by mouse.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "quirlo/platform/ui_service.h"

namespace quirlo::presentation {

class TChannelServices;

// --- values --------------------------------------------------------------------------------

// Decimals shown for v, by its absolute value: below 0.00001 none (the value shows as "0"),
// then 4, 3, 2, 1 for the decades below 1, 10, 100 and 1000, none from 1000 on.
int ReadoutDecimals(double v);

// v with ReadoutDecimals(v) decimals, trailing zeros kept, rounded half away from zero.
//
// Rounding works on the shortest decimal text that reads back as v (what the value "is" to a
// user), not on the exact binary fraction: 0.00015 is stored slightly below 0.00015 but shows
// as "0.0002", like 2.5 rounds to 3 at no decimals. A value that rounds to zero shows without
// a sign; NaN and infinities show as "NaN", "INF" and "-INF". The separator is the program's
// '.', as in every numeric field of the program.
std::string FormatReadoutValue(double v, char decimalSeparator = '.');

// --- fonts ---------------------------------------------------------------------------------

struct TReadoutFonts {
  int namePt;   // name and units
  int valuePt;  // the value
  bool bold;
  bool operator==(const TReadoutFonts&) const = default;
};

// Fonts of a readout h pixels high: 7/8 plain below 24, then bold, growing to 12/20 at 42.
TReadoutFonts ReadoutFontsForHeight(int h);

// --- the dash line -------------------------------------------------------------------------

inline constexpr int kDashLineRight = 135;  // the dashes end at or before this x

struct TDashLine {
  bool visible = false;
  int left = 0;
  int top = 0;
  std::string text;  // a row of '-'
};

// The dashes between a readout's name and its buttons. Hidden when neither button shows;
// otherwise placed at name width + 1, vertically centred on the name, and as many dashes as
// keep nameLeft + nameWidth + width(dashes) at or below kDashLineRight. `textWidth` measures
// a text in the line's font; `lineHeight` is the line's height in that font.
TDashLine LayoutDashLine(bool anyButtonVisible, int nameLeft, int nameTop, int nameWidth,
                         int nameHeight, int lineHeight,
                         const std::function<int(std::string_view)>& textWidth);

// --- the panel -----------------------------------------------------------------------------

inline constexpr int kReadoutsPerPage = 12;
inline constexpr int kReadoutLeft = 3;

struct TReadoutSlot {
  int left;
  int top;
  int height;
  bool operator==(const TReadoutSlot&) const = default;
};

// Readout k (0..11) of a page whose panel is panelHeight high: slot = (panelHeight - 6) / 12,
// top = slot * k + 3, height = slot - 2. A panel too small for the readouts gives them a
// height of 0 rather than a negative one.
TReadoutSlot ReadoutSlot(int panelHeight, int k);

// "Reset" for a total or a math channel computing with time or a total; "Zero" for an
// analog channel.
bool ShowsResetButton(TChannelServices& services, int channel);
bool ShowsZeroButton(TChannelServices& services, int channel);

// A readout's "Reset" and "Zero": each asks the user to confirm, naming the channel as its
// readout shows it. "Reset" then opens the Reset Value dialog for the channel, to be reset
// at the computation's next step; "Zero" tares the channel's analog input.
void ResetReadoutChannel(UiService& ui, TChannelServices& services, int channel,
                         const std::string& name);
void ZeroReadoutChannel(UiService& ui, TChannelServices& services, int channel,
                        const std::string& name);

// --- moving and resizing an unlocked panel -------------------------------------------------

enum class TDragCursor {
  Arrow,
  ResizeVertical,    // top, bottom
  Move,
  ResizeHorizontal,  // left, right
  ResizeFDiagonal,   // top-left, bottom-right
  ResizeBDiagonal,   // top-right, bottom-left
};

struct TPanelRect {
  int left;
  int top;
  int width;
  int height;
  bool operator==(const TPanelRect&) const = default;
};

// The mouse drag of a readout panel inside a custom window. Positions passed in are screen
// positions, except those of HitTest, which are local to the panel. A locked panel (the
// state at construction, and the main window's panel for its whole life) never moves.
// The panel resizes from its top and bottom bands only; with `sides` set (the chart frame)
// the left and right bands and the four corners resize too.
struct TPanelDrag {
  // The edge (or corner) a resize drags.
  static constexpr int kResizeEdgeTop = 1;
  static constexpr int kResizeEdgeBottom = 2;
  static constexpr int kResizeEdgeRight = 3;
  static constexpr int kResizeEdgeLeft = 4;
  static constexpr int kResizeEdgeTopLeft = 5;
  static constexpr int kResizeEdgeTopRight = 6;
  static constexpr int kResizeEdgeBottomRight = 7;
  static constexpr int kResizeEdgeBottomLeft = 8;
  // A resize step waits until the mouse has left this distance from the last point, so that
  // the panel does not follow every pixel of jitter.
  static constexpr int kResizeStep = 5;

  bool locked = true;
  int edge = 4;     // depth of the resize zones at the top (and left)
  int farEdge = 4;  // depth of the resize zones at the bottom (and right)
  bool sides = false;
  bool moving = false;
  bool resizing = false;
  int resizeEdge = 0;  // 0 when a press would not resize
  int lastX = 0;
  int lastY = 0;
  bool changed = false;
  int minHeight = 0;
  int minWidth = 0;
  TDragCursor cursor = TDragCursor::Arrow;  // what the panel shows

  // The mouse is over the panel at local (x, y) (no drag in progress): picks the cursor and
  // the edge a press would resize. The form without x is for a panel without `sides`.
  TDragCursor HitTest(int x, int y, int width, int height);
  TDragCursor HitTest(int y, int height) { return HitTest(0, y, 0, height); }
  // Left button down: starts moving or resizing by the cursor shown.
  void Press(int screenX, int screenY);
  // A drag step: changes `rect` and answers whether it did.
  bool Move(int screenX, int screenY, TPanelRect& rect);
  void Release();
  bool TakeChanged();
};

}  // namespace quirlo::presentation
