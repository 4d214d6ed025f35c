// What the engine draws: a page drawn band by band equals the page drawn whole, and bitmaps
// of every DIB depth land where and how they should.
#include "printer_fixture.h"
#include "win32/winddi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

using win32::test::Page;
using win32::test::RecordingPrinter;
using win32::test::rgb;

// Every kind of drawing call, crossing band edges on purpose.
void draw_test_page(HDC dc) {
  // Each object created here is deleted at the end of the function, after the stock objects have
  // replaced it in the DC.
  HPEN thick = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
  HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 128, 0));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
  // A negative height asks for a character height of 18 pixels, not a cell height.
  HFONT font = CreateFontW(-18, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");

  SelectObject(dc, red);
  // The red brush fills the rectangle and the DC's default black pen frames it.
  Rectangle(dc, 4, 4, 40, 34);
  SelectObject(dc, thick);
  SelectObject(dc, hatch);
  // TRANSPARENT keeps the gaps between the hatch lines unpainted, so the ellipse shows what lies
  // under it.
  SetBkMode(dc, TRANSPARENT);
  Ellipse(dc, 30, 20, 90, 70);
  SelectObject(dc, dashed);
  MoveToEx(dc, 0, 85, nullptr);
  // The dashed diagonal runs from near the bottom-left to the top-right and crosses every band
  // boundary.
  LineTo(dc, 119, 5);
  POINT const star[] = {{100, 10}, {110, 40}, {85, 20}, {115, 20}, {90, 40}};
  // The five points make a self-crossing star. WINDING also fills its inner pentagon, which
  // ALTERNATE would leave empty.
  SetPolyFillMode(dc, WINDING);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  Polygon(dc, star, 5);
  // PATINVERT XORs the gray stock brush into the 20 × 80 block, inverting whatever was drawn there
  // before.
  PatBlt(dc, 60, 5, 20, 80, PATINVERT);
  SelectObject(dc, font);
  SetTextColor(dc, RGB(200, 0, 200));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 0));
  // With OPAQUE, the yellow background fills the text cell behind the magenta letters.
  TextOutW(dc, 6, 50, u"Band", 4);
  // A 4 × 3 8-bit bitmap of a gradient, stretched across three bands.
  struct {
    // The positive height of 3 makes this a bottom-up DIB. biClrUsed is 12, one table entry for
    // each pixel value 0 to 11.
    BITMAPINFOHEADER h;
    RGBQUAD colors[12];
  } bmi{{sizeof(BITMAPINFOHEADER), 4, 3, 1, 8, BI_RGB, 0, 0, 0, 12, 0}, {}};
  // Entry i has blue i*20, green 255 − i*20 and red i*10, so every index maps to a different
  // colour.
  for (int i = 0; i < 12; ++i) bmi.colors[i] = RGBQUAD{BYTE(i * 20), BYTE(255 - i * 20), BYTE(i * 10), 0};
  BYTE const bits[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // The 4 × 3 source covers rows 25 to 85 of the page. With 12-row bands, for example, the image
  // spans six bands.
  StretchDIBits(dc, 70, 25, 45, 60, 0, 0, 4, 3, bits, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS, SRCCOPY);

  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // The created objects are deselected first, so none of them is still in the DC when the loop
  // below requires DeleteObject to succeed.
  SelectObject(dc, GetStockObject(DEVICE_DEFAULT_FONT));
  for (HGDIOBJ o : {HGDIOBJ(thick), HGDIOBJ(dashed), HGDIOBJ(red), HGDIOBJ(hatch), HGDIOBJ(font)}) EXPECT_TRUE(DeleteObject(o));
}

