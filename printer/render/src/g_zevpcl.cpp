/*
 * Builds the printer-language byte stream for a job: the PJL job header text, the PCL and HP-GL/2
 * document headers, each sheet's page set-up, the page end and the document end. GL2PjlHeader
 * assembles the PJL text from the devmode, its private part and the job record. bGL2DocHeader or
 * bGL2DocHeader2 sends that text through EnterPcl, followed by palettes, units, copies and duplex.
 * FullHeader then writes each sheet's source, media, orientation, size, frame and HP-GL/2 scaling,
 * and keeps what it last sent in p->setup so that unchanged settings are skipped. pcl_offset and
 * the n-up helpers place each page's cell origin, and ProcMacro calls form macros and then drops
 * the cached graphics state; every writer stops at the first failed write.
 */
#include "g_zevpcl.h"

#include "output.h"
#include "pcluty.h"
#include "r_zevpcl.h"

#include <keld/devmode_merge.h>
#include <keld/model_layout.h>

#include <algorithm>
#include <string>

namespace keld::render {

namespace {

std::string Num(long value) { return std::to_string(value); }

// Tenths of an inch from 0.1 mm, written with one decimal.
std::string Inches(long tenthsMm) {
  // Adding 1270, half of 2540, rounds to the nearest tenth of an inch; e.g. 2100 gives (210000 +
  // 1270) / 2540 = 83, written "8.3".
  long const t = (tenthsMm * 100 + 1270) / 2540;
  return Num(t / 10) + "." + Num(t % 10);
}

// The model check comes first, so a PDEV without model data never reaches the paper lookup and
// counts as not fold media.
bool FoldMedia(PDEV const* p) { return p->model && IsFold_MediaTypeAtThePaper(p->model, JobPaper(p)); }
// Only the value 1 selects colour; any other value makes the job monochrome everywhere this is
// asked.
bool Colour(PDEV const* p) { return p->devmode.priv.wColorPrint == 1; }
int Unit(PDEV const* p) { return p->dpi; }

// The tray number (1-7) of a source, 0 for none.
int TrayOfSource(int source) {
  // Several sources share tray 1, and no source maps to tray 4; an unknown source gives 0, which
  // callers treat as "no tray line".
  switch (source) {
    case 4: case 257: case 258: return 1;
    case 1: return 2;
    case 259: return 3;
    case 260: return 5;
    case 261: return 6;
    case 262: return 7;
    default: return 0;
  }
}

// The model name in the stream's 8-bit text (characters beyond one byte as '?').
std::string ModelName(PDEV const* p) {
  std::string name;
  // Walks up to the terminating zero, so modelName must be zero-terminated; e.g. a character of
  // value 300 becomes '?'.
  for (WCHAR const* c = p->modelName; *c; ++c) name += *c < 256 ? char(*c) : '?';
  return name;
}

// The paper's width and length (0.1 mm) as the printer's X and Y dimensions.
std::pair<long, long> Dimensions(PDEV const* p) {
  DEVMODEW const& dm = p->devmode.dm;
  QVPRIVATE const& q = p->devmode.priv;
  long w = dm.dmPaperWidth, l = dm.dmPaperLength;
  bool swap = p->landscapeSwap;
  int const paper = JobPaper(p), weight = PageWeight(p);
  if (SpecialPaperModel(p)) {
    // On special-paper models, paper 274 and envelopes with a user media type flip whatever swap
    // the landscape setting asked for.
    if (paper == 274 || (IsEnvelopeCode(paper) && UserMediaType(weight))) swap = !swap;
    if (paper == 263) {
      bool const wide = q.wUserPaperWidth > q.wUserPaperLength, mpt = q.wTrayFlags & kTrayMultiPurpose;
      // For paper 263 the landscape flag is ignored: the sides swap when "wider than long" and
      // "multi-purpose tray" are both true or both false.
      swap = wide == mpt;
    }
  }
  return swap ? std::pair{l, w} : std::pair{w, l};
}

// The length of one connected set of fold media in whole millimetres.
long ConnectedLength(PDEV const* p) {
  long const length = p->devmode.dm.dmPaperLength;
  // Treats the margin as 1/600 inch and converts it to 0.1 mm, rounding by +3000; e.g. 600 gives
  // (1524000 + 3000) / 6000 = 254.
  long const margin = (long(p->devmode.priv.wSLP_MarginEff) * 2540 + 3000) / 6000;
  // Both values round up to whole millimetres, so 2105 becomes 211.
  long const lengthMm = (length + 9) / 10, marginMm = (margin + 9) / 10;
  // Lengths of 254 mm and over stand alone; shorter ones join 2 or 5 pages with a margin between
  // each pair, the same counts as the NUMCONNECTEDPAGE line; e.g. 1000 with a 5 mm margin gives 5
  // × 100 + 4 × 5 = 520.
  if (length >= 2540) return lengthMm;
  if (length >= 1270) return 2 * lengthMm + marginMm;
  return 5 * lengthMm + 4 * marginMm;
}

// A colour-appearance table: the data followed by its check byte; the byte sum of both is
// 0x55. Only tables of 1 to 254 bytes go out.
bool AppearanceTable(JobString const& block, std::string& table) {
  // At least one data byte plus the check byte is needed.
  if (!block.data || block.length < 2) return false;
  DWORD const n = block.length - 1;
  if (n > 254) return false;
  unsigned sum = 0;
  // The sum runs over n + 1 bytes, so the check byte is included; e.g. one data byte 0x50 with
  // check byte 0x05 sums to 0x55 and passes.
  for (DWORD i = 0; i <= n; ++i) sum += block.data[i];
  if ((sum & 0xFF) != 0x55) return false;
  // Only the n data bytes are copied; the check byte stays behind.
  table.assign(reinterpret_cast<char const*>(block.data), n);
  return true;
}

// The value is written in decimal between the prefix and the letter; `terminate` false is used
// where the next command continues the same escape sequence, as with copies before duplex.
BOOL Cmd(PDEV* p, char const* prefix, long value, char letter, bool terminate = true) {
  return WriteCommand(p, prefix, letter, Num(value).c_str(), terminate);
}

// Writes by length rather than up to a terminator, so zero bytes inside `bytes` (palette
// configuration, check data) go out too.
BOOL Raw(PDEV* p, std::string const& bytes) { return WriteBuffer(p, bytes.data(), DWORD(bytes.size())); }

BOOL ToPcl(PDEV* p) { return ChangeGL_PCLMode(p, FALSE); }

// The resolution line of both job headers.
char const* ResolutionText(PDEV const* p) {
  // Flags are tested in order and the first set bit wins; e.g. 600 dpi with 0x21 gives "FAST1200"
  // and never reaches the 0x01 test.
  int const o = p->resOptions;
  switch (p->dpi) {
    case 300: return (o & 0x10) ? "600\n" : "300\n";
    case 600:
      return (o & 0x20) ? "FAST1200\n" : (o & 0x40) ? "FAST1200X2400\n" : (o & 0x02) ? "X600Y2400\n"
                                                     : (o & 0x01) ? "X600Y1200\n" : "600\n";
    case 1200: return (o & 0x02) ? "X1200Y2400\n" : (o & 0x01) ? "X600Y1200\n" : "1200\n";
    // No line for other resolutions; both callers omit the PJL setting then.
    default: return nullptr;
  }
}

int PclSource(PDEV const* p) {
  int const paper = JobPaper(p);
  // Papers 272 to 274 on special-paper models always use PCL source 4, whatever source the page
  // names.
  if (SpecialPaperModel(p) && paper >= 272 && paper <= 274) return 4;
  return GetMediaSourceAndType(p, PageSource(p), PageWeight(p)).pclSource;
}

int DuplexValue(PDEV const* p) {
  // Finishing mode 2 (the poster form FullHeader frames) always prints simplex.
  if (p->devmode.priv.dwFinishingMode == 2) return 0;
  // dmDuplex 2 (DMDUP_VERTICAL) sends 1, 3 (DMDUP_HORIZONTAL) sends 2, and every other value sends
  // simplex.
  return p->devmode.dm.dmDuplex == 2 ? 1 : p->devmode.dm.dmDuplex == 3 ? 2 : 0;
}

// Steps shared by the job header and the continuation header: copies (left open) and duplex.
BOOL CopiesAndDuplex(PDEV* p) {
  QVPRIVATE const& q = p->devmode.priv;
  // Job type 1 and collated jobs get no copies command here, because the PJL QTY/COPIES lines
  // already carry their count.
  if (q.wJobType != 1 && q.wCollate != 1 && !Cmd(p, "\x1b&l", long(p->copies), 'x', false)) return FALSE;
  return Cmd(p, "\x1b&l", DuplexValue(p), 'S');
}

// Unit of measure and raster resolution both equal the dpi, so one PCL unit is one device pixel,
// the unit Anchor's cursor positions use.
BOOL ResolutionUnits(PDEV* p) { return Cmd(p, "\x1b&u", Unit(p), 'D') && Cmd(p, "\x1b*t", Unit(p), 'R'); }

// HP-GL/2 initialisation with the graphics state reset.
BOOL GL2Init(PDEV* p) {
  // The cached graphics state is reset first, so no later call skips a command on the belief that
  // it was already sent.
  InitCGS(&p->cgs);
  return ChangeGL_PCLMode(p, TRUE) && WriteString(p, "INPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0") &&
         gl2_defaultLineType(p) && ToPcl(p);
}

// The PJL lines `pjl` (ending in ENTER LANGUAGE), then in PCL: the printer reset first, then
// its print mode (monochrome unless a colour job), and the HP-GL/2 initialisation.
BOOL EnterPcl(PDEV* p, std::string const& pjl) {
  // The PJL text goes out raw before any PCL; afterwards the stream counts as PCL and no earlier
  // open command is continued.
  if (!Raw(p, pjl)) return FALSE;
  p->language = Language::PCL;
  p->lastOpen = FALSE;
  // Colour jobs skip the monochrome print-mode command; the raster setting and HP-GL/2
  // initialisation follow either way.
  return WriteString(p, "\x1b" "E") && (Colour(p) || WriteString(p, "\x1b&b1M")) && WriteString(p, "\x1b*r0F") &&
         GL2Init(p);
}

// Picture frame in decipoints (1/720 inch) with one decimal: tenths of a decipoint are
// pixels × 7200 / dpi.
std::string Decipoints(LONG pixels, int dpi) {
  // E.g. 2400 pixels at 300 dpi: 2400 × 7200 / 300 = 57600 tenths, written "5760.0" (8 inches);
  // max(dpi, 1) keeps the division defined and long long keeps the product from overflowing.
  long long const tenths = (long long)pixels * 7200 / std::max(dpi, 1);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

BOOL PictureFrame(PDEV* p, LONG width, LONG height) {
  // Lowercase 'x' joins the width to the 'Y' height in one escape sequence; the width is framed
  // one pixel wider than passed.
  return WriteCommand(p, "\x1b*c", 'x', Decipoints(width + 1, p->dpi).c_str(), TRUE) &&
         WriteCommand(p, "\x1b*c", 'Y', Decipoints(height, p->dpi).c_str(), TRUE);
}

BOOL ScaleCommand(PDEV* p) {
  // After IP0,0,1016,1016 (one inch in plotter units) this makes dpi user units span that inch, so
  // one HP-GL/2 unit is one device pixel.
  return WriteGL2(p, "SC0,%d,0,%d;", p->dpi, p->dpi);
}

// Cursor to the cell origin (moved by `shift`), picture-frame anchor.
BOOL Anchor(PDEV* p, POINTL shift = {0, 0}) {
  POINTL o = pcl_offset(p);
  o.x += shift.x;
  o.y += shift.y;
  // The final origin is kept in the page set-up state as well as sent.
  p->setup.offsetX = o.x;
  p->setup.offsetY = o.y;
  // The cursor moves to the origin in PCL units, and then the picture-frame anchor is set there.
  return ToPcl(p) && Cmd(p, "\x1b*p", o.x, 'x', false) && Cmd(p, "\x1b*p", o.y, 'Y') && WriteString(p, "\x1b*c0T");
}

// The page's position on its sheet, 0 first.
DWORD PageOnSheet(PDEV const* p) { return p->sheetPages; }

}  // namespace

void InitPageSetup(PageSetupState* s) {
  *s = PageSetupState{};
  // -1 stands for "nothing sent yet", so the first FullHeader after this always writes media type,
  // orientation and transparency, and BackSideTurn sees no rotated front.
  s->source = s->weight = s->orientation = -1;
  s->patternTransparency = s->sourceTransparency = -1;
}

std::string GL2PjlHeader(PDEV const* p) {
  DEVMODEW const& dm = p->devmode.dm;
  QVPRIVATE const& q = p->devmode.priv;
  JobInfo const& j = p->job;
  bool const fold = FoldMedia(p), special = SpecialPaperModel(p);
  // Job types 1 and 2 carry a password line; every other type is a normal job.
  bool const normal = q.wJobType != 1 && q.wJobType != 2;
  int const paper = JobPaper(p), source = PageSource(p), weight = PageWeight(p);
  std::string out = kUEL;
  // Job type.
  if (fold) {
    // With fold media every job gets a password line, normal jobs included: type 2 gets one
    // keyword and all other types the other.
    out += q.wJobType == 2 ? "@PJL ZEVSECURE PASSWORD=" : "@PJL ZEVPROOF PASSWORD=";
    // The key flag 4 makes it ON; otherwise types 1 and 2 get ONCE and normal jobs OFF.
    out += PinText(q.dwJobPin) + " PERMANENT=" + ((q.dwJobKeyFlags & 4) ? "ON\n" : !normal ? "ONCE\n" : "OFF\n");
  } else if (!normal) {
    out += q.wJobType == 1 ? "@PJL ZEVPROOF PASSWORD=" : "@PJL ZEVSECURE PASSWORD=";
    out += PinText(q.dwJobPin) + " PERMANENT=" + ((q.dwJobKeyFlags & 4) ? "ON" : "ONCE") + "\n";
  } else if ((q.wOptions & 2) && (q.wDetailFlags & 0x40)) {
    // Reached only by normal, non-fold jobs, and only when both option bits are set.
    out += "@PJL ZEVSPOOL MODE=ALL\n";
  }
  // Job name, job information, accounting, ready message.
  out += "@PJL JOB NAME = \"" + (normal && !fold ? std::string("WindowsNT") : PjlText(j.jobName)) + "\"\n";
  struct Aux {
    JobString const& s;
    char const* key;
  } const aux[] = {{j.computerName, "ComputerName"}, {j.jobUserName, "UserName"}, {j.receptionTime, "ReceptionTime"},
                   {j.portName, "PortName"}, {j.documentName, "DocumentName"}};
  // Entries without text are left out rather than written empty.
  for (Aux const& a : aux)
    if (HasText(a.s)) out += std::string("@PJL ZEVAUXJOBINFO DATA=\"") + a.key + "=" + PjlText(a.s) + "\"\n";
  out += AccountingLine(p, false);
  out += "@PJL RDYMSG DISPLAY = \"\"\n";
  // Fold media.
  if (fold) {
    out += std::string("@PJL SET ZEVSUPERLONGPRINT=") +
           (q.wSLP_PrtModeEff == 0 ? "DISKONTHEFLY\n" : q.wSLP_PrtModeEff == 1 ? "RIP\n" : "OFF\n");
    out += std::string("@PJL SET ZEVSUPERLONGMODE=") +
           (q.wSLP_AdjModeEff == 1 ? "NOADJUST\n" : q.wSLP_AdjModeEff == 2 ? "ADJUSTABLE\n" : "NORMAL\n");
    // Adjust mode 1 takes the start position as it stands; every other mode subtracts a fixed
    // amount.
    out += "@PJL SET ZEVSUPERLONGPRINTSTARTPOSITION=" + Num(q.lSLP_StartEff - (q.wSLP_AdjModeEff == 1 ? 0 : 1193)) + "\n";
    out += "@PJL SET ZEVSUPERLONGCUTPOSITION=" + Num(q.lSLP_CutEff) + "\n";
    out += "@PJL SET ZEVPAGEENDWHITEMARGIN=" + Num(q.wSLP_MarginEff) + "\n";
    out += "@PJL SET ZEVSUPERLONGNUMCONNECTEDPAGE=" +
           Num(dm.dmPaperLength < 1270 ? 5 : dm.dmPaperLength < 2540 ? 2 : 1) + "\n";
    out += std::string("@PJL SET ZEVPAGECUT=") + (q.wSLP_PaperCutEff == 1 ? "ON\n" : "OFF\n");
  }
  // Comments.
  out += "@PJL COMMENT OS Version   : ";
  // Without a version record the label ends the line empty.
  if (j.hasOsVersion) {
    OsVersionRecord const& v = j.osVersion;
    // The service-pack text ends at its first zero, or at the array's end when none is there.
    std::string sp(v.szCSDVersion, std::find(v.szCSDVersion, v.szCSDVersion + sizeof v.szCSDVersion, '\0'));
    out += "Windows NT " + Num(long(v.dwMajorVersion)) + "." + Num(long(v.dwMinorVersion)) + " Build " +
           Num(long(v.dwBuildNumber)) + " " + PjlText(JobString{reinterpret_cast<BYTE*>(sp.data()), DWORD(sp.size())});
  }
  out += "\n";
  out += "@PJL COMMENT Product Name : ZEV PCL5c Printer Driver\n";
  out += "@PJL COMMENT Device Name  : " + ModelName(p) + "\n";
  out += "@PJL COMMENT Version      : 2.2.2\n";
  out += "@PJL COMMENT Build Date   : 2004/07/06 (Tue) 09:57:23\n";
  out += "@PJL COMMENT Job Name     : " + PjlText(j.accountJobName) + "\n";
  out += "@PJL COMMENT User Name    : " + PjlText(j.jobUserName) + "\n";
  // Paper-size check (the model data has no glossy-check flag).
  bool const noCheck = special && (paper == 272 || paper == 273 || paper == 274 || IsEnvelopeCode(paper));
  out += !noCheck && (q.wFeedFlags & kFeedSizeCheck) && weight != 11 ? "@PJL SET ZEVPAPERSIZECHECK=ENABLE\n"
                                                                     : "@PJL SET ZEVPAPERSIZECHECK=DISABLE\n";
  // Sizes some trays hold only by special setting.
  PaperCommand const& row = GetPaperCommand(paper);
  // Writes one line for each of trays 2, 3, 5, 6 and 7; trays 1 and 4 get none.
  auto trays = [&](char const* key, char const* value) {
    for (int tray : {2, 3, 5, 6, 7}) out += std::string("@PJL SET ") + key + Num(tray) + "=" + value + "\n";
  };
  switch (row.paper) {
    case 266: trays("ZEVA3NOBIINTRAY", "A3NOBI"); break;
    case 267: trays("ZEVA3NOBIINTRAY", "A3WIDE"); break;
    case 268: trays("ZEVLEGAL14INTRAY", "LEGAL135"); break;
    case 269: trays("ZEVA3NOBIINTRAY", "TABLOIDEXTRA"); break;
    case 5: trays("ZEVLEGAL14INTRAY", "LEGAL14"); break;
    case 43: case 82: out += "@PJL SET ZEVA5A6INTRAY2=POSTCARD\n"; break;
    case 11: case 70: out += "@PJL SET ZEVA5A6INTRAY2=A5A6\n"; break;
    default: break;
  }
  out += "@PJL SET MANUALFEED=OFF\n";
  // Paper dimensions.
  auto const [w, l] = Dimensions(p);
  // Paper 256, 263, 264 and codes above 275 are sent with explicit dimensions in the job's unit;
  // millimetres round up.
  if (paper == 256 || paper == 263 || paper == 264 || paper > 275) {
    if (j.inchUnits) {
      out += "@PJL SET ZEVUNITOFMEASURE=INCH\n@PJL SET ZEVXDIMENSIONINCH=" + Inches(w) +
             "\n@PJL SET ZEVYDIMENSIONINCH=" + Inches(l) + "\n";
    } else {
      out += "@PJL SET ZEVUNITOFMEASURE=MILLIMETER\n@PJL SET ZEVXDIMENSIONMILLIMETER=" + Num((w + 9) / 10) +
             "\n@PJL SET ZEVYDIMENSIONMILLIMETER=" + Num((l + 9) / 10) + "\n";
    }
  } else if (fold) {
    // The connected length comes back in whole millimetres, so ×10 returns it to 0.1 mm for
    // Inches; landscape swaps the two axes.
    long const width = dm.dmPaperWidth, connected = ConnectedLength(p) * 10;
    long const x = p->landscapeSwap ? connected : width, y = p->landscapeSwap ? width : connected;
    out += "@PJL SET ZEVUNITOFMEASURE=INCH\n@PJL SET ZEVXDIMENSIONINCH=" + Inches(x) +
           "\n@PJL SET ZEVYDIMENSIONINCH=" + Inches(y) + "\n";
  } else {
    // Standard sizes give millimetre dimensions without a unit-of-measure line.
    out += "@PJL SET ZEVXDIMENSIONMILLIMETER=" + Num((w + 9) / 10) + "\n@PJL SET ZEVYDIMENSIONMILLIMETER=" +
           Num((l + 9) / 10) + "\n";
  }
  // Tray sizes.
  bool const userMedia = UserMediaType(weight);
  if (special && ((paper >= 272 && paper <= 274) || ((IsEnvelopeCode(paper) || paper == 263) && userMedia)))
    out += "@PJL SET INTRAY1SIZE=CUSTOM\n";
  // Both tray-1 size lines can go out for one job.
  if (fold && (dm.dmFields & DM_DEFAULTSOURCE) && (source == 4 || source == 257))
    out += "@PJL SET INTRAY1SIZE=CONTINUOUSFORM\n";
  WORD const mask = TrayMask(p);
  // Index is the tray number and the value its bit in TrayMask; index 0 is never read, since the
  // loop starts at tray 1.
  int const bitOfTray[8] = {-1, 5, 0, 1, 6, 2, 3, 4};
  // Source 258 counts as tray 1 for media lines but never lists tray 1 by source.
  int const sourceTray = TrayOfSource(source) == 1 && source == 258 ? 0 : TrayOfSource(source);
  for (int tray = 1; tray <= 7; ++tray) {
    bool const listed = mask & (1u << bitOfTray[tray]);
    // Bit 0x8000 also lists the selected tray's size; tray 4 is never listed this way.
    bool const bySource = (mask & 0x8000) && tray != 4 && tray == sourceTray;
    if (listed || bySource) out += "@PJL SET INTRAY" + Num(tray) + "SIZE=" + row.pjlName;
  }
  // Weight and type of the selected tray.
  MediaSourceAndType const media = GetMediaSourceAndType(p, source, weight);
  int const tray = TrayOfSource(source);
  // Papers 272 to 274 on special models get no weight line, and a fixed tray-1 type unless the
  // weight is a user media type.
  bool const longPaper = special && paper >= 272 && paper <= 274;
  if (tray && media.pjlWeight && !longPaper) out += "@PJL SET ZEVMEDIAINTRAY" + Num(tray) + "=" + media.pjlWeight;
  if (longPaper && !userMedia) out += "@PJL SET ZEVMEDIATYPEINTRAY1=USERTYPE2\n";
  else if (tray && media.pjlType) out += "@PJL SET ZEVMEDIATYPEINTRAY" + Num(tray) + "=" + media.pjlType;
  // Tray sources, output bin, quantity and copies.
  out += "@PJL SET MEDIASRCINTRAY1=4\n@PJL SET MEDIASRCINTRAY3=5\n@PJL SET MEDIASRCINTRAY5=20\n"
         "@PJL SET MEDIASRCINTRAY6=21\n@PJL SET MEDIASRCINTRAY7=22\n";
  switch (q.wOutputBin) {
    case 0: out += "@PJL SET OUTBIN=UPPER\n"; break;
    case 1: out += "@PJL SET OUTBIN=LOWER\n"; break;
    case 17: out += "@PJL SET OUTBIN=OPTIONALOUTBIN1\n"; break;
    case 18: out += "@PJL SET OUTBIN=OPTIONALOUTBIN2\n"; break;
    default: break;
  }
  long const copies = long(p->copies);
  long qty = 1, count = copies;
  // E.g. 3 copies: job type 1 sends QTY=2 COPIES=1, collated sends QTY=3 COPIES=1, and otherwise
  // QTY=1 COPIES=3; type 1 with one copy still sends QTY=1.
  if (q.wJobType == 1) qty = copies > 1 ? copies - 1 : 1, count = 1;
  else if (q.wCollate == 1) qty = copies, count = 1;
  out += "@PJL SET QTY=" + Num(qty) + "\n@PJL SET COPIES=" + Num(count) + "\n";
  // Resolution, margin, colour process, toner save, tray switch, screen and black.
  if (char const* res = ResolutionText(p)) out += std::string("@PJL SET ZEVRESOLUTION=") + res;
  out += fold ? "@PJL SET LPARM:PCL ZEVPRINTMARGIN=INCH1D8\n" : "@PJL SET LPARM:PCL ZEVPRINTMARGIN=INCH1D6\n";
  if (q.wColorProcessMode == 1) out += "@PJL SET ZEVCOLORPROCESSMODE=TYPE1\n";
  if (q.wColorProcessMode == 2) out += "@PJL SET ZEVCOLORPROCESSMODE=TYPE2\n";
  int const cls = ClassValue(p);
  // Class values 0, 1 and 2 get the two-state toner-save line; every other class gets ECONOMODE
  // with a third, LIGHT, setting.
  if (cls != 0 && cls != 1 && cls != 2)
    out += std::string("@PJL SET ECONOMODE=") + (q.wTonerSave == 1 ? "ON\n" : q.wTonerSave == 2 ? "LIGHT\n" : "OFF\n");
  else
    out += std::string("@PJL SET ZEVTONERSAVEMODE=") + (q.wTonerSave == 1 ? "ON\n" : "OFF\n");
  out += q.wAutoTray ? "@PJL SET ZEVAUTOTRAYSWITCH=ON\n" : "@PJL SET ZEVAUTOTRAYSWITCH=OFF\n";
  out += std::string("@PJL SET LPARM:PCL ZEVCOLORSCREEN=") + (q.wScreenBlack ? "FINESCREEN\n" : "NORMAL\n");
  static char const* const kBlack[] = {"IMAGE1GRAPHIC1\n", "IMAGE1GRAPHIC2\n", "IMAGE2GRAPHIC1\n", "IMAGE2GRAPHIC2\n"};
  // The range check keeps the index inside the four-entry table; other values send no line.
  if (q.wBlackMode >= 0 && q.wBlackMode <= 3) out += std::string("@PJL SET ZEVBKGENERATEMODE=") + kBlack[q.wBlackMode];
  if (q.wBlackGeneration == 1) out += "@PJL SET LPARM:PCL ZEVTRUEBLACK=OFF\n";
  if (q.wBlackGeneration == 0) out += "@PJL SET LPARM:PCL ZEVTRUEBLACK=ON\n";
  // Colour-appearance tables.
  std::string table;
  // A table that passes its check goes out as raw bytes closed by the universal exit; `table` is
  // overwritten only on success, so each write uses its own data.
  if (AppearanceTable(j.colorAdjust[0], table))
    out += "@PJL ZEVWRITE LOCATE:COLORAPPEARANCENT DATA=H000000E4\n" + table + kUEL;
  if (AppearanceTable(j.colorAdjust[1], table))
    out += "@PJL ZEVWRITE LOCATE:COLORAPPEARANCENV DATA=H000000E4\n" + table + kUEL;
  // Render mode, finisher and the remaining settings.
  out += Colour(p) ? "@PJL SET RENDERMODE=COLOR\n" : "@PJL SET RENDERMODE=GRAYSCALE\n";
  out += std::string("@PJL SET ZEVSTAPLER=") + ((q.dwFinisherMode & 1) ? "ON\n" : "OFF\n");
  out += std::string("@PJL SET ZEVPUNCH=") + ((q.dwFinisherMode & 0x3330000) ? "ON\n" : "OFF\n");
  out += std::string("@PJL SET LPARM:PCL ZEVPENWIDTHADJUST=") + ((q.wDetailFlags & 0x08) ? "ON\n" : "OFF\n");
  out += std::string("@PJL SET ZEVDRUMCLEANINGMODE=") + ((q.wDetailFlags & 0x20) ? "ON\n" : "OFF\n");
  if (q.wCMYDensity == 17) out += "@PJL SET ZEVCMY100PERCENTDENSITY=ENABLE\n";
  if (q.wCMYDensity == 18) out += "@PJL SET ZEVCMY100PERCENTDENSITY=DISABLE\n";
  // The compression comment needs support and a nonzero level.
  if (q.wCompressionSupport == 1 && q.wCompressionLevel != 0)
    out += "@PJL COMMENT COMPRESSION:FLATE LEVEL:" + Num(q.wCompressionLevel) + "\n";
  out += "@PJL ENTER LANGUAGE=PCL\n";
  return out;
}

BOOL bGL2DocHeader(PDEV* p) {
  QVPRIVATE const& q = p->devmode.priv;
  // PCL and HP-GL/2 job set-up.
  if (!EnterPcl(p, GL2PjlHeader(p))) return FALSE;
  DWORD const fm = q.dwFinisherMode;
  // Stapling or the first punch group selects "2", the second punch group "1", and otherwise
  // output bin 18 selects "2"; any other job sends no finishing command.
  char const* finishing = ((fm & 1) || (fm & 0x1110000)) ? "\x1b/l2O" : (fm & 0x2220000) ? "\x1b/l1O"
                          : q.wOutputBin == 18                 ? "\x1b/l2O"
                                                               : nullptr;
  if (finishing && !WriteString(p, finishing)) return FALSE;
  // Palettes are built after the language switch, since pcl_palInit writes PCL.
  if (!WriteString(p, "\x1b*v1S") || !pcl_palInit(p)) return FALSE;
  return ResolutionUnits(p) && CopiesAndDuplex(p);
}

BOOL bGL2DocHeader2(PDEV* p) {
  std::string out = kUEL;
  // The job header's resolution line: none at a resolution it has no name for.
  if (char const* const resolution = ResolutionText(p)) out += std::string("@PJL SET ZEVRESOLUTION=") + resolution;
  out += "@PJL ENTER LANGUAGE=PCL\n";
  if (!EnterPcl(p, out) || !WriteString(p, "\x1b*v1S") || !pcl_palInit(p)) return FALSE;
  long const source = PclSource(p);
  if (!Cmd(p, "\x1b&l", source, 'H')) return FALSE;
  // The source sent here is recorded so that FullHeader does not repeat it for the next sheet.
  p->setup.source = source;
  return ResolutionUnits(p) && CopiesAndDuplex(p);
}

namespace {

// How a duplex back side reaches its orientation without an orientation command.
struct BackTurn {
  bool keepOrientation = false;  // no orientation command: the front's stays in force
  long degrees = 0;              // print direction and HP-GL/2 rotation
  POINTL shift = {0, 0};         // origin move of a turned page
};

// A back side whose front was printed rotated (`front`, the orientation in force, not 0) gets
// no orientation command; the print direction turns the front's orientation into the page's
// own (`orient`): the front's rotation taken back plus the page's orientation, so that the
// page is turned once, never twice. A turned page's origin moves right by 50/300 inch (55/300
// for a landscape page at 90 degrees) and down by 5/300 inch, to where the printer puts the
// printable area of a turned page.
BackTurn BackSideTurn(PDEV const* p, long front, long orient) {
  BackTurn turn;
  if (front <= 0) return turn;
  turn.keepOrientation = true;
  // E.g. a front at orientation 1 and a page at 0: (3 × 90 + 0) % 360 = 270, shifted right 100 and
  // down 10 pixels at 600 dpi; a page at 1 gives 0 and no shift.
  turn.degrees = ((4 - front) * 90 + orient * 90) % 360;
  if (turn.degrees != 0) {
    // Shift values scale from 300 dpi to the device resolution.
    long const right = p->landscapeSwap && turn.degrees == 90 ? 55 : 50;
    turn.shift = {LONG(p->dpi * right / 300), LONG(p->dpi * 5 / 300)};
  }
  return turn;
}

// The full page set-up of the first page of a sheet; `general`: the n-up/booklet/poster form.
BOOL FullHeader(PDEV* p, bool general) {
  DEVMODEW const& dm = p->devmode.dm;
  QVPRIVATE const& q = p->devmode.priv;
  PageSetupState& st = p->setup;
  bool const special = SpecialPaperModel(p), back = BackSide(p), fold = FoldMedia(p);
  int const paper = JobPaper(p), weight = PageWeight(p), source = PageSource(p);
  // Every FullHeader step starts from PCL mode.
  if (!ToPcl(p)) return FALSE;
  // Source and tray. A duplex back side is printed on the sheet the front was: no source,
  // tray or size command may eject it.
  long const pclSource = PclSource(p);
  if (!back) {
    // The source command goes out only when it differs from the last one sent.
    if (pclSource != st.source && !Cmd(p, "\x1b&l", pclSource, 'H')) return FALSE;
    st.source = pclSource;
    // No tray command with stapling, punching, output bin 18, no default source in the devmode, or
    // a class value other than 1.
    bool const noTray = (q.dwFinisherMode & 1) || (q.dwFinisherMode & 0x3330000) || q.wOutputBin == 18 ||
                        !(dm.dmFields & DM_DEFAULTSOURCE) || ClassValue(p) != 1;
    if (!noTray) {
      // Later pages of a cover-printing job in finishing modes 1 and 2 get value 0, as do sources
      // other than 4 and 257.
      bool const laterPage = p->pageCount > 1 && (q.dwFinishingMode == 1 || q.dwFinishingMode == 2) && q.wCoverPrint;
      long value = 0;
      if (!laterPage && (source == 4 || source == 257)) {
        bool const longEdge = special ? (q.wTrayFlags & kTrayMultiPurpose) : (q.wFeedFlags & kFeedLongEdge);
        value = longEdge ? 2 : 1;
      }
      if (!Cmd(p, "\x1b/l", value, 'O')) return FALSE;
    }
    // Set on every front side so the size command below follows; back sides never set or clear it.
    st.sizePending = TRUE;
  }
  // Opaque pattern and source.
  if (st.patternTransparency != 1 && !WriteString(p, "\x1b*v1O")) return FALSE;
  if (st.sourceTransparency != 1 && !WriteString(p, "\x1b*v1N")) return FALSE;
  // The cache is set to 1, so later headers skip both commands until it changes.
  st.patternTransparency = st.sourceTransparency = 1;
  // Media type.
  if (special && ((paper >= 272 && paper <= 274) || UserMediaType(weight))) {
    // Special media is written on every sheet, regardless of the cached weight.
    if (!WriteString(p, "\x1b&n1Wd")) return FALSE;
  } else if (weight != st.weight) {
    std::string const name = GetMediaSourceAndType(p, source, weight).mediaName;
    // The length counts the name plus the leading 'd' byte, e.g. "Plain" gives "\x1b&n6WdPlain".
    if (!Raw(p, "\x1b&n" + Num(long(name.size() + 1)) + "Wd" + name)) return FALSE;
  }
  st.weight = weight;
  // Orientation, page size, lines per inch, top margin, text length. A duplex back side
  // keeps the orientation its front was printed with when that one was rotated: the page is
  // turned by the print direction instead (below).
  long const orient = RemapSpecialOrient(p, GetPageOrient(p), true);
  // Front sides and the n-up/booklet/poster form never take the back-side turn, so they always
  // send orientation.
  BackTurn const turn = general || !back ? BackTurn{} : BackSideTurn(p, st.orientation, orient);
  if (!turn.keepOrientation) {
    st.orientation = orient;
    if (!Cmd(p, "\x1b&l", orient, 'o', false)) return FALSE;
  }
  PaperCommand const& row = GetPaperCommand(paper);
  if (st.sizePending && !back) {
    // On special models, envelopes with a user media type use size 101 instead of the table's PCL
    // size.
    long const size = special && IsEnvelopeCode(paper) && UserMediaType(weight) ? 101 : row.pclSize;
    if (!Cmd(p, "\x1b&l", size, 'a', false)) return FALSE;
    st.sizePending = FALSE;
  }
  // Six lines per inch; the top margin is 0 only for the general form on fold media.
  if (!Cmd(p, "\x1b&l", 6, 'd', false) || !Cmd(p, "\x1b&l", general && fold ? 0 : 1, 'e', false) ||
      !Cmd(p, "\x1b&l", row.textLength, 'F'))
    return FALSE;
  // Top-offset registration of special papers.
  if (special && (orient == 1 || orient == 2)) {
    long offset = 0;
    bool have = false;
    if (IsEnvelopeCode(paper) && UserMediaType(weight)) {
      // Page height is rescaled to 300 dpi; below 1500 (5 inches) the offset is the shortfall in
      // decipoints, e.g. height 600 gives -(108000 - 43200) / 30 = -2160.
      long const height = LONG(LONGLONG(p->pageHeight) * 300 / p->dpi);
      if (height < 1500) offset = -((108000 - height * 72) / 30), have = true;
    } else if (paper == 263 && q.wUserPaperWidth <= q.wUserPaperLength && (q.wTrayFlags & kTrayMultiPurpose)) {
      long const height = p->printHeight;
      // The same shortfall in decipoints at device dpi: at 600 dpi a height of 2400 gives -((3000
      // - 2400) × 72 / 60) = -720.
      if (height < p->dpi * 5) offset = -((5L * p->dpi - height) * 72 / (p->dpi / 10)), have = true;
    } else if (paper == 274) {
      offset = -226, have = true;
    }
    if (have && !Cmd(p, "\x1b&l", offset, 'Z')) return FALSE;
  }
  // Picture frame, cell origin, print direction. A poster sheet holds one tile of the enlarged
  // page: its frame is the tile's printable area (tiles overlap by the overlap width).
  LONG frameWidth = p->printWidth, frameHeight = p->printHeight;
  if (q.dwFinishingMode == 2) {
    LONG across = std::max<LONG>(p->posterColumns, 1), down = std::max<LONG>(p->posterRows, 1);
    if (p->landscapeSwap) std::swap(across, down);
    // Each tile shares an overlap with its neighbour, e.g. width 4000 in 2 columns with 100
    // overlap gives (4000 + 100) / 2 = 2050.
    frameWidth = (frameWidth + (across - 1) * p->overlapPixels) / across;
    frameHeight = (frameHeight + (down - 1) * p->overlapPixels) / down;
  }
  // The HP-GL/2 rotation goes with the print direction.
  if (!PictureFrame(p, frameWidth, frameHeight) || !Anchor(p, turn.shift) ||
      !Cmd(p, "\x1b&a", turn.degrees, 'P') || !WriteGL2(p, "RO%d;", int(turn.degrees)))
    return FALSE;
  // Duplex side.
  if (IsDuplex(p)) {
    // The first page takes side 2 or 1 from a reserved bit, later pages 0; a back overlay always
    // forces 1.
    long side = p->pageCount <= 1 ? ((q.wReserved298 & 1) ? 2 : 1) : 0;
    if (q.wBkOverlay) side = 1;
    if (!ToPcl(p) || !Cmd(p, "\x1b&a", side, 'G')) return FALSE;
  }
  // HP-GL/2 scaling.
  if (!ChangeGL_PCLMode(p, TRUE) || !WriteString(p, "IP0,0,1016,1016;") || !ScaleCommand(p)) return FALSE;
  // The anchor corner is set to the print height modulo the dither cell height, e.g. 6600 and 16
  // give AC0,8.
  if ((q.wDetailFlags & kDetailGrayBlack) && p->ditherCellHeight > 0 &&
      !WriteGL2(p, "AC0,%d;", int(p->printHeight % p->ditherCellHeight)))
    return FALSE;
  // Form macros are called after the page is set up, in PCL mode.
  return ToPcl(p) && ProcMacro(p);
}

}  // namespace

BOOL bGL2OutputHeader(PDEV* p) { return FullHeader(p, false); }
BOOL bGL2OutputMultiHeader(PDEV* p) { return FullHeader(p, true); }

BOOL bGL2OutputSimpleHeader(PDEV* p) {
  QVPRIVATE const& q = p->devmode.priv;
  LONG w = p->printWidth, h = p->printHeight;
  // For n-up the frame is one cell of the page; in a non-square grid the cell's width and height
  // are exchanged.
  if (q.dwNupColumns * q.dwNupRows > 1) {
    w = p->pageWidth / LONG(std::max<DWORD>(q.dwNupColumns, 1));
    h = p->pageHeight / LONG(std::max<DWORD>(q.dwNupRows, 1));
    if (q.dwNupColumns != q.dwNupRows) std::swap(w, h);
  }
  return ToPcl(p) && PictureFrame(p, w, h) && Anchor(p) && ChangeGL_PCLMode(p, TRUE) &&
         WriteString(p, "IP0,0,1016,1016;") && ScaleCommand(p);
}

BOOL bGL2PageEnd(PDEV* p) {
  QVPRIVATE const& q = p->devmode.priv;
  // The form feed ends the page before any separator or overlay.
  if (!ToPcl(p) || !WriteString(p, "\x0c")) return FALSE;
  // A blank separator sheet after each transparency.
  std::string const name = GetMediaSourceAndType(p, PageSource(p), PageWeight(p)).mediaName;
  // Transparencies are recognised by a media name starting with "Tran".
  if (q.wPaperOption1 && name.rfind("Tran", 0) == 0) {
    long const interleaf = GetMediaSourceAndType(p, q.wPaperOption2, 1).pclSource;
    if (!Cmd(p, "\x1b&l", interleaf, 'H') || !WriteString(p, "\x1b&n6WdPlain") || !WriteString(p, " \x0c"))
      return FALSE;
    // The cache records the separator's source and plain weight, so the next FullHeader sends the
    // page's own again.
    p->setup.source = interleaf;
    p->setup.weight = 1;
  }
  // The back-side overlay: one more page holding only the forms.
  if (q.wBkOverlay) {
    // pageCount is incremented so ProcMacro chooses forms for the overlay page's own number.
    ++p->pageCount;
    if (!WriteString(p, "\x1b&a2G") || !ProcMacro(p) || !ToPcl(p) || !WriteString(p, "\x0c")) return FALSE;
  }
  return TRUE;
}

BOOL bGL2DocEnd(PDEV* p) {
  // The clip is reset in HP-GL/2 before returning to PCL for the job-end bytes.
  return ChangeGL_PCLMode(p, TRUE) && pcl_clipReset(p) && ToPcl(p) &&
         Raw(p, JobEndBytes("@PJL RDYMSG DISPLAY = \"\"\n@PJL EOJ NAME = \"End \"\n"));
}

// ---- Shared pieces ----------------------------------------------------------------------------

BOOL gl2_defaultLineType(PDEV* p) {
  // The cached line type is kept equal to what LT; selects.
  p->cgs.lineType = 0;
  return WriteString(p, "LT;");
}

BOOL pcl_clipReset(PDEV* p) {
  // No IW is sent when no clip is set.
  if (!p->cgs.clipSet) return TRUE;
  p->cgs.clipSet = FALSE;
  return WriteGL2(p, "IW;");
}

BOOL pcl_palInit(PDEV* p) {
  QVPRIVATE const& q = p->devmode.priv;
  bool const grey = !Colour(p);
  bool const plainSpace = q.wColorModeCode == 0 && q.wColorAdjust == 2;
  // Monochrome adjustments are offset by 128 and kept to one byte (130 gives 2, 100 gives 228);
  // colour ones are taken as they stand.
  BYTE const lightness = BYTE(grey ? q.wMonoAdjust1 - 128 : q.wColorAdjust1);
  BYTE const saturation = BYTE(grey ? q.wMonoAdjust2 - 128 : q.wColorAdjust2);
  struct Palette {
    BYTE config[6];
    int treatment;  // -1: none
    int algorithm;
  } const palettes[7] = {
      {{0, 1, 1, 1, 1, 1}, -1, 5}, {{2, 3, 8, 8, 8, 8}, 6, 3}, {{2, 1, 1, 8, 8, 8}, 6, 3}, {{2, 1, 4, 8, 8, 8}, 6, 3},
      {{2, 1, 8, 8, 8, 8}, 6, 3},  {{2, 1, 1, 8, 8, 8}, 5, 3}, {{2, 1, 1, 8, 8, 8}, 5, 3},
  };
  if (!ToPcl(p)) return FALSE;
  for (int id = 0; id < 7; ++id) {
    Palette pal = palettes[id];
    // When plainSpace holds, palettes 1 to 6 use configuration byte 0 and no treatment command.
    if (id > 0 && plainSpace) pal.config[0] = 0, pal.treatment = -1;
    // Palette 6 is built after the HP-GL/2 pen width has been set.
    if (id == 6 && !(ChangeGL_PCLMode(p, TRUE) && WriteString(p, "PW0.05") && ToPcl(p))) return FALSE;
    std::string out = "\x1b&p" + Num(id) + "I\x1b&p6C\x1b&p" + Num(id) + "S\x1b*v255a255b255c0I\x1b*v0a0b0c1I";
    out += "\x1b*v6W";
    out.append(reinterpret_cast<char const*>(pal.config), 6);
    // Explicit lengths keep these escape strings exact; the lightness prefix contains a zero byte
    // and would stop before it if built from a plain string.
    if (q.wImageOptionA) out.append("\x1b*o3W\x06\x03\x02", 8);
    if (pal.treatment >= 0) out += std::string("\x1b*o3W\x06\x04", 7) + char(pal.treatment);
    out += "\x1b*t" + Num(pal.algorithm) + "J";
    out += std::string("\x1b*o3W\x06\x00", 7) + char(lightness);
    out += std::string("\x1b*o3W\x06\x01", 7) + char(saturation);
    if (id > 0) out += "\x1b*v255a255b255c0I\x1b*v0a0b0c1I\x1b*v1S";
    if (!Raw(p, out)) return FALSE;
  }
  // Palette 6 is the one selected last in the loop, and the cache records it.
  p->cgs.palette = 6;
  return TRUE;
}

POINTL NupCell(DWORD code, DWORD k, DWORD f, DWORD e, bool across, bool landscape) {
  // Zero columns or rows count as one, so the divisions stay defined.
  f = std::max<DWORD>(f, 1), e = std::max<DWORD>(e, 1);
  if (across && (code == 1 || code == 2 || code == 4 || code == 8)) {
    // Landscape pages counted across swap codes 1↔8 and 2↔4 and fall through to the general table,
    // where code 1 takes the default order.
    if (landscape) code = code == 1 ? 8 : code == 2 ? 4 : code == 4 ? 2 : 1;
    else {
      switch (code) {
        case 1: return {LONG(k / e), LONG(e - 1 - k % e)};
        case 2: return {LONG(k % f), LONG(e - 1 - k / f)};
        case 4: return {LONG(f - 1 - k / e), LONG(e - 1 - k % e)};
        default: return {LONG(f - 1 - k % f), LONG(e - 1 - k / f)};
      }
    }
  }
  // Returns the (column, row) of the k-th page in f columns and e rows; e.g. the default order
  // with f = 2 puts k = 3 at (1, 1).
  switch (code) {
    case 2: return {LONG(k / e), LONG(k % e)};
    case 4: return {LONG(f - 1 - k % f), LONG(k / f)};
    case 8: return {LONG(f - 1 - k / e), LONG(k % e)};
    case 16: return {LONG(k % f), LONG(e - 1 - k / f)};
    case 32: return {LONG(k / e), LONG(e - 1 - k % e)};
    case 48: return {LONG(f - 1 - k % f), LONG(e - 1 - k / f)};
    case 64: return {LONG(f - 1 - k / e), LONG(e - 1 - k % e)};
    default: return {LONG(k % f), LONG(k / f)};
  }
}

NupGrid SheetGrid(PDEV const* p) {
  QVPRIVATE const& q = p->devmode.priv;
  DWORD c = std::max<DWORD>(q.dwNupColumns, 1), r = std::max<DWORD>(q.dwNupRows, 1);
  // A non-square grid is swapped and marked rotated, e.g. 2 columns × 1 row becomes 1 × 2.
  bool const rotated = c != r;
  if (rotated) std::swap(c, r);
  return {c, r, rotated};
}

POINTL SheetCell(PDEV const* p, NupGrid const& g, DWORD k) {
  DWORD const order = p->devmode.priv.dwNupOrder;
  // Rotated grids take their order code from bits 16 to 19, others from bits 0 to 3.
  DWORD const code = g.rotated ? (order >> 16) & 0xF : order & 0xF;
  bool const landscapePages = p->devmode.dm.dmOrientation == DMORIENT_LANDSCAPE;
  return NupCell(code, k, g.columns, g.rows, landscapePages != g.rotated, landscapePages);
}

POINTL pcl_offset(PDEV const* p) {
  QVPRIVATE const& q = p->devmode.priv;
  // Page number 0 counts as page 1.
  DWORD const page = p->pageCount ? p->pageCount : 1;
  NupGrid const g = SheetGrid(p);
  if (g.columns * g.rows > 1) {
    // The gutter belongs to the sheet side: all cells of a side share the side's shift.
    POINTL const gutter = GetBandWidth(p, (page - 1) / (g.columns * g.rows) + 1);
    POINTL const cell = SheetCell(p, g, PageOnSheet(p));
    LONG const cw = p->pageWidth / LONG(g.columns), ch = p->pageHeight / LONG(g.rows);
    return {cell.x * cw + gutter.x, cell.y * ch + gutter.y};
  }
  POINTL const gutter = GetBandWidth(p, page);
  if (FoldMedia(p)) {
    // Each page further along the connected set moves down one page height plus the margin,
    // converted from 1/600 inch to device pixels.
    LONG const step = LONG(LONGLONG(q.wSLP_MarginEff) * p->dpi / 600) + p->pageHeight;
    return {gutter.x, gutter.y + LONG(PageOnSheet(p)) * step};
  }
  return gutter;
}

BOOL ProcMacro(PDEV* p) {
  JobInfo const& j = p->job;
  // sent counts the pages before the current one.
  DWORD const sent = p->pageCount ? p->pageCount - 1 : 0;  // pages already sent
  bool called = false;
  for (int i = 0; i < j.formCount && i < kMaxFormRecords; ++i) {
    FormRecord const& form = j.forms[i];
    bool applies = false;
    // Rule 1 picks the first page only, rule 2 pages 1, 3, 5, rule 3 pages 2, 4, 6, and rule 4
    // listed pages by their 1-based number; unknown rules never apply.
    switch (form.sPageRule) {
      case 0: applies = true; break;
      case 1: applies = sent == 0; break;
      case 2: applies = sent % 2 == 0; break;
      case 3: applies = sent % 2 == 1; break;
      case 4: applies = FormPageListed(form, int(sent + 1)); break;
      default: break;
    }
    if (!applies) continue;
    // A form's ids end at the first -1 or after kFormIdCount.
    for (int m = 0; m < kFormIdCount && form.sFormId[m] != -1; ++m) {
      // Each id is selected as the macro and called at once.
      if (!ToPcl(p) || !Raw(p, "\x1b&f" + Num(form.sFormId[m]) + "y3X")) return FALSE;
      called = true;
    }
  }
  if (!called) return TRUE;
  // The macros may have changed anything: forget the cached state and the soft fonts.
  InitCGS(&p->cgs);
  // This runs only after at least one macro was called, and it deletes the soft fonts.
  if (!WriteString(p, "\x1b*c0F")) return FALSE;
  // Colour jobs rebuild their palettes, because the macros may have replaced them.
  return !Colour(p) || pcl_palInit(p);
}

}  // namespace keld::render
