// The invariants of a merged job settings record. Each rule is written from the record's
// contract (ranges, forced layouts, flag agreements), not from the merge's code path, so a
// rule that the merge forgets or undoes shows up here.
#include "devmode_invariants.h"

#include "keld/data_layer.h"
#include "keld/data_role.h"
#include "keld/devmode_merge.h"
#include "keld/devmode_rules.h"
#include "keld/masks.h"
#include "keld/paper_tables.h"
#include "keld/user_paper_store.h"

#include <cstddef>
#include <cstdint>
#include <sstream>

namespace keld::test {
namespace {

// Gathers failures instead of stopping at the first, so one run reports every broken rule. `out_`
// refers to the caller's vector, which must outlive the Checker; in DevmodeViolations it is
// declared just before it.
class Checker {
 public:
  explicit Checker(std::vector<std::string>& out) : out_(out) {}

  // Each failure becomes one line: the rule's text followed by the value in brackets. For example,
  // range("dmCopies", 0, 1, 999) adds "dmCopies outside 1..999 (is 0)".
  void expect(bool ok, std::string const& what, long long value) {
    if (!ok) out_.push_back(what + " (is " + std::to_string(value) + ")");
  }
  // Both bounds are inclusive, and every value is widened to long long, so signed fields and
  // unsigned masks compare the same way.
  void range(char const* field, long long value, long long low, long long high) {
    expect(value >= low && value <= high,
           std::string(field) + " outside " + std::to_string(low) + ".." + std::to_string(high), value);
  }
  // Scans the list for an equal value; an empty list always fails.
  void oneOf(char const* field, long long value, std::initializer_list<long long> allowed) {
    bool ok = false;
    for (long long a : allowed) ok = ok || a == value;
    expect(ok, std::string(field) + " not an allowed value", value);
  }
  // Takes the array by reference, so N is the field's own length and the scan never reads past it.
  template <std::size_t N>
  void terminated(char const* field, WCHAR const (&text)[N]) {
    std::size_t n = 0;
    while (n < N && text[n] != 0) ++n;
    // n reaches N only when no zero lies inside the array, and then N is the reported value. A
    // WCHAR[32] with no terminator gives "... not terminated (is 32)".
    expect(n < N, std::string(field) + " not terminated", static_cast<long long>(n));
  }