class Pixels : public RecordingPrinter {
 protected:
  // Prints one page drawn by `draw` and returns it.
  template <class Draw>
  Page print(Draw draw) {
    // "Rec" is the printer the fixture's SetUp installs. Its driver re-reads the printer data
    // here, so values from set() take effect on the next DC.
    HDC dc = CreateDCW(nullptr, u"Rec", nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    // On failure an empty Page is returned. The tests check its size or emptiness before reading
    // pixels.
    if (!dc) return {};
    DOCINFOW doc{sizeof(DOCINFOW), u"Pixels", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &doc), 0);
    EXPECT_GT(StartPage(dc), 0);
    draw(dc);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    auto all = pages(output());
    // The test requires the port file to hold exactly this one page after the job.
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Page{} : all.front();
  }
};

TEST_F(Pixels, BandedPagesEqualTheUnbandedPage) {
  // Nothing has been set yet, so this is the driver's default: one unbanded 24-bit page of 120 ×
  // 90.
  Page const whole = print(draw_test_page);
  // 120 × 90 pixels at 3 bytes each is 32400 bytes.
  ASSERT_EQ(whole.rgb.size(), 120u * 90 * 3);
  // The page is really drawn: the rectangle's inside, its frame, the inverted block.
  EXPECT_EQ(whole.pixel(10, 10), rgb(255, 0, 0));
  // x = 4 is the rectangle's left edge, drawn by the default black pen.
  EXPECT_EQ(whole.pixel(4, 10), rgb(0, 0, 0));
  // (70, 0) lies above the PatBlt block, which starts at row 5, so it stays white.
  EXPECT_EQ(whole.pixel(70, 0), rgb(255, 255, 255));
  // The band counts cover one band of 90 rows, bands of 30, and bands of 12 (the eighth band only
  // partly used, since 8 × 12 = 96). They are tried in 24 and 32 bits, and 0 returns to one
  // unbanded surface. The printer data persists between iterations.
  for (auto [bands, format] : {std::tuple{1u, 24u}, {3u, 24u}, {8u, 24u}, {3u, 32u}, {0u, 32u}}) {
    set(u"Bands", bands);
    set(u"Format", format);
    Page const banded = print(draw_test_page);
    // The page is compared byte for byte, so even one pixel that differs at a band edge fails the
    // test.
    EXPECT_TRUE(banded.rgb == whole.rgb) << bands << " bands, " << format << " bits";
  }
}

TEST_F(Pixels, StretchDIBitsTakesEveryDepthAndBothRowOrders) {
  // A 2 × 2 image: top row red, green; bottom row blue, white; scaled to 20 × 20 at (10, 10).
  struct Case {
    WORD bits;
    bool topdown;
  };
  // Each depth is tried with a positive height (bottom-up rows) and a negative height (top-down
  // rows).
  for (Case c : {Case{8, false}, Case{8, true}, Case{24, false}, Case{24, true}, Case{32, false}, Case{32, true}}) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << (c.topdown ? "top-down" : "bottom-up"));
    struct {
      // RGBQUAD stores blue, green, red. Entries 0 to 3 are therefore red, green, blue and white,
      // matching the image's pixels in reading order.
      BITMAPINFOHEADER h;
      RGBQUAD colors[4];
    } bmi{{sizeof(BITMAPINFOHEADER), 2, c.topdown ? -2 : 2, 1, c.bits, BI_RGB, 0, 0, 0, 4, 0},
          {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}}};
    RGBQUAD const top[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}}, bottom[2] = {{255, 0, 0, 0}, {255, 255, 255, 0}};
    // Rows in memory order, each padded to 4 bytes; 8-bit pixels index the colour table.
    std::vector<BYTE> data;
    for (int row = 0; row < 2; ++row) {
      // In a bottom-up DIB, the first row in memory is the image's bottom row.
      bool const is_top = c.topdown ? row == 0 : row == 1;
      std::size_t const start = data.size();
      for (int x = 0; x < 2; ++x) {
        RGBQUAD const q = is_top ? top[x] : bottom[x];
        // An 8-bit pixel is the table index: 0 or 1 on the top row, 2 or 3 on the bottom.
        if (c.bits == 8) data.push_back(static_cast<BYTE>((is_top ? 0 : 2) + x));
        else data.insert(data.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed});
        // 32-bit pixels carry a fourth, unused byte after blue, green, red.
        if (c.bits == 32) data.push_back(0);
      }
      while ((data.size() - start) % 4) data.push_back(0);
    }
    Page const page = print([&](HDC dc) {
      // StretchDIBits returns the number of scan lines copied, here both rows of the source.
      EXPECT_EQ(StretchDIBits(dc, 10, 10, 20, 20, 0, 0, 2, 2, data.data(), reinterpret_cast<BITMAPINFO*>(&bmi),
                              DIB_RGB_COLORS, SRCCOPY),
                2);
    });
    ASSERT_FALSE(page.rgb.empty());
    // Scaling 2 × 2 up to 20 × 20 makes each source pixel a 10 × 10 block. The points 12 and 27
    // fall inside the first and second block on each axis.
    EXPECT_EQ(page.pixel(12, 12), rgb(255, 0, 0));
    EXPECT_EQ(page.pixel(27, 12), rgb(0, 255, 0));
    EXPECT_EQ(page.pixel(12, 27), rgb(0, 0, 255));
    EXPECT_EQ(page.pixel(27, 27), rgb(255, 255, 255));
    // (9, 9) and (30, 30) lie just outside the 20 × 20 destination, so they show the image drew
    // nothing beyond it.
    EXPECT_EQ(page.pixel(9, 9), rgb(255, 255, 255));
    EXPECT_EQ(page.pixel(30, 30), rgb(255, 255, 255));
  }
}

