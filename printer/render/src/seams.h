// The two places where the stream's content plugs into the driver frame: the job and page
// commands (PJL job wrapper, PCL page set-up, page and job ends) and the sending of a raster
// band. The frame decides when each is due; what is written is theirs.
//
// The defaults are the job and page commands of both modes and the raster band sender. A test or a benchmark may put its own table in; the table must
// outlive every job that runs while it is set.
#pragma once

#include "pdev.h"

namespace keld::render {

struct JobCommands {
  BOOL (*rasPageEnd)(PDEV* p);             // a raster page is sent: page end
  BOOL (*rasDocEnd)(PDEV* p);              // job end (only when the header was written)
  BOOL (*gl2DocHeader)(PDEV* p);           // the job header before the first page
  BOOL (*gl2DocHeader2)(PDEV* p);          // the short header of a job continued after a reset
  BOOL (*gl2OutputHeader)(PDEV* p);        // page set-up of the first page of a sheet
  BOOL (*gl2OutputSimpleHeader)(PDEV* p);  // later pages of an n-up sheet or fold-form set
  BOOL (*gl2PageEnd)(PDEV* p);
  BOOL (*gl2DocEnd)(PDEV* p);
};

// Sends one raster band: `band` holds the page's pixels from `origin` on, `rows` rows deep
// (columns wide when the bands run across the page). A raster job has no header command of its
// own: the sender writes the job header before the first band and sets kFlagHeaderWritten, which
// is what makes the frame call rasDocEnd at the job's end.
using BandSender = BOOL (*)(PDEV* p, SURFOBJ* band, POINTL origin, LONG rows);

JobCommands const& GetJobCommands();
// Replaces the table (null: the defaults); returns the previous one.
JobCommands const* SetJobCommands(JobCommands const* commands);
BandSender GetBandSender();
BandSender SetBandSender(BandSender sender);

}  // namespace keld::render
