// Drawing objects of applications (pens, brushes, fonts) behind their GDI handles.
#pragma once

#include "engine.h"

#include <memory>

namespace win32::gdi {

struct GdiObject {
  enum Kind { kPen, kBrush, kFont } kind = kPen;
  bool stock = false;
  int selected = 0;                // device contexts that have it selected
  LOGPEN pen{};
  LOGBRUSH brush{};
  LOGFONTW font{};
  std::shared_ptr<Font> realized;  // the font's face, found on first use
};

std::shared_ptr<GdiObject> gdi_object(HGDIOBJ handle);
HGDIOBJ stock_object(int index);
// Selection counts (under the object table's lock).
void select_object(HGDIOBJ handle, int delta);
// The face of a font object (created on first use; null when no face can be found).
std::shared_ptr<Font> realize_font(GdiObject& object);

}  // namespace win32::gdi
