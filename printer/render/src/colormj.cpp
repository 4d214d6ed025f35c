/*
 * Loads a colour module at run time, stores its four entry points in the device's ColorModule
 * record, and drives it to turn each pixel row into three planes. LoadZevColor must succeed before
 * MyInitDitherMode, and that before ColMakeBmp; FreeZevColor releases state and library and resets
 * the record.
 */
#include "colormj.h"

#include <win32/module.h>

namespace keld::render {

namespace {

// Casts the exported address to the slot's own pointer type; false when the name is not exported.
template <typename F>
bool Find(HMODULE module, char const* name, F& slot) {
  slot = reinterpret_cast<F>(GetProcAddress(module, name));
  return slot != nullptr;
}

}  // namespace

BOOL LoadZevColor(PDEV* p) {
  // Clears any earlier load first, so a repeated call does not keep a second library handle.
  FreeZevColor(p);
  HMODULE module = LoadLibraryW(kColorModulePreferred);
  if (!module) module = LoadLibraryW(kColorModuleName);
  if (!module) return FALSE;
  ColorModule& c = p->color;
  if (!Find(module, "InitDitherMode", c.initDitherMode) ||
      !Find(module, "MakeDitherPatternTable", c.makeDitherPatternTable) ||
      !Find(module, "MakeDDBitmap", c.makeDDBitmap) || !Find(module, "ExtractBlackPlane", c.extractBlackPlane)) {
    FreeLibrary(module);
    // Resetting the record drops slots already found, which would otherwise point into the
    // released library.
    c = ColorModule{};
    return FALSE;
  }
  c.module = module;
  return TRUE;
}

BOOL MyInitDitherMode(PDEV* p) {
  ColorModule& c = p->color;
  if (!c.module) return FALSE;
  WORD const block[14] = {3, 1, 1, 1, 300, 300, 1, 2, 0, 2, 0, WORD(p->bandWidth), 0, 3};
  for (int i = 0; i < 14; ++i) c.block[i] = block[i];
  // The first call, with no state, only returns the size the module needs; the second fills the
  // zeroed allocation.
  int const size = c.initDitherMode(nullptr, c.block);
  if (size <= 0) return FALSE;
  if (c.state) EngFreeMem(c.state);
  c.state = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, ULONG(size), kTagBuffer));
  if (!c.state) return FALSE;
  c.initDitherMode(c.state, c.block);
  return TRUE;
}

BOOL ColMakeBmp(PDEV* p, BYTE const* row, BYTE* plane1, BYTE* plane2, BYTE* plane3) {
  ColorModule& c = p->color;
  if (!c.makeDDBitmap || !c.state) return FALSE;
  return c.makeDDBitmap(0, plane3, plane2, plane1, 0, 0, 0, row, 0, int(p->bandWidth), 24, 1, 0, c.state) != 0;
}

void FreeZevColor(PDEV* p) {
  ColorModule& c = p->color;
  if (c.state) EngFreeMem(c.state);
  if (c.module) FreeLibrary(c.module);
  c = ColorModule{};
}

}  // namespace keld::render