// The bounding box of the pixels that are not white.
RECT ink(Page const& page) {
  // The box starts inverted. If every pixel is white it comes back with left > right, which
  // callers can detect.
  RECT box{page.width, page.height, -1, -1};
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.pixel(x, y) != rgb(255, 255, 255)) {
        box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
        // right and bottom are exclusive, so a single ink pixel at x gives a box from x to x + 1.
        box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

TEST_F(Pixels, TextSitsInItsExtentAndUnderlinesSpanIt) {
  SIZE extent{};
  Page const page = print([&](HDC dc) {
    // The seventh argument turns underlining on. The height of −30 asks for 30-pixel characters.
    HFONT font = CreateFontW(-30, 0, 0, 0, FW_NORMAL, 0, TRUE, 0, ANSI_CHARSET, 0, 0, 0, 0, u"DejaVu Sans");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // The extent is measured on the same DC with the same font, before drawing, so it matches what
    // TextOutW lays out.
    EXPECT_TRUE(GetTextExtentPoint32W(dc, u"HHH", 3, &extent));
    // TA_CENTER makes x = 60 the horizontal centre of the string. TA_TOP makes y = 20 its top.
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    EXPECT_TRUE(TextOutW(dc, 60, 20, u"HHH", 3));
    SelectObject(dc, GetStockObject(DEVICE_DEFAULT_FONT));
    DeleteObject(font);
  });
  // These guard the checks below against a font that was not realised at roughly the size asked
  // for.
  ASSERT_GT(extent.cx, 40);
  ASSERT_GT(extent.cy, 25);
  RECT const box = ink(page);
  // Centred on x = 60, from y = 20 down, within the text's extent.
  EXPECT_EQ(box.left, 60 - extent.cx / 2);
  EXPECT_EQ(box.right, 60 - extent.cx / 2 + extent.cx);
  EXPECT_GE(box.top, 20);
  EXPECT_LE(box.bottom, 20 + extent.cy);
  // The underline is one unbroken run across the extent, below the letters.
  int full_rows = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    bool full = true;
    // A row counts only if every pixel from box.left to box.right is black, the DC's default text
    // colour.
    for (int x = box.left; x < box.right; ++x) full = full && page.pixel(x, y) == rgb(0, 0, 0);
    full_rows += full;
  }
  EXPECT_GE(full_rows, 1);
}

