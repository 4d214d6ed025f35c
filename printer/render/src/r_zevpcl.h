// The raster-mode job and page commands: the PJL job header and PCL job set-up before the
// first band of a job, the page set-up before the first band of each page, the framing of
// each band, the page end and the job end.
#pragma once

#include "pdev.h"

#include <string>

namespace keld::render {

// The job-accounting line of either header ("" for none). The raster header does not consult
// the job-accounting switch and names no job after a user known only by the job user name.
std::string AccountingLine(PDEV const* p, bool raster);
// A number formatted as the PIN of a proof or secure job: at least four digits.
std::string PinText(DWORD pin);

// The job header's bytes (UEL, PJL lines, PCL job set-up and colour set-up).
std::string RasDocHeaderBytes(PDEV const* p);
// Writes the job header once per job (sets kFlagHeaderWritten).
BOOL bRasDocHeader(PDEV* p);
BOOL bRasOutputHeader(PDEV* p);
// Start and end of a band's raster graphics: `origin` is the band's top-left corner on the
// page, `width` × `height` the raster sent.
BOOL RasSetAreaSize(PDEV* p, POINTL origin, LONG width, LONG height);
BOOL RasSetEnd(PDEV* p);
BOOL bRasPageEnd(PDEV* p);
BOOL bRasDocEnd(PDEV* p);

}  // namespace keld::render
