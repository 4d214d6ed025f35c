#include "quirlo/presentation/readout_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "quirlo/presentation/channel_services.h"

namespace quirlo::presentation {

namespace {

constexpr double kShowsAsZeroBelow = 0.00001;

// Adds one unit in the last place of a run of decimal digits; answers the carry out.
bool IncrementDigits(char* first, char* last) {
  for (char* p = last; p != first;) {
    --p;
    if (*p != '9') {
      ++*p;
      return false;
    }
    *p = '0';
  }
  return true;
}

}  // namespace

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
  const double a = std::fabs(v);
  if (a < kShowsAsZeroBelow) return "0";
  const int decimals = ReadoutDecimals(v);

  // The shortest text that reads back as a: at most 309 integer digits (DBL_MAX) or, here,
  // 5 leading zeros and 17 significant digits after the point.
  char text[400];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, a, std::chars_format::fixed);
  if (ec != std::errc()) return "NaN";  // cannot happen: the buffer holds any double
  const char* first = text;
  const char* point = std::find(first, static_cast<const char*>(end), '.');
  const int intDigits = static_cast<int>(point - first);
  const int fracDigits = point == end ? 0 : static_cast<int>(end - point - 1);

  // The digits without the point, cut or padded to `decimals`, then rounded half away from
  // zero by the first digit cut off. digits[0] is room for a carry into a new leading digit.
  char digits[400 + 8];
  char* d = digits + 1;
  std::copy(first, point, d);
  const int keep = std::min(fracDigits, decimals);
  if (keep > 0) std::copy(point + 1, point + 1 + keep, d + intDigits);
  std::fill(d + intDigits + keep, d + intDigits + decimals, '0');
  char* digitsEnd = d + intDigits + decimals;
  if (fracDigits > decimals && point[1 + decimals] >= '5' && IncrementDigits(d, digitsEnd)) {
    *--d = '1';
  }
  const int outIntDigits = static_cast<int>(digitsEnd - d) - decimals;

  const bool zero = std::all_of(d, digitsEnd, [](char c) { return c == '0'; });
  std::string out;
  out.reserve(static_cast<size_t>(digitsEnd - d) + 2);
  if (v < 0 && !zero) out.push_back('-');
  out.append(d, static_cast<size_t>(outIntDigits));
  if (decimals > 0) {
    out.push_back(decimalSeparator);
    out.append(d + outIntDigits, static_cast<size_t>(decimals));
  }
  return out;
}

TReadoutFonts ReadoutFontsForHeight(int h) {
  struct Row {
    int minHeight;
    TReadoutFonts fonts;
  };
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
  if (!anyButtonVisible) return line;
  line.visible = true;
  line.left = nameWidth + 1;
  line.top = nameTop + nameHeight / 2 - lineHeight / 2;
  const int room = kDashLineRight - nameLeft - nameWidth;
  // A dash is at least a pixel wide, so the row never has more dashes than pixels of room;
  // the bound also ends the loop for a measure that answers 0.
  while (static_cast<int>(line.text.size()) < room) {
    line.text.push_back('-');
    if (textWidth(line.text) > room) {
      line.text.pop_back();
      break;
    }
  }
  return line;
}

TReadoutSlot ReadoutSlot(int panelHeight, int k) {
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
  TResetFlags flags{};
  flags[static_cast<size_t>(channel)] = 1;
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

TDragCursor TPanelDrag::HitTest(int y, int height) {
  if (locked) {
    cursor = TDragCursor::Arrow;
  } else if (y < edge) {
    cursor = TDragCursor::ResizeVertical;
    resizeEdge = kResizeEdgeTop;
  } else if (y > height - edge) {
    cursor = TDragCursor::ResizeVertical;
    resizeEdge = kResizeEdgeBottom;
  } else {
    cursor = TDragCursor::Move;
  }
  return cursor;
}

void TPanelDrag::Press(int screenX, int screenY) {
  if (locked) return;
  lastX = screenX;
  lastY = screenY;
  moving = cursor == TDragCursor::Move;
  resizing = cursor == TDragCursor::ResizeVertical;
}

bool TPanelDrag::Move(int screenX, int screenY, TPanelRect& rect) {
  if (locked) return false;
  const int dx = screenX - lastX;
  const int dy = screenY - lastY;
  if (moving) {
    if (dx == 0 && dy == 0) return false;
    rect.left += dx;
    rect.top += dy;
  } else if (resizing) {
    if (std::abs(dx) <= kResizeStep && std::abs(dy) <= kResizeStep) return false;
    const int wanted = resizeEdge == kResizeEdgeTop ? rect.height - dy : rect.height + dy;
    const int height = std::max(minHeight, wanted);
    // At the minimum height the top edge stops too, instead of pushing the panel down.
    if (resizeEdge == kResizeEdgeTop) rect.top += rect.height - height;
    rect.height = height;
  } else {
    return false;
  }
  lastX = screenX;
  lastY = screenY;
  changed = true;
  return true;
}

void TPanelDrag::Release() {
  moving = false;
  resizing = false;
}

bool TPanelDrag::TakeChanged() {
  const bool was = changed;
  changed = false;
  return was;
}

}  // namespace quirlo::presentation