 private:
  std::vector<std::string>& out_;
};

// A super-long paper is either the one fixed super-long identifier or any identifier in the user
// long-paper range.
bool IsSuperLongId(int paper) { return paper == kSuperLongPaperId || (paper >= kFirstUserLongId && paper <= kLastUserLongId); }
// Every identifier from kFirstUserPaperId upward maps to kCustomPaperId, so user papers are looked
// up through the custom paper's table row.
int TablePaper(int paper) { return paper >= kFirstUserPaperId ? kCustomPaperId : paper; }
// Gives 0 when the model has no row for the paper, so any bit test on the result fails.
DWORD PaperMask(ModelRecord const* info, int paper) {
  int row = SearchPaper(info, TablePaper(paper));
  return row >= 0 ? GetInternlPaperfSource(info, row) : 0;
}
// Works like PaperMask but for media types; an unknown media type gives 0.
DWORD MediaMask(ModelRecord const* info, int media) {
  int row = SearchMediatype(info, media);
  return row >= 0 ? GetMediatypeSource(info, row) : 0;
}

// Checks the public DEVMODEW part, plus the private fields it must mirror.
void CheckPublic(Checker& c, QVDEVMODE const& r) {
  DEVMODEW const& dm = r.dm;
  // The size, extra size and both version fields must equal the driver's constants, whatever the
  // input record carried.
  c.expect(dm.dmSize == kDevmodeSize, "dmSize is not the driver's", dm.dmSize);
  c.expect(dm.dmDriverExtra == kDriverExtra, "dmDriverExtra is not the driver's", dm.dmDriverExtra);
  c.expect(dm.dmSpecVersion == kSpecVersion, "dmSpecVersion is not the driver's", dm.dmSpecVersion);
  c.expect(dm.dmDriverVersion == kDriverVersion, "dmDriverVersion is not the driver's", dm.dmDriverVersion);
  c.terminated("dmDeviceName", dm.dmDeviceName);
  c.terminated("dmFormName", dm.dmFormName);
  c.oneOf("dmOrientation", dm.dmOrientation, {1, 2});
  c.range("dmCopies", dm.dmCopies, 1, 999);
  // The allowed range covers only the four negative DMRES_ quality codes; a positive dpi value
  // fails.
  c.range("dmPrintQuality", dm.dmPrintQuality, -4, -1);
  c.oneOf("dmColor", dm.dmColor, {1, 2});
  c.range("dmScale", dm.dmScale, 25, 400);
  c.range("dmDuplex", dm.dmDuplex, 1, 3);
  c.range("dmTTOption", dm.dmTTOption, 1, 4);
  // DM_COLLATE must always be set, and dmCollate must equal the private wCollate, which itself may
  // only be 0 or 1.
  c.expect((dm.dmFields & DM_COLLATE) != 0, "DM_COLLATE not set", dm.dmFields);
  c.expect(dm.dmCollate == r.priv.wCollate, "dmCollate differs from wCollate", dm.dmCollate);
  c.oneOf("wCollate", r.priv.wCollate, {0, 1});
  const bool duplexUnit = (r.priv.wOptions & kOptionDuplex) != 0;
  // The DM_DUPLEX flag must be set exactly when the duplex-unit option is present in wOptions.
  c.expect(((dm.dmFields & DM_DUPLEX) != 0) == duplexUnit, "DM_DUPLEX disagrees with the duplex unit", dm.dmFields);
  // Without a duplex unit, dmDuplex is fixed: vertical when overlay background mode is on, simplex
  // otherwise.
  if (!duplexUnit)
    c.expect(dm.dmDuplex == (r.priv.wBkOverlay ? DMDUP_VERTICAL : DMDUP_SIMPLEX),
             "dmDuplex without a duplex unit", dm.dmDuplex);
  const DWORD dims = dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH);
  // The custom paper needs both size flags, and every other paper needs neither. One flag on its
  // own always fails.
  c.expect(dims == (dm.dmPaperSize == kCustomPaperId ? (DM_PAPERWIDTH | DM_PAPERLENGTH) : 0u),
           "DM_PAPERWIDTH/DM_PAPERLENGTH disagree with the paper", dm.dmFields);
}

// One row of the private-field table; the values are widened so that signed and unsigned fields
// share one comparison.
struct Range {
  char const* field;
  long long value, low, high;
};

void CheckPrivateRanges(Checker& c, QVPRIVATE const& p) {
  // Masked rows with the range 0..0 require that no bit lies outside the mask, as with wOptions &
  // ~kOptionsMask. Reserved rows are pinned to a single value, which is 1 for reserved 0x0E4.
  const Range ranges[] = {
      {"dwFinishingMode", p.dwFinishingMode, 0, 2},
      {"dwMultipage", p.dwMultipage, 0, 6},
      {"dwCstmX", p.dwCstmX, 1, 4},
      {"dwCstmY", p.dwCstmY, 1, 4},
      {"dwPosterFlags", p.dwPosterFlags, 0, 15},
      {"dwRegistColor", p.dwRegistColor, 0, 0xFFFFFF},
      {"dwOverlapWidth", p.dwOverlapWidth, 0, 200},
      {"dwEnlarge", p.dwEnlarge, 0, 3},
      {"dwLayoutOption", p.dwLayoutOption, 0, 1},
      {"wMonoScreen low byte", p.wMonoScreen & 0xFF, 0, 3},
      {"wMonoAdjust1", p.wMonoAdjust1, 0, 255},
      {"wImageFlags", p.wImageFlags, 0, 7},
      {"wImageMode", p.wImageMode, 0, 4},
      {"reserved 0x0D0", p.wReserved0D0, 0, 0},
      {"wColorSwitch", p.wColorSwitch, 0, 3},
      {"wMonoAdjust2", p.wMonoAdjust2, 0, 255},
      {"wImageQualityMode", p.wImageQualityMode, 0, 2},
      {"wScaleIndex", p.wScaleIndex, -1, 6},
      {"wRasterMode", p.wRasterMode, 0, 4},
      {"reserved 0x0E4", p.wReserved0E4, 1, 1},
      {"wLowResOption", p.wLowResOption, 0, 1},
      {"wMemorySwitch", p.wMemorySwitch, 0, 2},
      {"wColorScreen", p.wColorScreen, 0, 4},
      {"wMediaOption", p.wMediaOption, 0, 1},
      {"wPrintOption low byte", p.wPrintOption & 0xFF, 0, 3},
      {"reserved 0x0F8", p.wReserved0F8, 0, 0},
      {"wTonerSave", p.wTonerSave, 0, 2},
      {"wGraphicsMode", p.wGraphicsMode, 0, 3},
      {"wAdjust17a", p.wAdjust17a, 0, 17},
      {"wAdjust17b", p.wAdjust17b, 0, 17},
      {"wLandDirect", p.wLandDirect, 0, 1},
      {"wResFontSwitch", p.wResFontSwitch, 0, 1},
      {"wFontSubst", p.wFontSubst, 0, 1},
      {"wBandWidth", p.wBandWidth, 0, 300},
      {"wBandWidth_Nup", p.wBandWidth_Nup, 0, 300},
      {"wBandWidth_BookLet", p.wBandWidth_BookLet, 0, 300},
      {"wColorPrint", p.wColorPrint, 0, 1},
      {"wBlackGeneration", p.wBlackGeneration, 0, 2},
      {"wImageOptionA", p.wImageOptionA, 0, 1},
      {"wImageColorSwitch", p.wImageColorSwitch, 0, 1},
      {"wHalftone", p.wHalftone, 0, 2},
      {"wHalftoneOption", p.wHalftoneOption, 0, 1},
      {"wColorAdjust", p.wColorAdjust, 0, 3},
      {"wColorAdjustOpt", p.wColorAdjustOpt, 0, 4},
      {"wGammaSwitch", p.wGammaSwitch, 0, 1},
      {"wColorDensityLevel", p.wColorDensityLevel, 0, 100},
      {"wColorAdjust1", p.wColorAdjust1, -100, 100},
      {"wColorAdjust2", p.wColorAdjust2, -100, 100},
      {"wZoomSwitch", p.wZoomSwitch, 0, 1},
      {"wPrintToFile", p.wPrintToFile, 0, 1},
      {"wJobType", p.wJobType, 0, 2},
      {"wOptions", p.wOptions & ~kOptionsMask, 0, 0},
      {"wSourceOption", p.wSourceOption & ~0x0107, 0, 0},
      {"wColorModeCode", p.wColorModeCode, 0, 3},
      {"dwJobKeyFlags", p.dwJobKeyFlags, 0, 7},
      {"wScreenBlack", p.wScreenBlack, 0, 1},
      {"wBlackMode", p.wBlackMode, 0, 3},
      {"wOverlayMode", p.wOverlayMode, 0, 2},
      {"wUserColorAdjust", p.wUserColorAdjust, 0, 1},
      {"wColorProcessMode", p.wColorProcessMode, 0, 3},
      {"wImageThinOut", p.wImageThinOut, 33, 100},
      {"wPortDirect", p.wPortDirect, 0, 1},
      {"wCopyLimit", p.wCopyLimit, 0, 999},
      {"wOverPrint", p.wOverPrint, 0, 3},
      {"wCompressionLevel", p.wCompressionLevel, 0, 9},
      {"wSLP_PaperCut", p.wSLP_PaperCut, 0, 1},
      {"wSLP_PrtMode", p.wSLP_PrtMode, 0, 1},
      {"wSLP_AdjMode", p.wSLP_AdjMode, 0, 2},
      {"lSLP_Start", p.lSLP_Start, -32768, 32767},
      {"lSLP_Cut", p.lSLP_Cut, 0, 32767},
      {"wColorDensity", p.wColorDensity, 0, 1},
      {"wSLP_PaperCutEff", p.wSLP_PaperCutEff, 0, 1},
      {"wSLP_PrtModeEff", p.wSLP_PrtModeEff, 0, 1},
      {"wSLP_AdjModeEff", p.wSLP_AdjModeEff, 0, 2},
      {"lSLP_StartEff", p.lSLP_StartEff, -31575, 33960},
      {"lSLP_CutEff", p.lSLP_CutEff, 0, 32767},
      {"wBkOverlay", p.wBkOverlay, 0, 1},
      {"wCCMData1Len", p.wCCMData1Len, 0, kCCMMaxData},
      {"wCCMData2Len", p.wCCMData2Len, 0, kCCMMaxData},
  };
  for (Range const& r : ranges) c.range(r.field, r.value, r.low, r.high);

  // Only the low nibble of each 16-bit half may be set; for example 0x00030002 passes and
  // 0x00100000 fails.
  c.expect((p.dwNupOrder & ~0x000F000Fu) == 0, "dwNupOrder has bits outside its two nibbles", p.dwNupOrder);
  // 0 fails, as does anything below -1 or above 4.
  c.expect(p.dwSignature == -1 || (p.dwSignature >= 1 && p.dwSignature <= 4), "dwSignature not -1 or 1..4",
           p.dwSignature);
  c.expect((p.dwBookletFlags & 0x7FFFFFC8u) == 0, "dwBookletFlags has unknown bits", p.dwBookletFlags);
  c.expect((p.dwFitPage & ~0x13u) == 0, "dwFitPage has unknown bits", p.dwFitPage);
  const WORD screen = p.wMonoScreen >> 8;
  // A high byte of 0xFD, 0xFE or 0xFF passes; otherwise the whole word must be at most 0x05FF, so
  // the high byte is 0..5. For example 0xFE02 passes and 0x0603 fails. The low byte is
  // range-checked in the table.
  c.expect(screen == 0xFD || screen == 0xFE || screen == 0xFF || p.wMonoScreen <= 0x05FF,
           "wMonoScreen high byte", p.wMonoScreen);
  // The low byte is range-checked in the table; the high byte may only be 0 or 1.
  c.expect((p.wPrintOption >> 8) == 0 || (p.wPrintOption >> 8) == 1, "wPrintOption high byte", p.wPrintOption);
  // 0 and 1 pass, as does any value with bit 2 set: 3 passes, 4 fails.
  c.expect(p.wWatermark == 0 || p.wWatermark == 1 || (p.wWatermark & 2) != 0, "wWatermark", p.wWatermark);
  c.oneOf("wOutputBin", p.wOutputBin, {0, 1, 17, 18});
  // Each mask names the bits that must be clear; any of them set counts as an unknown bit.
  c.expect((p.wDetailFlags & 0x7704) == 0, "wDetailFlags has unknown bits", p.wDetailFlags);
  c.expect((p.wBlackFinish & 0xFEC8) == 0, "wBlackFinish has unknown bits", p.wBlackFinish);
  c.expect((p.dwFinisherMode & 0xFCCCFFFEu) == 0, "dwFinisherMode has unknown bits", p.dwFinisherMode);
  c.oneOf("wCMYDensity", p.wCMYDensity, {0, 16, 17, 18});

  // Each string must end inside its own array, so that readers stop within the field.
  c.terminated("szWatermark", p.szWatermark);
  c.terminated("szWmText", p.szWmText);
  c.terminated("szWmFont", p.szWmFont);
  c.terminated("szModelName", p.szModelName);
  c.terminated("szJobName", p.szJobName);
  c.terminated("szDrvSettingName", p.szDrvSettingName);

  // Each colour-matching block is followed by its check byte.
  auto block = [&](char const* name, BYTE const* data, SHORT length) {
    // Empty blocks and blocks with an out-of-range length are skipped here, because the table
    // above already reports a bad length.
    if (length <= 0 || length > kCCMMaxData) return;
    unsigned sum = 0;
    // The loop is inclusive, so it sums length + 1 bytes, the last being the check byte. For a
    // length of 3, bytes 0..3 are added and the low byte of the sum must be 0x55.
    for (int i = 0; i <= length; ++i) sum += data[i];
    c.expect((sum & 0xFF) == 0x55, std::string(name) + " check byte wrong", sum & 0xFF);
  };
  block("abCCMData1", p.abCCMData1, p.wCCMData1Len);
  block("abCCMData2", p.abCCMData2, p.wCCMData2Len);
}

// Recomputes each derived field from the field it follows and compares the two.
void CheckDerived(Checker& c, QVDEVMODE const& r) {
  QVPRIVATE const& p = r.priv;
  const bool superLong = IsSuperLongId(r.dm.dmPaperSize);
  // On super-long paper, dwPaperFlags must equal kPaperFlagSuperLong; on any paper, no other bit
  // may be set.
  c.expect((p.dwPaperFlags == kPaperFlagSuperLong) == superLong && (p.dwPaperFlags & ~kPaperFlagSuperLong) == 0,
           "dwPaperFlags disagrees with the paper", p.dwPaperFlags);
  // Super-long paper forces one page per sheet in a 1 by 1 grid, whatever dwMultipage says. Other
  // papers take their layout from NupLayoutOf.
  const NupLayout nup = superLong ? NupLayout{1, 1, 1} : NupLayoutOf(p.dwMultipage);
  c.expect(p.dwNupPages == nup.pages && p.dwNupColumns == nup.columns && p.dwNupRows == nup.rows,
           "pages per sheet disagree with dwMultipage", p.dwNupPages);
  c.expect(p.dwPosterPieces == PosterPiecesOf(p.dwEnlarge), "dwPosterPieces disagrees with dwEnlarge",
           p.dwPosterPieces);
  // Overlay background mode requires finishing mode 0, no pages-per-sheet layout and page border
  // 1, and it must not print simplex.
  if (p.wBkOverlay) {
    c.expect(p.dwFinishingMode == 0 && p.dwMultipage == 0 && p.dwPageBorder == 1,
             "overlay background mode without its standard layout", p.dwFinishingMode);
    c.expect(r.dm.dmDuplex != DMDUP_SIMPLEX, "overlay background mode prints simplex", r.dm.dmDuplex);
  }
}

// Runs only when a model record is given, since every rule here looks something up in the model's
// tables.
void CheckModel(Checker& c, QVDEVMODE const& r, ModelRecord const* info) {
  DEVMODEW const& dm = r.dm;
  QVPRIVATE const& p = r.priv;
  const bool rendering = GetDataRole() == DataRole::Rendering;
  const int paper = dm.dmPaperSize;
  const int row = SearchPaper(info, paper);
  // In the rendering role, any user-paper identifier is accepted without a lookup. Otherwise
  // SearchPaper must report it as a user paper or a user long paper.
  const bool userPaper = paper >= kFirstUserPaperId && (rendering || row == kPaperIsUser || row == kPaperIsUserLong);
  c.expect(row >= 0 || userPaper, "dmPaperSize unknown to the model", paper);
  c.expect(dm.dmPaperWidth > 0 && dm.dmPaperLength > 0, "paper without a size", dm.dmPaperWidth);
  // These limits apply only when the model has free-size limits. The stored custom size must lie
  // inside them even when the chosen paper is not a custom one.
  if (FreeSizeLimits const* limits = GetFreePaperInfo(info)) {
    auto within = [&](SHORT w, SHORT l) {
      return w >= limits->wMinWidthMM && w <= limits->wMaxWidthMM && l >= limits->wMinLengthMM &&
             l <= limits->wMaxLengthMM;
    };
    c.expect(within(p.wUserPaperWidth, p.wUserPaperLength), "custom size outside the model's limits",
             p.wUserPaperWidth);
    // The three custom-size papers print at the stored size, so their public width and length must
    // match it.
    if (paper == kCustomPaperId || paper == kCustomPaperId263 || paper == kCustomEnvelopeId)
      c.expect(dm.dmPaperWidth == p.wUserPaperWidth && dm.dmPaperLength == p.wUserPaperLength,
               "custom paper size differs from the stored custom size", dm.dmPaperWidth);
  }
  // A nonzero wPaperOption is allowed only when the model lists paper kCustomEnvelopeId.
  c.expect(p.wPaperOption == 0 || SearchPaper(info, kCustomEnvelopeId) >= 0, "wPaperOption without paper 264",
           p.wPaperOption);
  const int source = dm.dmDefaultSource;
  // A source passes when the model lists it as a source or as a paper type; 257 always passes.
  c.expect(SearchSource(info, source) >= 0 || SearchPaperType(info, source) >= 0 || source == 257,
           "dmDefaultSource unknown to the model", source);
  c.oneOf("wFontSubst", p.wFontSubst, {0, 1});

  // Layout rules that depend on the paper.
  const int outputPaper = (p.dwFitPage & kFitPageOn) ? p.dwFitPaperID : paper;
  // In finishing mode 1, a paper passes when MargePaperToDuplex maps it to itself. With
  // fit-to-page on, it is the fit paper that is tested rather than the chosen one.
  if (p.dwFinishingMode == 1) {
    c.expect((p.dwFitPage & kFitPageOn) != 0 || MargePaperToDuplex(info, paper) == paper,
             "booklet on a paper that cannot be duplexed", paper);
    if (p.dwFitPage & kFitPageOn)
      c.expect(MargePaperToDuplex(info, p.dwFitPaperID) == p.dwFitPaperID,
               "booklet fit paper cannot be duplexed", p.dwFitPaperID);
  } else if (dm.dmDuplex != DMDUP_SIMPLEX && !p.wBkOverlay) {
    c.expect((PaperMask(info, outputPaper) & 0x100) != 0, "duplex on a paper that cannot be duplexed", outputPaper);
  }
  // A paper with fold media forces a fixed layout: no finishing, no fit-to-page, page border 1, no
  // band areas, 100 % scale, portrait, and a quality other than -4.
  if (IsFold_MediaTypeAtThePaper(info, paper)) {
    c.expect(p.dwFinishingMode == 0 && p.dwFitPage == 0 && p.dwPageBorder == 1 && p.wBandArea_Nup == 0 &&
                 p.wBandArea_BookLet == 0,
             "super-long paper without its forced layout", p.dwFinishingMode);
    c.expect(dm.dmScale == 100 && dm.dmOrientation == DMORIENT_PORTRAIT, "super-long paper scaled or turned",
             dm.dmScale);
    c.expect(dm.dmPrintQuality != -4, "super-long paper at the finest quality", dm.dmPrintQuality);
  }

  // Source, media, bin and finisher suit the paper.
  const DWORD paperMask = PaperMask(info, outputPaper);
  // The bits are tested against the printed paper's mask, so fit-to-page checks the fit paper. A
  // source whose bit is 0x04 passes for any paper.
  const DWORD sourceBit = SourceMaskBit(source);
  c.expect((paperMask & sourceBit) != 0 || sourceBit == 0x04, "source not allowed for the paper", source);
  // Only the low nibble of wMediaType selects the media row; a media type of 0 passes at any
  // source.
  c.expect((MediaMask(info, p.wMediaType & 0x0F) & sourceBit) != 0 || p.wMediaType == 0,
           "media type not allowed at the source", p.wMediaType);
  // Any nonzero finisher mode requires output bin 17 or 18.
  if (p.dwFinisherMode != 0)
    c.expect(p.wOutputBin == 17 || p.wOutputBin == 18, "finisher mode without a finisher bin", p.dwFinisherMode);

  // The copy is passed by pointer, so whatever GetInternalDPI does with it leaves the record
  // unchanged.
  int quality = dm.dmPrintQuality;
  if (GetInternalDPI(info, &quality) >= 600)
    c.expect(p.wLowResOption == 0, "low-resolution option at 600 dpi or more", p.wLowResOption);
}

}  // namespace

// The rules run in a fixed order (public, private ranges, derived, then model), and a null info
// skips only the model rules. Messages appear in that order.
std::vector<std::string> DevmodeViolations(QVDEVMODE const& record, ModelRecord const* info) {
  std::vector<std::string> out;
  Checker c(out);
  CheckPublic(c, record);
  CheckPrivateRanges(c, record.priv);
  CheckDerived(c, record);
  if (info != nullptr) CheckModel(c, record, info);
  return out;
}

// Writes each violation on its own line, indented by two spaces; an empty list gives an empty
// string.
std::string DescribeViolations(std::vector<std::string> const& violations) {
  std::ostringstream text;
  for (std::string const& v : violations) text << "  " << v << "\n";
  return text.str();
}

}  // namespace keld::test
