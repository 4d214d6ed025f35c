/*
 * Draws the test page and a single image onto a GDI device context in device pixels. Lengths given
 * in points go through Units at the device's horizontal resolution. Each helper creates a GDI
 * object, selects it, draws, reselects the previous object and deletes its own, so no object is
 * deleted while still selected. Results are combined with &=, and every item is still drawn after
 * one fails.
 */
#include "keld_print_page.h"

#include <algorithm>
#include <string>

namespace keld::print {
namespace {

// Device lengths from points (1/72 inch) at the device's resolution.
struct Units {
  int dpi;
  // Rounds to the nearest pixel: 36 points at 300 dpi is 150, and 0.5 points is 2.08, which
  // becomes 2.
  int operator()(double points) const { return int(points * dpi / 72.0 + 0.5); }
};

// The auto parameter makes this a template, so pens, brushes and fonts all convert through one
// helper.
HGDIOBJ Obj(auto handle) { return reinterpret_cast<HGDIOBJ>(handle); }

bool StretchImage(HDC dc, Image const& image, int x, int y, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // 24-bit DIB rows must be padded to four bytes, which Image's stride provides. StretchDIBits
  // returns the number of scan lines drawn, 0 on failure.
  return StretchDIBits(dc, x, y, width, height, 0, 0, image.width, image.height, image.pixels.data(), &info,
                       DIB_RGB_COLORS, SRCCOPY) > 0;
}

bool Text(HDC dc, Units u, double points, int weight, int x, int y, std::u16string const& text) {
  // A negative height asks for the character height rather than the cell height.
  HFONT font = CreateFontW(-u(points), 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
  if (!font) return false;
  HGDIOBJ old = SelectObject(dc, Obj(font));
  bool const ok = TextOutW(dc, x, y, text.c_str(), int(text.size()));
  SelectObject(dc, old);
  DeleteObject(Obj(font));
  return ok;
}

bool Filled(HDC dc, COLORREF colour, bool ellipse, int left, int top, int right, int bottom) {
  HBRUSH brush = CreateSolidBrush(colour);
  // A pen of the fill colour keeps the outline the same colour as the inside.
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, Obj(brush));
  HGDIOBJ oldPen = SelectObject(dc, Obj(pen));
  bool const ok = ellipse ? Ellipse(dc, left, top, right, bottom) : Rectangle(dc, left, top, right, bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(Obj(brush));
  DeleteObject(Obj(pen));
  return ok;
}

}  // namespace

bool DrawTestPage(HDC dc) {
  // At least 72, so no length is fewer pixels than points; the horizontal resolution serves both
  // directions.
  Units const u{std::max(GetDeviceCaps(dc, LOGPIXELSX), 72)};
  int const width = GetDeviceCaps(dc, HORZRES);
  int const margin = u(36);
  int y = margin;
  bool ok = true;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  ok &= Text(dc, u, 28, FW_BOLD, margin, y, u"KELD test page");
  y += u(40);
  ok &= Text(dc, u, 14, FW_NORMAL, margin, y, u"Fourteen points: the quick brown fox jumps over the lazy dog.");
  y += u(22);
  ok &= Text(dc, u, 8, FW_NORMAL, margin, y, u"Eight points: 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz");
  y += u(24);

  // Lines of 0.5, 1, 2, 4 and 8 points.
  for (double points : {0.5, 1.0, 2.0, 4.0, 8.0}) {
    // The max keeps every line at least one pixel wide, whatever the resolution.
    HPEN pen = CreatePen(PS_SOLID, std::max(1, u(points)), RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, Obj(pen));
    ok &= MoveToEx(dc, margin, y, nullptr) && LineTo(dc, width - margin, y);
    SelectObject(dc, old);
    DeleteObject(Obj(pen));
    y += u(14);
  }

  // Primaries and greys.
  COLORREF const colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 255, 255), RGB(255, 0, 255),
                              RGB(255, 255, 0), RGB(0, 0, 0)};
  // At 300 dpi and 2400 pixels wide, u(60) is 250 and (2400 - 300) / 8 is 262, so cells are 250
  // with 17-pixel gaps and seven fit in 1852 pixels.
  int const cell = std::min(u(60), (width - 2 * margin) / 8);
  for (int i = 0; i < 7; ++i)
    ok &= Filled(dc, colours[i], i % 2 == 1, margin + i * (cell + u(4)), y, margin + i * (cell + u(4)) + cell, y + cell);
  y += cell + u(8);
  for (int i = 0; i < 7; ++i) {
    // Steps of 255/6: 0, 42, 85, 127, 170, 212, 255.
    BYTE const grey = BYTE(i * 255 / 6);
    ok &= Filled(dc, RGB(grey, grey, grey), false, margin + i * (cell + u(4)), y, margin + i * (cell + u(4)) + cell,
                 y + cell / 2);
  }
  y += cell / 2 + u(16);

  Image const gradient = GradientImage(256, 64);
  // The 256 × 64 gradient is stretched across the width between the margins and to 96 points high.
  ok &= StretchImage(dc, gradient, margin, y, width - 2 * margin, u(96));
  return ok;
}

bool DrawImagePage(HDC dc, Image const& image) {
  int const width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return false;
  // The smaller ratio keeps the proportions: a 1000 × 500 image on 2400 × 3300 gets 2.4, so it is
  // 2400 × 1200, placed 1050 pixels down.
  double const scale = std::min(double(width) / image.width, double(height) / image.height);
  // Truncation could give zero at a tiny scale; the max keeps at least one pixel.
  int const w = std::max(1, int(image.width * scale)), h = std::max(1, int(image.height * scale));
  return StretchImage(dc, image, (width - w) / 2, (height - h) / 2, w, h);
}

}  // namespace keld::print
