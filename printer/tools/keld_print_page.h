// What keld-print draws on a page, with the application calls of GDI.
#pragma once

#include "keld_print_image.h"

#include <win32/wingdi.h>

namespace keld::print {

// The test page: text in three sizes, lines of several widths, filled shapes in the primaries
// and greys, and a gradient image, laid out on the printable area of the device.
bool DrawTestPage(HDC dc);

// The image, as large as the printable area allows with its proportions kept, centred.
bool DrawImagePage(HDC dc, Image const& image);

}  // namespace keld::print
