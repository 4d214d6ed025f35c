// Lookups the job and page commands share: the paper table (PCL page size, text length and
// PJL size name of a paper code), the media table (PCL source number, PJL media type and
// weight, PCL media name), the model flags they test, the page orientation and the gutter
// margin, and PJL-safe text.
//
// Model flags, mapped once here from the model record:
//   special paper  = capability EnvMode   (long envelopes 272-274, user media types on envelopes)
//   rotation       = capability EnvRotate (papers fed rotated print turned)
//   tray mask      = the low 16 bits of the in-tray mask (which trays get a size line)
//   class value    = InfoType without bit 0
// The model data has no glossy-check flag: every model counts as without it.
//
// A paper is fed rotated when its paper type has bit 1 set; its own media type lives in bits
// 4-7 of wMediaType when its paper type has bit 1 or 2 set.
#pragma once

#include "pdev.h"

#include <string>
#include <string_view>

namespace keld::render {

// One row of the paper table.
struct PaperCommand {
  int paper;
  int pclSize;       // ESC "&l#A"
  int textLength;    // ESC "&l#F"
  char const* pjlName;  // with its line feed
};
// The row of a paper code; the first row (A4) when there is none.
PaperCommand const& GetPaperCommand(int paper);

// What the media table gives for a source and weight index.
struct MediaSourceAndType {
  int pclSource;
  char const* pjlType;    // null: no type line
  char const* pjlWeight;  // null: no weight line
  char const* mediaName;  // "" when none
};
MediaSourceAndType GetMediaSourceAndType(PDEV const* p, int source, int weight);

bool SpecialPaperModel(PDEV const* p);
bool RotationModel(PDEV const* p);
WORD TrayMask(PDEV const* p);
int ClassValue(PDEV const* p);

// The paper code the page is printed on, its paper type bits and whether it is fed rotated.
int JobPaper(PDEV const* p);
int JobPaperType(PDEV const* p);
bool RotatedFeed(PDEV const* p);
// The source and weight index of the page (cover source and weight on the first page of a
// job with cover printing).
int PageSource(PDEV const* p);
int PageWeight(PDEV const* p);
bool IsDuplex(PDEV const* p);
bool IsEnvelopeCode(int paper);
bool UserMediaType(int weight);  // 12-15

// Pages on one sheet side (n-up cells), and whether the current page's side is the back of a
// duplex sheet (a job may start on a back side).
DWORD SheetPages(PDEV const* p);
bool BackSide(PDEV const* p);
// TRUE on the back page of a duplex sheet whose binding edge lies across the edge the duplex
// mode turns the sheet over (the back then prints turned by 180 degrees).
bool BackSideTurned(PDEV const* p);
// A poster's tiles lie across the paper: a custom grid without the portrait direction turns
// the form it tiles. The page geometry and the tiles' print orientation both follow it.
bool PosterTilesTurned(QVPRIVATE const& q);
// PCL orientation 0-3 (portrait, landscape, reverse portrait, reverse landscape).
int GetPageOrient(PDEV const* p);
// The special-paper remapping of an orientation digit (special-paper models only).
int RemapSpecialOrient(PDEV const* p, int orient, bool gl2);

// Gutter margin: the binding edge (0 none, 1 left, 2 top, 3 right, 4 bottom), kept for the
// device, and the page origin shift of page `page` (1 for the first page of the job).
int GetBandInfo(PDEV const* p);
POINTL GetBandWidth(PDEV const* p, DWORD page);

// Universal exit language: ends the printer language, PJL follows.
inline constexpr char kUEL[] = "\x1b%-12345X";
// The end of a job in either mode: printer reset, UEL, the PJL lines `pjl`, UEL.
std::string JobEndBytes(std::string_view pjl);

// TRUE when the escape stored some text in `s`.
bool HasText(JobString const& s);
// A job information string as PJL may carry it between quotes: '"', CR, LF and ESC become
// spaces, so the text can neither end its line nor inject another command.
std::string PjlText(JobString const& s);

}  // namespace keld::render
