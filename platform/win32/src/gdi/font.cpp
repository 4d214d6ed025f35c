// Fonts of the engine: a logical font's face found by fontconfig, its glyphs rendered by
// FreeType as 1-bit images (no antialiasing, as GDI renders text for printers).
//
// FreeType faces are not thread-safe: each Font guards its face with its own lock, and the
// library handle is created once for the process.
#include "engine.h"
#include "win32/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace win32::gdi {
namespace {

std::mutex library_lock;
FT_Library library = nullptr;

FT_Library shared_library() {
  std::lock_guard<std::mutex> guard(library_lock);
  if (!library && FT_Init_FreeType(&library) != 0) library = nullptr;
  return library;
}

// The engine's own fontconfig configuration, loaded on first use and freed with the library
// (the library-wide default configuration would stay allocated until the process ends).
class FontConfig {
 public:
  ~FontConfig() {
    if (config_) FcConfigDestroy(config_);
  }
  FcConfig* get() {
    if (!config_) config_ = FcInitLoadConfigAndFonts();
    return config_;
  }

 private:
  FcConfig* config_ = nullptr;
};

std::mutex fc_lock;
FontConfig fc_config;

// The font file fontconfig picks for the face name, weight and slant; a face name it does not
// know gives its best substitute (any face rather than no text).
bool find_face(LOGFONTW const& lf, std::string* file, int* index) {
  std::lock_guard<std::mutex> guard(fc_lock);
  FcConfig* config = fc_config.get();
  if (!config) return false;
  FcPattern* pattern = FcPatternCreate();
  std::string const family = to_utf8(wview_bounded(lf.lfFaceName));
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(family.c_str()));
  BYTE const pitch_family = lf.lfPitchAndFamily;
  if (family.empty()) {
    char const* generic = (pitch_family & 0x03) == FIXED_PITCH || (pitch_family & 0xF0) == FF_MODERN ? "monospace"
                          : (pitch_family & 0xF0) == FF_ROMAN                                        ? "serif"
                                                                                                     : "sans-serif";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(generic));
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, lf.lfWeight >= FW_BOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  bool found = false;
  if (match) {
    FcChar8* path = nullptr;
    int face_index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &face_index);
      *file = reinterpret_cast<char const*>(path);
      *index = face_index;
      found = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

std::shared_ptr<Font> Font::create(LOGFONTW const& lf) {
  FT_Library lib = shared_library();
  if (!lib) return nullptr;
  std::string file;
  int index = 0;
  if (!find_face(lf, &file, &index)) return nullptr;
  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> guard(library_lock);  // FT_New_Face touches the library
    if (FT_New_Face(lib, file.c_str(), index, &face) != 0) return nullptr;
  }
  std::shared_ptr<Font> font(new Font());
  font->face_ = face;
  font->lf_ = lf;
  // A negative height is the em height; a positive one the cell height (ascender to
  // descender); 0 means a 12-point font at 96 dpi.
  LONG const height = lf.lfHeight ? lf.lfHeight : -16;
  double em = std::fabs(static_cast<double>(height));  // not std::abs: -INT_MIN overflows
  if (height > 0 && face->units_per_EM && face->ascender - face->descender > 0)
    em = height * double(face->units_per_EM) / (face->ascender - face->descender);
  // The size the face is set to is the size the font reports.
  FT_UInt const pixels = static_cast<FT_UInt>(std::clamp(std::round(em), 1.0, 8000.0));
  FT_Set_Pixel_Sizes(face, 0, pixels);
  font->pixel_height_ = static_cast<LONG>(pixels);
  font->ascent_ = static_cast<LONG>((face->size->metrics.ascender + 63) >> 6);
  font->descent_ = static_cast<LONG>((-face->size->metrics.descender + 63) >> 6);
  FT_Fixed const y_scale = face->size->metrics.y_scale;
  long const thickness = (FT_MulFix(face->underline_thickness, y_scale) + 32) >> 6;
  long const position = (FT_MulFix(-face->underline_position, y_scale) + 32) >> 6;
  font->line_thickness_ = static_cast<LONG>(std::max(1L, thickness));
  font->underline_offset_ = static_cast<LONG>(std::max(1L, position - thickness / 2));
  return font;
}

Font::~Font() {
  if (face_) {
    std::lock_guard<std::mutex> guard(library_lock);
    FT_Done_Face(static_cast<FT_Face>(face_));
  }
}

std::shared_ptr<Glyph> Font::glyph(char32_t c) {
  if (auto const it = cache_.find(c); it != cache_.end()) return it->second;
  auto face = static_cast<FT_Face>(face_);
  auto g = std::make_shared<Glyph>();
  g->index = FT_Get_Char_Index(face, c);
  LONG w = 0, h = 0, left = 0, top = 0;
  std::vector<BYTE> rows;
  if (FT_Load_Glyph(face, g->index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0 &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
    FT_Bitmap const& bm = face->glyph->bitmap;
    w = static_cast<LONG>(bm.width);
    h = static_cast<LONG>(bm.rows);
    left = face->glyph->bitmap_left;
    top = -face->glyph->bitmap_top;
    LONG const row_bytes = (w + 7) / 8;
    rows.resize(static_cast<std::size_t>(row_bytes) * h);
    for (LONG y = 0; y < h; ++y)
      std::memcpy(rows.data() + y * row_bytes, bm.buffer + y * bm.pitch, static_cast<std::size_t>(row_bytes));
    g->advance = static_cast<LONG>((face->glyph->advance.x + 32) >> 6);
  }
  g->bits.resize(offsetof(GLYPHBITS, aj) + std::max<std::size_t>(rows.size(), 1));
  GLYPHBITS* gb = g->gb();
  gb->ptlOrigin = POINTL{left, top};
  gb->sizlBitmap = SIZEL{w, h};
  if (!rows.empty()) std::memcpy(gb->aj, rows.data(), rows.size());
  cache_.emplace(c, g);
  return g;
}

std::vector<std::shared_ptr<Glyph>> Font::glyphs(std::u16string_view text) {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::shared_ptr<Glyph>> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    out.push_back(glyph(c));
  }
  return out;
}

}  // namespace win32::gdi
