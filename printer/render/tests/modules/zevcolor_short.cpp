// A colour module that lacks "ExtractBlackPlane": the driver must refuse it although it never
// calls that entry.
#include <win32/base.h>

extern "C" {
__attribute__((visibility("default"))) int InitDitherMode(void*, WORD const*) { return 16; }
__attribute__((visibility("default"))) int MakeDitherPatternTable(void*, BYTE*, int) { return 0; }
__attribute__((visibility("default"))) int MakeDDBitmap(int, BYTE*, BYTE*, BYTE*, int, int, int, BYTE const*, int,
                                                         int, int, int, int, void*) {
  return 1;
}
}
