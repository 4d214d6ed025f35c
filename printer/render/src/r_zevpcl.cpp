// The raster job header is built whole and then written in one piece. It used to be built in
// the raster command buffer; a long job name (the escapes accept up to 64 KB) would not fit
// there, so it is built on its own and goes straight to the spool buffer, byte for byte the
// same.
#include "r_zevpcl.h"

#include "output.h"
#include "pcluty.h"

#include <string>

namespace keld::render {

namespace {

// A null text adds nothing, so a null table entry cannot break the header.
void Add(std::string& out, char const* text) { out += text ? text : ""; }

// "ESC prefix number letter", one complete sequence.
void AddEscape(std::string& out, char const* prefix, long value, char letter) {
  out += '\x1b';
  out += prefix;
  out += std::to_string(value);
  out += letter;
}

// Raster headers take the plain PCL orientation digit, remapped on special-paper models (gl2
// false).
int RasterOrientation(PDEV const* p) { return RemapSpecialOrient(p, GetPageOrient(p), false); }

// Long envelopes 272-274 on special-paper models always go to source 4. Otherwise the Windows
// default source maps to a PCL source number, for example 258 to 6. Source 1 is used when the
// devmode carries no source or an unlisted one.
int RasterSource(PDEV const* p) {
  int const paper = JobPaper(p);
  if (SpecialPaperModel(p) && paper >= 272 && paper <= 274) return 4;
  if (!(p->devmode.dm.dmFields & DM_DEFAULTSOURCE)) return 1;
  switch (p->devmode.dm.dmDefaultSource) {
    case 4: return 2;
    case 7: return 7;
    case 257: return 4;
    case 258: return 6;
    case 259: return 5;
    case 260: return 9;
    default: return 1;
  }
}

// The weight index becomes a PJL media weight name with its line feed; index 2 and any unlisted
// index give MEDIUMLIGHT.
char const* TrayWeight(int weight) {
  switch (weight) {
    case 1: return "LIGHT\n";
    case 3: return "MEDIUM\n";
    case 4: return "MEDIUMHEAVY\n";
    case 5: return "HEAVY\n";
    default: return "MEDIUMLIGHT\n";
  }
}

// Without a print quality in the devmode, the unit is 600 whatever the model dpi.
int DeviceUnit(PDEV const* p) { return (p->devmode.dm.dmFields & DM_PRINTQUALITY) ? p->dpi : 600; }

}  // namespace

// "%4d" pads to at least four characters with leading spaces, so 42 becomes "  42"; longer numbers
// keep all their digits.
std::string PinText(DWORD pin) {
  char text[16];
  SPRINTF(text, sizeof text, "%4d", int(pin));
  return text;
}

// Non-raster jobs with the account switch set always write all three fields, with account 0 when
// none was given. Otherwise only the fields given appear. An account job name alone, with no
// account, user id or job user name, gives an empty string and no line.
std::string AccountingLine(PDEV const* p, bool raster) {
  JobInfo const& j = p->job;
  bool const a = HasText(j.accountId), u = HasText(j.userId), jn = HasText(j.jobUserName), n = HasText(j.accountJobName);
  std::string const A = PjlText(j.accountId), U = PjlText(j.userId), J = PjlText(j.jobUserName),
                    N = PjlText(j.accountJobName);
  std::string const head = "@PJL ZEVJOBACCOUNTJOB ";
  if (!raster && j.accountSwitch)
    return head + "JOBACCOUNTID=" + (a ? A : "0") + " USERID=\"" + U + "\"" + " JOBNAME=\"" + N + "\"\n";
  // The user id wins over the job user name; for example, with both given, USERID carries the user
  // id.
  std::string const user = u ? U : J;
  if (a) {
    std::string line = head + "JOBACCOUNTID=" + A;
    if (n && (u || jn)) return line + " USERID=\"" + user + "\"" + " JOBNAME=\"" + N + "\"\n";
    if (n) return line + " JOBNAME=\"" + N + "\"\n";
    if (u) return line + " USERID=\"" + U + "\"\n";
    if (jn) return line + " USERID=\"" + J + "\"" + " JOBNAME=\"\"\n";
    return line + "\n";
  }
  if (n && (u || jn)) return head + "USERID=\"" + user + "\"" + " JOBNAME=\"" + N + "\"\n";
  if (u) return head + "USERID=\"" + U + "\"\n";
  if (jn) return head + "USERID=\"" + J + "\"" + (raster ? "\n" : " JOBNAME=\"\"\n");
  return {};
}

std::string RasDocHeaderBytes(PDEV const* p) {
  DEVMODEW const& dm = p->devmode.dm;
  QVPRIVATE const& q = p->devmode.priv;
  std::string out = kUEL;
  // PJL_Begin.
  if (q.wJobType == 1 || q.wJobType == 2) {
    Add(out, q.wJobType == 1 ? "@PJL ZEVPROOF PASSWORD=" : "@PJL ZEVSECURE PASSWORD=");
    out += PinText(q.dwJobPin) + "\n";
  }
  out += "@PJL JOB NAME = \"" + PjlText(p->job.jobName) + "\"\n";
  out += AccountingLine(p, true);
  Add(out, "@PJL SET ZEVPAPERSIZECHECK=ENABLE\n");
  Add(out, PageSource(p) == 4 ? "@PJL SET MANUALFEED=ON\n" : "@PJL SET MANUALFEED=OFF\n");
  // Density 1-5 from the screen setting 0-4; 3 for anything else.
  int const screen = q.wColorScreen;
  // Screen 2 gives density 3, and screen 7 falls back to 3.
  out += "@PJL SET DENSITY=" + std::to_string(screen >= 0 && screen <= 4 ? screen + 1 : 3) + "\n";
  int const weight = PageWeight(p);
  // Weight 6 marks trays 1-4 as TRANSPARENCY; any other weight sets trays 1-5 to its weight name.
  int const trays = weight == 6 ? 4 : 5;
  for (int tray = 1; tray <= trays; ++tray) {
    out += "@PJL SET ZEVMEDIAINTRAY" + std::to_string(tray) + "=";
    Add(out, weight == 6 ? "TRANSPARENCY\n" : TrayWeight(weight));
  }
  Add(out, q.wAutoTray ? "@PJL SET ZEVAUTOTRAYSWITCH=ON\n" : "@PJL SET ZEVAUTOTRAYSWITCH=OFF\n");
  Add(out, "@PJL SET RESOLUTION=");
  if (!(dm.dmFields & DM_PRINTQUALITY)) Add(out, "600\n");
  else if (p->dpi == 300) Add(out, "300\n");
  else if (p->dpi == 600) Add(out, "600\n");
  else Add(out, (p->resOptions & 1) ? "V1200\n" : "1200\n");
  out += "@PJL SET COPIES=" + std::to_string(p->copies) + "\n";
  Add(out, q.wBlackGeneration == 1 ? "@PJL SET LPARM:PCL ZEVTRUEBLACK=OFF\n" : "@PJL SET LPARM:PCL ZEVTRUEBLACK=ON\n");
  Add(out, "@PJL ENTER LANGUAGE=PCL\n");
  // PCL job set-up.
  Add(out, "\x1b" "E");
  Add(out, "\x1b*r0F");
  // The mask keeps the copy count within 0-4095; without DM_COPIES, one copy.
  AddEscape(out, "&l", (dm.dmFields & DM_COPIES) ? (dm.dmCopies & 0xFFF) : 1, 'X');
  int const orient = RasterOrientation(p);
  AddEscape(out, "&l", orient, 'O');
  AddEscape(out, "&l", RasterSource(p), 'H');
  PaperCommand const& paper = GetPaperCommand(JobPaper(p));
  AddEscape(out, "&l", paper.pclSize, 'a');
  // This continues the "&l" sequence opened by the lowercase 'a': 4 lines per inch, top margin 1
  // line, then the text length closed by the uppercase 'F'.
  out += "4d1e" + std::to_string(paper.textLength) + "F";
  // The top offset registration goes out only for paper 274 printed in orientation 1 or 2.
  if (SpecialPaperModel(p) && JobPaper(p) == 274 && (orient == 1 || orient == 2)) Add(out, "\x1b&l-226Z");
  // dmDuplex 2 gives long-edge binding (1), 3 gives short-edge (2), and anything else gives
  // simplex (0).
  AddEscape(out, "&l", dm.dmDuplex == 2 ? 1 : dm.dmDuplex == 3 ? 2 : 0, 'S');
  // Colour set-up: three planes of a simple CMY palette, white 0 and black 1.
  Add(out, "\x1b*r-3U");
  // The length is given because the bytes hold a zero, where Add would stop.
  out.append("\x1b*o3W\x06\x04\x00", 8);
  Add(out, "\x1b*t3J");
  Add(out, "\x1b*v255a255b255c0I");
  Add(out, "\x1b*v0a0b0c1I");
  Add(out, "\x1b*v1S");
  return out;
}

// Queued raster commands are flushed first so that they come before the header. The flag is set
// only after a successful write, so after a failure the next band tries the header again.
BOOL bRasDocHeader(PDEV* p) {
  if (p->flags & kFlagHeaderWritten) return TRUE;
  if (!FlushCommandBuffer(p)) return FALSE;
  std::string const bytes = RasDocHeaderBytes(p);
  if (!WriteBuffer(p, bytes.data(), DWORD(bytes.size()))) return FALSE;
  p->flags |= kFlagHeaderWritten;
  return TRUE;
}

// Sets the unit of measure and raster resolution, plus the duplex side on duplex jobs. The first
// sheet of the job selects side 2 (back) when bit 0 of wReserved298 is set, else side 1. Later
// sheets select 0, the next side.
BOOL bRasOutputHeader(PDEV* p) {
  int const unit = DeviceUnit(p);
  if (!GenelatePCLCommand(p, "\x1b&u", unit, 'D', TRUE) || !GenelatePCLCommand(p, "\x1b*t", unit, 'R', TRUE))
    return FALSE;
  if (!IsDuplex(p)) return TRUE;
  // An n-up sheet holds several pages: the side counts sheets, not pages.
  LONG const side = p->sheetsSent == 0 ? ((p->devmode.priv.wReserved298 & 1) ? 2 : 1) : 0;
  return GenelatePCLCommand(p, "\x1b&a", side, 'G', TRUE);
}

// Gutter shift for the next sheet (sheetsSent + 1). wUserPaperWidth is turned into pixels at
// dpi/254. For example, 1480 at 600 dpi gives 3496, so on a 4960-pixel form x moves by 732. The
// 64-bit product keeps this step from overflowing.
BOOL RasSetAreaSize(PDEV* p, POINTL origin, LONG width, LONG height) {
  POINTL const shift = GetBandWidth(p, p->sheetsSent + 1);
  LONG x = shift.x + origin.x;
  int const paper = JobPaper(p);
  if (paper == 256 || paper == 263 || paper == 264) {
    // A user size narrower than its form is centred on it.
    LONG const formWidth = p->landscapeSwap ? p->pageHeight : p->pageWidth;
    LONG const userWidth = LONG(LONGLONG(p->devmode.priv.wUserPaperWidth) * p->dpi / 254);
    if (formWidth > userWidth && userWidth > 0) x += (formWidth - userWidth) / 2;
  }
  return GenelatePCLCommand(p, "\x1b*p", x, 'x', FALSE) &&
         GenelatePCLCommand(p, "\x1b*p", shift.y + origin.y, 'Y', TRUE) &&
         GenelatePCLCommand(p, "\x1b*r", height, 't', FALSE) && GenelatePCLCommand(p, "\x1b*r", width, 's', FALSE) &&
         GenelatePCLCommand(p, "\x1b*r", 1, 'A', TRUE);
}

BOOL RasSetEnd(PDEV* p) { return GenelatePCLCommand(p, "\x1b*r", 0, 'C', TRUE); }

// The page-open flag is cleared and the sheet count raised before any command goes out, even if a
// write then fails, so the next band writes a fresh page header with the new side and gutter. The
// form feed ejects the sheet.
BOOL bRasPageEnd(PDEV* p) {
  p->flags &= ~kFlagPageOpen;
  ++p->sheetsSent;
  return GenelatePCLCommand(p, "\x1b*r", 0, 'C', TRUE) && GenelatePCLCommand(p, "\x1b*v", 0, 'O', TRUE) &&
         FlushCommandBuffer(p) && WriteBuffer(p, "\x0c", 1);
}

// Commands still queued go out before the reset and UEL of the job end.
BOOL bRasDocEnd(PDEV* p) {
  if (!FlushCommandBuffer(p)) return FALSE;
  std::string const out = JobEndBytes("@PJL EOJ NAME = \"End \"\n");
  return WriteBuffer(p, out.data(), DWORD(out.size()));
}

}  // namespace keld::render
