/*
 * Turns the device's devmode and model data into the values the PCL and PJL commands need: paper
 * rows, media source and type, page orientation, binding edge and gutter, and duplex back sides.
 * Orientation is a quarter-turn count 0–3; GetPageOrient picks it by mode (raster, booklet,
 * poster, normal) and for normal pages may turn it over for a duplex back through BackSideTurned,
 * which rests on GetBandInfo and BackSide. RemapSpecialOrient adjusts the result for some papers
 * on special-paper models. The closing helpers build the job-end bytes and PJL text from job
 * strings.
 */
#include "pcluty.h"

#include <keld/model_layout.h>
#include <keld/paper_tables.h>

#include <iterator>

namespace keld::render {

namespace {

// Paper code, PCL page-size code, text length in lines (4 lines per inch), PJL size name.
constexpr PaperCommand kPapers[] = {
    {9, 26, 68, "A4\n"},          {11, 25, 48, "A5\n"},
    {70, 24, 33, "A6\n"},         {13, 100, 59, "B5\n"},
    {263, 101, 68, "CUSTOM\n"},   {1, 2, 64, "LETTER\n"},
    {5, 3, 82, "LEGAL\n"},        {14, 9, 76, "LEGAL13\n"},
    {7, 1, 61, "EXECUTIVE\n"},    {43, 71, 33, "JPOST\n"},
    {82, 72, 45, "JPOSTD\n"},     {73, 77, 53, "ENVELOPE1\n"},
    {74, 78, 46, "ENVELOPE2\n"},  {91, 79, 53, "ENVELOPE3\n"},
    {264, 76, 68, "ENVELOPECUSTOM\n"}, {27, 90, 50, "DL\n"},
    {28, 91, 52, "C5\n"},         {20, 81, 55, "COM10\n"},
    {37, 80, 43, "MONARCH\n"},    {256, 101, 68, "CUSTOM\n"},
    {19, 127, 51, "COM9\n"},      {30, 126, 74, "C4\n"},
    {266, 128, 105, "A3NOBI\n"},  {8, 27, 97, "A3\n"},
    {12, 46, 84, "B4\n"},         {267, 130, 104, "A3WIDE\n"},
    {268, 131, 79, "LEGAL135\n"}, {3, 6, 100, "TABLOID\n"},
    {269, 129, 106, "TABLOIDEXTRA\n"}, {271, 76, 68, "ENVELOPE4\n"},
    {272, 101, 68, "CUSTOM\n"},   {273, 101, 68, "CUSTOM\n"},
    {274, 101, 68, "CUSTOM\n"},   {275, 102, 66, "CONTINUOUSFORM\n"},
};

// A tray's PJL media type and weight lines, either possibly null, and its media name.
struct Weight {
  char const* type;
  char const* weight;
  char const* name;
};

// Weight index 0-15 of the trays' own sources.
constexpr Weight kWeights[16] = {
    {nullptr, nullptr, ""},
    {"PLAIN\n", "LIGHT\n", "Plain"},
    {"PLAIN\n", "MEDIUMLIGHT\n", "Plain"},
    {"PLAIN\n", "MEDIUM\n", "Plain"},
    {"PLAIN\n", "MEDIUMHEAVY\n", "Plain"},
    {"PLAIN\n", "HEAVY\n", "Plain"},
    {"TRANSPARENCY\n", nullptr, "Transparency"},
    {"PLAIN\n", "ULTRAHEAVY\n", "Plain"},
    {nullptr, nullptr, ""},
    {"LABELS\n", "MEDIUM\n", "Labels"},
    {"LABELS\n", "ULTRAHEAVY\n", "Labels"},
    {"GLOSSY\n", nullptr, "Glossy"},
    {"PLAIN\n", nullptr, "Plain"},
    {"PLAIN\n", nullptr, "Plain"},
    {"PLAIN\n", nullptr, "Plain"},
    {"PLAIN\n", nullptr, "Plain"},
};
constexpr char const* kUserTypes[4] = {"USERTYPE4\n", "USERTYPE2\n", "USERTYPE3\n", "USERTYPE1\n"};

// Sources 512-520 name a media type of their own.
constexpr char const* kTypeSourceNames[] = {"Plain", "Letterhead", "Transparency", "Labels", "Bond",
                                             "Recycled", "Card Stock", "Rough", "Glossy"};

// Only these sources take the weight table below; others get no PJL type or weight.
bool TraySource(int source) { return source == 1 || source == 4 || (source >= 257 && source <= 262); }

// The opposite binding edge: 1↔3 and 2↔4; 0 stays 0.
int Opposite(int edge) { return edge == 0 ? 0 : (edge + 1) % 4 + 1; }

}  // namespace

PaperCommand const& GetPaperCommand(int paper) {
  for (auto const& row : kPapers)
    if (row.paper == paper) return row;
  // An unknown paper code falls back to the first row rather than failing.
  return kPapers[0];
}

bool SpecialPaperModel(PDEV const* p) { return p->model && (p->model->dwCapability & kCapEnvMode); }
bool RotationModel(PDEV const* p) { return p->model && (p->model->dwCapability & kCapEnvRotate); }
WORD TrayMask(PDEV const* p) { return p->model ? WORD(p->model->dwIntrayType & 0xFFFF) : 0; }
// The low bit of InfoType is cleared before use.
int ClassValue(PDEV const* p) { return p->model ? (p->model->InfoType & ~1) : 0; }

// A nonzero paperId takes the place of the devmode's paper size.
int JobPaper(PDEV const* p) { return p->paperId ? p->paperId : p->devmode.dm.dmPaperSize; }

int JobPaperType(PDEV const* p) {
  if (!p->model) return 0;
  int const row = SearchPaper(p->model, JobPaper(p));
  return row >= 0 ? GetInternlPaperType(p->model, row) : 0;
}

bool RotatedFeed(PDEV const* p) { return JobPaperType(p) & 0x02; }

// Only the first page counts as the cover, and only when a cover is asked for.
bool CoverPage(PDEV const* p) { return p->devmode.priv.wCoverPrint != 0 && p->pageCount <= 1; }

int PageSource(PDEV const* p) {
  return CoverPage(p) ? p->devmode.priv.wSourceCover : p->devmode.dm.dmDefaultSource;
}

int PageWeight(PDEV const* p) {
  if (CoverPage(p)) return p->devmode.priv.wCoverPrintThick & 0x0F;
  WORD const media = p->devmode.priv.wMediaType;
  // Paper types with bit 0x02 or 0x04 read the media weight from the high nibble of wMediaType,
  // others from the low nibble.
  return (JobPaperType(p) & 0x06) ? (media >> 4) & 0x0F : media & 0x0F;
}

bool IsDuplex(PDEV const* p) { return p->devmode.dm.dmDuplex != DMDUP_SIMPLEX; }
bool IsEnvelopeCode(int paper) { return paper == 73 || paper == 74 || paper == 91 || paper == 271; }
bool UserMediaType(int weight) { return weight >= 12 && weight <= 15; }

MediaSourceAndType GetMediaSourceAndType(PDEV const* p, int source, int weight) {
  // Unlisted sources keep PCL source 7, no PJL type or weight and an empty media name.
  MediaSourceAndType out{7, nullptr, nullptr, ""};
  switch (source) {
    case 1: out.pclSource = 1; break;
    case 4: out.pclSource = p->devmode.priv.wMPFisManual ? 2 : 4; break;
    case 257:
    case 258: out.pclSource = 4; break;
    case 259: out.pclSource = 5; break;
    case 260: out.pclSource = 20; break;
    case 261: out.pclSource = 21; break;
    case 262: out.pclSource = 22; break;
    default: break;
  }
  if (TraySource(source)) {
    Weight const& w = kWeights[weight & 0x0F];
    out.pjlType = w.type;
    out.pjlWeight = w.weight;
    out.mediaName = w.name;
    // Weights 12–15 on a special-paper model replace the table's type with one of four user types,
    // indexed by weight minus 12.
    if (UserMediaType(weight) && SpecialPaperModel(p)) out.pjlType = kUserTypes[weight - 12];
  } else if (source >= 512 && source <= 520) {
    out.mediaName = kTypeSourceNames[source - 512];
  }
  return out;
}

int RemapSpecialOrient(PDEV const* p, int orient, bool gl2) {
  if (!SpecialPaperModel(p)) return orient;
  int const paper = JobPaper(p), weight = PageWeight(p);
  // Quarter turns added: 2 for papers 272 and 273, 3 for paper 274 and for envelopes with a user
  // media type.
  if (paper == 272 || paper == 273) return (orient + 2) % 4;
  if (paper == 274 || (IsEnvelopeCode(paper) && UserMediaType(weight))) return (orient + 3) % 4;
  if (paper == 263 && gl2) {
    QVPRIVATE const& q = p->devmode.priv;
    bool const wide = q.wUserPaperWidth > q.wUserPaperLength;
    bool const multiPurpose = q.wTrayFlags & kTrayMultiPurpose;
    if (wide) {
      // On wide custom paper: the multi-purpose tray swaps 1 and 3, a user media type mirrors
      // (0→3, 1→2), anything else swaps 0↔1 and 2↔3.
      if (multiPurpose) return orient == 1 ? 3 : orient == 3 ? 1 : orient;
      if (UserMediaType(weight)) return 3 - orient;
      return orient ^ 1;
    }
    if (multiPurpose) return (orient + 3) % 4;
    if (UserMediaType(weight)) return (orient + 2) % 4;
  }
  return orient;
}

DWORD SheetPages(PDEV const* p) {
  QVPRIVATE const& q = p->devmode.priv;
  DWORD const n = q.dwNupColumns * q.dwNupRows;
  return n > 1 ? n : 1;
}

bool BackSide(PDEV const* p) {
  if (!IsDuplex(p)) return false;
  // With 2-up, page 3 is index 2 and sheet 1; bit 0 of wReserved298 shifts which sheets count as
  // backs.
  DWORD const page = p->pageCount ? p->pageCount - 1 : 0;
  DWORD const sheet = page / SheetPages(p);
  return ((sheet + (p->devmode.priv.wReserved298 & 1)) & 1) != 0;
}

// The back of a duplex sheet is turned when its binding edge lies across the edge the duplex
// mode turns the sheet over: long-edge duplex binds along the long edge (left or right of a
// portrait page, top or bottom of a landscape one), short-edge duplex along the short edge.
// The printer turns the sheet by the duplex mode; a binding on the other edge turns the back
// once more, and only once.
bool BackSideTurned(PDEV const* p) {
  DEVMODEW const& dm = p->devmode.dm;
  if ((dm.dmDuplex != 2 && dm.dmDuplex != 3) || !BackSide(p)) return false;
  int const position = GetBandInfo(p);
  // No binding edge means the back is never turned here.
  if (position == 0) return false;
  bool const sideBinding = position == 1 || position == 3;
  bool const longEdgeIsSide = !p->landscapeSwap;
  bool const expectSide = (dm.dmDuplex == 2) == longEdgeIsSide;
  // A portrait long-edge duplex bound at the top gives sideBinding false against expectSide true,
  // so the back is turned.
  return sideBinding != expectSide;
}

bool PosterTilesTurned(QVPRIVATE const& q) { return q.dwPosterPieces == -1 && !(q.dwPosterFlags & kPosterPortrait); }

int GetPageOrient(PDEV const* p) {
  QVPRIVATE const& q = p->devmode.priv;
  bool const rotated = RotatedFeed(p);
  if (p->raster) {
    // Raster pages: landscape is 1 only when the feed is not rotated and wLandDirect is set, else
    // 3; portrait is 2 on a rotated feed, else 0.
    if (p->landscapeSwap) return (!rotated && q.wLandDirect) ? 1 : 3;
    return rotated ? 2 : 0;
  }
  if (q.dwFinishingMode == 1) {
    // Booklet: the pages of a side alternate; right-to-left binding mirrors them.
    DWORD const n = p->pageCount + 1 + (q.wReserved298 & 1);
    bool const rtl = q.dwBookletFlags & 2;
    if (n % 2) return p->landscapeSwap ? 3 : rtl ? 2 : 0;
    return p->landscapeSwap ? 1 : rtl ? 0 : 2;
  }
  if (q.dwFinishingMode == 2) {
    // Poster: each sheet holds one tile. It prints upright when the tile lies as the document
    // does (portrait tiles of a portrait page, turned tiles of a landscape one), else across.
    bool const upright = PosterTilesTurned(q) == bool(p->landscapeSwap);
    return upright ? (q.wPortDirect ? 2 : 0) : (q.wLandDirect ? 1 : 3);
  }
  int orient = p->landscapeSwap ? (q.wLandDirect ? 1 : 3) : (q.wPortDirect ? 2 : 0);
  // XOR with 2 is a half turn: 0↔2, 1↔3.
  if (BackSideTurned(p)) orient ^= 2;
  if (rotated && RotationModel(p)) {
    // On rotation models a rotated feed turns envelopes a half turn and sets every other paper to
    // 3 (landscape) or 2.
    if (IsEnvelopeCode(JobPaper(p))) orient ^= 2;
    else orient = p->landscapeSwap ? 3 : 2;
  }
  return orient;
}

int GetBandInfo(PDEV const* p) {
  QVPRIVATE const& q = p->devmode.priv;
  // The edge is 1–4 from the low nibble; anything else means no binding.
  int const edge = q.wBandArea & 0x0F;
  if (edge < 1 || edge > 4) return 0;
  bool const back = IsDuplex(p) && (q.wReserved298 & 1);
  // Portrait and raster pages keep the edge when the wPortDirect flag matches the back-side flag,
  // else take the opposite edge.
  if (p->raster || !p->landscapeSwap) return ((q.wPortDirect != 0) == back) ? edge : Opposite(edge);
  // Landscape pages move the edge a quarter round: matching flags give 1→4, 2→1, 3→2, 4→3,
  // otherwise 1→2, 2→3, 3→4, 4→1.
  return ((q.wLandDirect != 0) == back) ? (edge + 2) % 4 + 1 : edge % 4 + 1;
}

POINTL GetBandWidth(PDEV const* p, DWORD page) {
  QVPRIVATE const& q = p->devmode.priv;
  // Dots per 254 units of wBandWidth: at 600 dpi a value of 127 gives a 300-dot gutter; without
  // bit 0x10 the gutter is zero.
  LONG g = (q.wBandArea & 0x10) ? LONG(p->dpi) * q.wBandWidth / 254 : 0;
  bool const booklet = q.dwFinishingMode == 1;
  // A booklet gets twice the gutter, along x on landscape sheets and along y otherwise.
  if (booklet) return p->landscapeSwap ? POINTL{2 * g, 0} : POINTL{0, 2 * g};
  // The logical page keeps its size: the gutter moves it, the printer's margin takes the rest.
  bool const odd = page % 2 == 1, duplex = IsDuplex(p);
  switch (GetBandInfo(p)) {
    // Edges 1 and 2 shift every simplex page and odd duplex pages; edges 3 and 4 shift only even
    // duplex pages.
    case 1: return {(!duplex || odd) ? g : 0, 0};
    case 2: return {0, (!duplex || odd) ? g : 0};
    case 3: return {(duplex && !odd) ? g : 0, 0};
    case 4: return {0, (duplex && !odd) ? g : 0};
    default: return {0, 0};
  }
}

std::string JobEndBytes(std::string_view pjl) {
  // Reset, UEL, the PJL lines, then UEL again to close the job.
  std::string out = "\x1b" "E";
  out += kUEL;
  out += pjl;
  out += kUEL;
  return out;
}

bool HasText(JobString const& s) { return s.data && s.length > 0; }

std::string PjlText(JobString const& s) {
  std::string text(s.data ? reinterpret_cast<char const*>(s.data) : "", s.data ? s.length : 0);
  for (char& c : text)
    if (c == '"' || c == '\r' || c == '\n' || c == '\x1b') c = ' ';
  return text;
}

}  // namespace keld::render
