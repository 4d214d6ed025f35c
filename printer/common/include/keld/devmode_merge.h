// Merging a job settings record that an application or the spooler hands in into the
// driver's own record, and the forced-layout rules the merge applies on the way.
//
// The input is whatever bytes the caller passed: a current record, an older or smaller one,
// another driver's private part, or garbage. So the merge takes the input's real byte count
// and never reads beyond it; bytes the input does not have count as zero, and the public part
// ends at the input's dmSize (what follows is its private part). The private part is taken
// over only from a record of this driver's layout and model that really holds the private
// bytes it claims; otherwise the output keeps its own and only the input's public fields
// count. Every field that ends up out of range is replaced, never rejected, so the output is
// a valid record whatever the input was, as long as the output was one to begin with or the
// model's data can repair it.
//
// Both modules run the same merge. The rendering module reads no user paper store: a paper
// its list does not know stays the job's paper (with the input's size) when it is a user
// paper identifier (276 or more) that the input gives a size, and falls back to the default
// paper otherwise.
#pragma once

#include "keld/model_layout.h"
#include "keld/qvdevmode.h"

#include <win32/base.h>

#include <cstddef>

namespace keld {

// Merges the input (`inputBytes` bytes at `input`) into `out` and returns 1. The input's
// dmDuplex and dmTTOption are corrected in place when the input holds them (the caller's
// copy then shows what the job uses). `input` may be `out` itself.
int MergeEnvironment(QVDEVMODE* out, void* input, std::size_t inputBytes);
// The same for a full 1772-byte input record.
int MergeEnvironment(QVDEVMODE* out, QVDEVMODE* input);

// A paper the model can print on both sides: the paper itself when its source mask allows
// duplex (bit 0x100), else the model's default paper. User papers (276 and above) are looked
// up as the custom size 256 and stand for themselves when 256 allows duplex; a paper the model
// does not know gives the default paper.
int MargePaperToDuplex(ModelRecord const* info, int paperId);

// 1 when the paper is a super-long paper: a paper of the model's list with paper type 16, or a
// user long paper (lookup result -3). 0 otherwise.
int IsFold_MediaTypeAtThePaper(ModelRecord const* info, int paperId);

// Super-long papers print one page per sheet, unscaled and portrait: MargeDevmode_SLP forces
// that layout; MargeDevmode_for_SuperLongForm applies it when the record's paper is one and
// returns 1 then, else 0.
void MargeDevmode_SLP(QVDEVMODE* dm);
int MargeDevmode_for_SuperLongForm(QVDEVMODE* dm, ModelRecord const* info);

// The overlay background mode prints the overlay on the back of every sheet: standard layout,
// one page per sheet, and a simplex job becomes long-edge duplex. MargeDevmode_OLBM forces
// that; MargeDevmode_for_OverlayBkMode applies it when wBkOverlay is set and returns 1 then.
void MargeDevmode_OLBM(QVDEVMODE* dm);
int MargeDevmode_for_OverlayBkMode(QVDEVMODE* dm);

// Direction of the poster tiles: 1 portrait, 2 landscape. Without automatic direction
// (dwPosterFlags bit 0) bit 1 decides (set: portrait). With it, the direction that gives the
// larger enlargement of the document page over dwCstmX x dwCstmY tiles of the output page
// (overlap taken off) wins; portrait on a tie or when the page sizes are unknown. Custom sizes
// and user papers are measured by the size the record carries for them.
int PosterPaperDirection(QVDEVMODE const* dm, ModelRecord const* info);

}  // namespace keld
