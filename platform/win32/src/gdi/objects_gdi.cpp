// Pens, brushes and fonts: CreatePen, CreateSolidBrush, CreateHatchBrush, CreateFontW,
// GetStockObject, DeleteObject. Objects live in one process-wide table under numeric handles.
#include "objects_gdi.h"

#include <map>

namespace win32::gdi {
namespace {

// Guards the object map, the handle counter, and the stock table along with its flag.
std::mutex table_lock;
std::map<std::uintptr_t, std::shared_ptr<GdiObject>> objects;
// Each new object takes a value 4 above the last, so the first handle is 0x10004. The counter only
// grows, so a deleted handle is never handed out again.
std::uintptr_t next_handle = 0x10000;
bool stock_made = false;
// Indexed by stock constant. Indices without a stock object stay null.
HGDIOBJ stock[DEFAULT_PALETTE + 1] = {};

// Numbering and inserting under one lock keeps two threads from receiving the same handle.
HGDIOBJ add(std::shared_ptr<GdiObject> object) {
  std::lock_guard<std::mutex> guard(table_lock);
  std::uintptr_t const handle = next_handle += 4;
  objects[handle] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(handle);
}

std::shared_ptr<GdiObject> make_pen(UINT style, LONG width, COLORREF color) {
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::kPen;
  // Negative widths are stored as 0, and the colour keeps only its low 24 bits.
  o->pen = LOGPEN{style, POINT{width < 0 ? 0 : width, 0}, color & 0x00FFFFFF};
  return o;
}

std::shared_ptr<GdiObject> make_brush(UINT style, COLORREF color, ULONG_PTR hatch) {
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::kBrush;
  o->brush = LOGBRUSH{style, color & 0x00FFFFFF, hatch};
  return o;
}

// Runs only under table_lock, taken by gdi_object and stock_object; put itself does not lock. The
// flag makes the first lookup create the stock objects exactly once.
void make_stock() {
  if (stock_made) return;
  stock_made = true;
  auto put = [](int index, std::shared_ptr<GdiObject> o) {
    o->stock = true;
    std::uintptr_t const handle = next_handle += 4;
    objects[handle] = std::move(o);
    stock[index] = reinterpret_cast<HGDIOBJ>(handle);
  };
  put(WHITE_BRUSH, make_brush(BS_SOLID, RGB(255, 255, 255), 0));
  put(LTGRAY_BRUSH, make_brush(BS_SOLID, RGB(192, 192, 192), 0));
  put(GRAY_BRUSH, make_brush(BS_SOLID, RGB(128, 128, 128), 0));
  put(DKGRAY_BRUSH, make_brush(BS_SOLID, RGB(64, 64, 64), 0));
  put(BLACK_BRUSH, make_brush(BS_SOLID, RGB(0, 0, 0), 0));
  put(NULL_BRUSH, make_brush(BS_NULL, 0, 0));
  put(WHITE_PEN, make_pen(PS_SOLID, 0, RGB(255, 255, 255)));
  put(BLACK_PEN, make_pen(PS_SOLID, 0, RGB(0, 0, 0)));
  put(NULL_PEN, make_pen(PS_NULL, 0, 0));
  // All four stock fonts share a 16-pixel character height (a negative lfHeight) and normal
  // weight. ANSI_FIXED_FONT asks for a fixed-pitch modern face; the others ask for a
  // variable-pitch Swiss face.
  for (int index : {ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT}) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiObject::kFont;
    o->font.lfHeight = -16;
    o->font.lfWeight = FW_NORMAL;
    o->font.lfPitchAndFamily = index == ANSI_FIXED_FONT ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
    put(index, o);
  }
}

}  // namespace

// Making the stock objects first lets stock handles resolve on any lookup. The shared pointer
// keeps an object alive for its holder even after DeleteObject removes it from the table.
std::shared_ptr<GdiObject> gdi_object(HGDIOBJ handle) {
  std::lock_guard<std::mutex> guard(table_lock);
  make_stock();
  auto const it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == objects.end() ? nullptr : it->second;
}

HGDIOBJ stock_object(int index) {
  std::lock_guard<std::mutex> guard(table_lock);
  make_stock();
  // An index outside 0..DEFAULT_PALETTE gives null.
  return index >= 0 && index <= DEFAULT_PALETTE ? stock[index] : nullptr;
}

// Adds delta to the count of contexts holding the object; an unknown handle is ignored.
void select_object(HGDIOBJ handle, int delta) {
  std::lock_guard<std::mutex> guard(table_lock);
  auto const it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it != objects.end()) it->second->selected += delta;
}

std::shared_ptr<Font> realize_font(GdiObject& object) {
  std::lock_guard<std::mutex> guard(table_lock);
  // Creating the face under the lock stops two threads from both creating it. A null result is not
  // kept, so the next call tries again.
  if (!object.realized) object.realized = Font::create(object.font);
  return object.realized;
}

}  // namespace win32::gdi

using namespace win32::gdi;

extern "C" {

HPEN CreatePen(int style, int width, COLORREF color) {
  // Only the style bits are checked and kept; anything above PS_INSIDEFRAME is refused.
  if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HPEN>(add(make_pen(static_cast<UINT>(style & PS_STYLE_MASK), width, color)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return reinterpret_cast<HBRUSH>(add(make_brush(BS_SOLID, color, 0)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // Only the six standard hatch styles are accepted.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HBRUSH>(add(make_brush(BS_HATCHED, color, static_cast<ULONG_PTR>(hatch))));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  // Solid, hatched and null are the only styles accepted; any other fails with
  // ERROR_NOT_SUPPORTED.
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_NULL: return reinterpret_cast<HBRUSH>(add(make_brush(BS_NULL, 0, 0)));
    default: SetLastError(ERROR_NOT_SUPPORTED); return nullptr;
  }
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::kFont;
  o->font = *font;
  // A face name with no terminator is cut to LF_FACESIZE - 1 characters.
  o->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(add(o));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // lf starts zeroed, so the copied name, at most LF_FACESIZE - 1 characters, is always
  // terminated.
  for (int i = 0; faceName && i < LF_FACESIZE - 1 && faceName[i]; ++i) lf.lfFaceName[i] = faceName[i];
  return CreateFontIndirectW(&lf);
}

HGDIOBJ GetStockObject(int index) { return stock_object(index); }

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::mutex> guard(table_lock);
  auto const it = objects.find(reinterpret_cast<std::uintptr_t>(object));
  // Stock objects, objects still selected into a context, and unknown handles are all left in
  // place.
  if (it == objects.end() || it->second->stock || it->second->selected > 0) return FALSE;
  objects.erase(it);
  return TRUE;
}

}  // extern "C"