TEST_F(Pixels, ExtremeCoordinatesAreClampedAndDrawOnlyOnThePage) {
  // These are INT_MAX and INT_MIN, so sums such as origin plus extent cannot be formed in 32 bits.
  int const big = 0x7FFFFFFF, small = -0x7FFFFFFF - 1;
  Page const page = print([&](HDC dc) {
    // The pen is INT_MAX pixels wide and is used for the corner-to-corner line below.
    HPEN wide = CreatePen(PS_SOLID, big, RGB(0, 0, 0));
    // With the default white brush and black pen, this rectangle's frame lies entirely off the
    // page.
    EXPECT_TRUE(Rectangle(dc, small, small, big, big));
    EXPECT_TRUE(Ellipse(dc, small, 0, big, 10));
    // The origin and extent are both INT_MAX, so the block starts far beyond the page.
    EXPECT_TRUE(PatBlt(dc, big, big, big, big, BLACKNESS));
    // Negative extents from (100, 80) reach back to INT_MIN on both axes.
    EXPECT_TRUE(PatBlt(dc, 100, 80, small, small, BLACKNESS));
    POINT const far[] = {{small, small}, {big, 0}, {0, big}};
    EXPECT_TRUE(Polygon(dc, far, 3));
    SelectObject(dc, wide);
    MoveToEx(dc, small, small, nullptr);
    EXPECT_TRUE(LineTo(dc, big, big));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
    EXPECT_TRUE(TextOutW(dc, big, small, u"x", 1));
    BYTE const pixel[4] = {};
    BITMAPINFO bmi{{sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
    // The 1 × 1 source is addressed with y = INT_MIN and a height of INT_MIN. The call is only
    // required to return non-zero.
    EXPECT_NE(StretchDIBits(dc, small, small, big, big, 0, small, 1, small, pixel, &bmi, DIB_RGB_COLORS, SRCCOPY), 0);
  });
  // The page keeps its full size whatever the coordinates were.
  ASSERT_EQ(page.rgb.size(), 120u * 90 * 3);
  // The INT_MAX-wide line from corner to corner passes through the page centre.
  EXPECT_EQ(page.pixel(60, 45), rgb(0, 0, 0));  // under the very wide line
}

TEST_F(Pixels, BadBitmapHeadersAreRefused) {
  BYTE const bits[64] = {};
  Page const page = print([&](HDC dc) {
    // This is a valid 2 × 2 24-bit header. Each change below starts from a copy of it.
    BITMAPINFO bmi{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {}};
    // The changes are: a depth that no DIB has, zero width, zero height, RLE8 compression on a
    // 24-bit image, a header size of 12, a width whose rows cannot fit in the 64-byte buffer, and
    // an 8-bit image whose header size puts the colour table far beyond the structure.
    for (auto change : std::initializer_list<void (*)(BITMAPINFOHEADER&)>{
             [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }, [](BITMAPINFOHEADER& h) { h.biWidth = 0; },
             [](BITMAPINFOHEADER& h) { h.biHeight = 0; }, [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; },
             [](BITMAPINFOHEADER& h) { h.biSize = 12; }, [](BITMAPINFOHEADER& h) { h.biWidth = 0x7FFFFFFF; },
             [](BITMAPINFOHEADER& h) { h.biBitCount = 8, h.biSize = 0x7FFFFFFF; }}) {
      BITMAPINFO bad = bmi;
      change(bad.bmiHeader);
      EXPECT_EQ(StretchDIBits(dc, 0, 0, 10, 10, 0, 0, 2, 2, bits, &bad, DIB_RGB_COLORS, SRCCOPY), 0);
    }
    // Even the valid header is refused with DIB_PAL_COLORS, and with no bits at all.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 10, 10, 0, 0, 2, 2, bits, &bmi, DIB_PAL_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 10, 10, 0, 0, 2, 2, nullptr, &bmi, DIB_RGB_COLORS, SRCCOPY), 0);
  });
  // The page must still be all white: 32400 bytes of 0xFF.
  EXPECT_EQ(page.rgb, std::string(120u * 90 * 3, '\xff'));
}

}  // namespace
