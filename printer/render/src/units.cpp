// Page geometry of a device: the physical page, the printable area and its offset, in device
// pixels, from the form table of the model (lengths in 1/300 inch) and the job settings
// (lengths in 0.1 mm). Custom, user and continuous-form papers take their size from the job
// settings and the margins of their form; poster jobs print a grid of tiles, n-up sheets of
// unequal columns and rows turn the page a quarter.
//
// No size that reaches a division is ever 0: a paper whose size is unknown or 0 takes the
// model's default paper instead.
#include "enable.h"
#include "pcluty.h"

#include <keld/model_layout.h>
#include <keld/paper_tables.h>

#include <algorithm>
#include <utility>

namespace keld::render {

namespace {

// A form in 1/300 inch, portrait.
struct Form {
  LONG width = 0;
  LONG length = 0;
  LONG printWidth = 0;
  LONG printLength = 0;
  LONG left = 0;
  LONG top = 0;
};

LONG TenthsMmTo300(LONG tenths) { return LONG(LONGLONG(tenths) * 300 / 254); }

bool ReadForm(ModelRecord const* model, int row, Form& form) {
  PaperExtent size{}, page{}, margin{};
  if (row < 0 || !GetInternlPaperSize(model, row, &size)) return false;
  GetInternlPaperPageSize(model, row, 1, &page);
  GetInternlPaperMargine(model, row, 1, &margin);
  form = {size.width, size.length, page.width, page.length, margin.width, margin.length};
  return form.width > 0 && form.length > 0;
}

// A page of the given size with the margins of `base` on both sides.
Form SizedForm(Form const& base, LONG width, LONG length) {
  Form form = base;
  form.width = width;
  form.length = length;
  form.printWidth = std::max<LONG>(width - 2 * base.left, 1);
  form.printLength = std::max<LONG>(length - 2 * base.top, 1);
  return form;
}

// The form of the model's default paper (every model has one with a real size).
Form DefaultForm(ModelRecord const* model) {
  Form form;
  int const row = int(model->paperList.dwDefault);
  if (!ReadForm(model, row, form)) form = {2480, 3508, 2380, 3408, 50, 50};  // A4 at 300 dpi
  return form;
}

// Grid of a poster: 2, 4 or 9 tiles, or the custom grid.
std::pair<int, int> PosterGrid(QVPRIVATE const& q) {
  switch (q.dwPosterPieces) {
    case 2: return {1, 2};
    case 4: return {2, 2};
    case 9: return {3, 3};
    case -1: return {int(std::clamp<DWORD>(q.dwCstmX, 1, 16)), int(std::clamp<DWORD>(q.dwCstmY, 1, 16))};
    default: return {1, 1};
  }
}

LONG ToDevice(LONG length300, int dpi) { return LONG(LONGLONG(length300) * dpi / 300); }

}  // namespace

BOOL SetFormMetrics(PDEV* p) {
  DEVMODEW const& dm = p->devmode.dm;
  QVPRIVATE const& q = p->devmode.priv;
  ModelRecord const* model = p->model;

  // The paper and, for the custom sizes, its size: the layout's output paper when it has one.
  bool const layoutPaper = (q.dwFitPage & kFitPageOn) || q.dwFinishingMode == 2;
  int code = layoutPaper ? q.dwFitPaperID : dm.dmPaperSize;
  LONG customWidth = layoutPaper ? q.wFitPaperWidth : q.wUserPaperWidth;
  LONG customLength = layoutPaper ? q.wFitPaperLength : q.wUserPaperLength;
  if (code == kSuperLongPaperId) {
    customWidth = dm.dmPaperWidth;
    customLength = dm.dmPaperLength;
  }

  Form form;
  int const row = SearchPaper(model, code);
  bool const custom = code == kCustomPaperId263 || code == kCustomEnvelopeId || code == kCustomPaperId;
  bool const freeSize = row >= 0 && (GetInternlPaperType(model, row) & 1);
  p->foldForm = code == kSuperLongPaperId;
  if (custom || p->foldForm || freeSize) {
    Form base;
    if (!ReadForm(model, row, base) && !ReadForm(model, SearchPaper(model, kCustomPaperId), base))
      base = DefaultForm(model);
    if (freeSize && !custom && !p->foldForm) {
      customWidth = dm.dmPaperWidth;
      customLength = dm.dmPaperLength;
    }
    LONG const w = TenthsMmTo300(customWidth), l = TenthsMmTo300(customLength);
    form = (w > 2 * base.left && l > 2 * base.top) ? SizedForm(base, w, l) : DefaultForm(model);
  } else if (!ReadForm(model, row, form)) {
    form = DefaultForm(model);
  }
  p->paperId = code;
  if (form.printWidth <= 0 || form.printLength <= 0) form = DefaultForm(model);

  // Poster: the page is a grid of tiles, each the form's printable area, overlapping.
  p->posterColumns = p->posterRows = 1;
  p->overlapPixels = 0;
  if (q.dwFinishingMode == 2) {
    LONG overlap = 1;
    if ((q.dwPosterFlags & kPosterOverlap) && TenthsMmTo300(LONG(q.dwOverlapWidth)) != 0)
      overlap = TenthsMmTo300(LONG(std::min<DWORD>(q.dwOverlapWidth, 1000)));
    auto [cols, rows] = PosterGrid(q);
    Form tile = form;
    if (PosterTilesTurned(q)) {
      std::swap(tile.printWidth, tile.printLength);
      std::swap(tile.left, tile.top);
    }
    if (dm.dmOrientation == DMORIENT_LANDSCAPE) std::swap(cols, rows);
    overlap = std::min(overlap, std::min(tile.printWidth, tile.printLength) / 2);
    form.width = form.printWidth = cols * tile.printWidth - (cols - 1) * overlap;
    form.length = form.printLength = rows * tile.printLength - (rows - 1) * overlap;
    form.left = form.top = 0;
    p->posterColumns = cols;
    p->posterRows = rows;
    p->overlapPixels = ToDevice(overlap, p->dpi);
  }

  // Orientation: landscape turns the page; an n-up sheet of unequal columns and rows turns it
  // once more.
  bool swap = (dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == DMORIENT_LANDSCAPE;
  DWORD const cols = std::max<DWORD>(q.dwNupColumns, 1), rows = std::max<DWORD>(q.dwNupRows, 1);
  if (cols * rows != 1 && cols != rows) swap = !swap;
  p->landscapeSwap = swap;
  if (swap) {
    std::swap(form.width, form.length);
    std::swap(form.printWidth, form.printLength);
    std::swap(form.left, form.top);
  }

  p->pageWidth = ToDevice(form.width, p->dpi);
  p->pageHeight = ToDevice(form.length, p->dpi);
  p->printWidth = std::max<LONG>(ToDevice(form.printWidth, p->dpi), 1);
  p->printHeight = std::max<LONG>(ToDevice(form.printLength, p->dpi), 1);
  p->offsetX = ToDevice(form.left, p->dpi);
  p->offsetY = ToDevice(form.top, p->dpi);
  return p->pageWidth > 0 && p->pageHeight > 0;
}

}  // namespace keld::render
