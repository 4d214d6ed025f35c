// Documents, pages and bands: the routines behind the DDI's page entry points, one per mode
// (Ras… for raster, GL2… for HP-GL/2). The entry points themselves only find the device and
// dispatch on its mode.
//
// A write that fails sets the device's error bit; from then on every page, band and drawing
// call fails and writes nothing, and the document end writes no job end, so the job never
// looks printed. A cancelled job (the application's abort procedure said stop) gets ESC "E"
// (printer reset) and nothing after it.
#pragma once

#include "pdev.h"

namespace keld::render {

// FALSE when the device may not draw or send (write error, cancelled job).
inline bool Stopped(PDEV const* p) { return (p->errorFlags & kErrorWrite) || (p->flags & kFlagCancelled); }

void EraseBand(PDEV* p);
void FreeSurfaces(PDEV* p);
// Writes ESC "E" once, marks the job cancelled and returns FALSE.
BOOL CancelJob(PDEV* p);
BOOL RasStartBanding(PDEV* p, POINTL* origin);
BOOL RasNextBand(PDEV* p, SURFOBJ* pso, POINTL* origin);
// An unbanded raster page (n-up sheets, watermarked pages).
BOOL RasSendWholePage(PDEV* p, SURFOBJ* pso);

}  // namespace keld::render
