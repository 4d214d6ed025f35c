// The merge of a job settings record into the driver's record (MergeEnvironment) and the
// forced-layout rules it applies.
//
// The merge runs in a fixed order, because later rules read what earlier ones decided: the
// private part first, then the public fields the input names in its dmFields, then the paper
// (which the booklet, duplex, size and source rules depend on), the range repairs of the
// private part, the derived fields, colour matching and black, the super-long and overlay
// layouts, and last the source, media, bin and finisher consistency that needs the final
// paper and source.
//
// The input is copied once into a zero-filled full record, so every rule reads a complete
// record and no rule can read beyond the bytes the caller passed.
#include "keld/devmode_merge.h"

#include "keld/data_layer.h"
#include "keld/data_role.h"
#include "keld/devmode_rules.h"
#include "keld/masks.h"
#include "keld/paper_tables.h"
#include "keld/user_paper_store.h"

#include <win32/text.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace keld {
namespace {

constexpr DWORD kPaperDimensionFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
constexpr DWORD kDuplexAllowed = 0x100;  // source-mask bit of papers that can be printed duplex
constexpr int kManualSource = 4;
constexpr int kMultiPurposeSource = 257;

template <typename T>
T Clamped(T value, T low, T high) {
  return value < low ? low : (value > high ? high : value);
}
template <typename T>
bool Within(T value, T low, T high) {
  return value >= low && value <= high;
}

template <std::size_t N>
std::u16string_view Terminated(WCHAR const (&text)[N]) {
  return win32::wview_bounded(text);
}
template <std::size_t N>
bool IsTerminated(WCHAR const (&text)[N]) {
  return Terminated(text).size() < N;
}
template <std::size_t N>
void Terminate(WCHAR (&text)[N]) {
  text[N - 1] = 0;
}

bool IsCustomSize(int paperId) {
  return paperId == kCustomPaperId || paperId == kCustomPaperId263 || paperId == kCustomEnvelopeId;
}
bool IsUserLongId(int paperId) { return paperId >= kFirstUserLongId && paperId <= kLastUserLongId; }
// User papers and user long papers are looked up in the model's tables as the custom size.
int TablePaperOf(int paperId) { return paperId >= kFirstUserPaperId ? kCustomPaperId : paperId; }

int DefaultPaperRow(ModelRecord const* info) { return static_cast<int>(info->paperList.dwDefault); }

DWORD SourceMaskOfPaper(ModelRecord const* info, int paperId) {
  int row = SearchPaper(info, TablePaperOf(paperId));
  return row >= 0 ? GetInternlPaperfSource(info, row) : 0;
}
DWORD SourceMaskOfMedia(ModelRecord const* info, int mediaNumber) {
  int row = SearchMediatype(info, mediaNumber);
  return row >= 0 ? GetMediatypeSource(info, row) : 0;
}

bool IsDuplexCapable(ModelRecord const* info, int paperId) {
  return (SourceMaskOfPaper(info, paperId) & kDuplexAllowed) != 0;
}

// The paper the job prints on: the fit-to-page output paper when fit-to-page is on.
int OutputPaper(QVDEVMODE const& dm) {
  return (dm.priv.dwFitPage & kFitPageOn) ? dm.priv.dwFitPaperID : dm.dm.dmPaperSize;
}

// A paper with no size cannot be printed on: a user paper falls back to the default paper, the
// super-long paper to its table size.
bool HasSize(SHORT width, SHORT length) { return width > 0 && length > 0; }

// ---- The input -------------------------------------------------------------------------------

// The caller's bytes as a full record: what the input does not hold is zero, and the public
// part ends at the input's dmSize (the bytes after it are the private part of a smaller record).
struct Input {
  QVDEVMODE rec{};
  std::size_t publicBytes = 0;  // bytes of the public part the input really has
  std::size_t totalBytes = 0;
  unsigned char* caller = nullptr;

  Input(void* input, std::size_t bytes) : totalBytes(bytes), caller(static_cast<unsigned char*>(input)) {
    if (caller == nullptr) totalBytes = 0;
    if (totalBytes > 0) std::memcpy(&rec, caller, std::min(totalBytes, sizeof rec));
    publicBytes = std::min<std::size_t>(totalBytes, kDevmodeSize);
    if (totalBytes >= offsetof(DEVMODEW, dmSize) + sizeof(WORD))
      publicBytes = std::min<std::size_t>(publicBytes, rec.dm.dmSize);
    auto* publicPart = reinterpret_cast<unsigned char*>(&rec.dm);
    std::memset(publicPart + publicBytes, 0, kDevmodeSize - publicBytes);
  }

  // Writes a corrected public field back into the caller's record when the record holds it.
  void WriteBack(std::size_t offset, SHORT value) {
    if (offset + sizeof value <= publicBytes) std::memcpy(caller + offset, &value, sizeof value);
  }

  // Private bytes the merge may take over: the record has this driver's layout and version,
  // really holds the private bytes it claims, and belongs to the same model. 0 otherwise.
  std::size_t PrivateBytesFor(QVPRIVATE const& own) const {
    DEVMODEW const& dm = rec.dm;
    if (dm.dmSize != kDevmodeSize || dm.dmSpecVersion != kSpecVersion || dm.dmDriverVersion != kDriverVersion ||
        dm.dmDriverExtra < kMinDriverExtra)
      return 0;
    std::size_t count = std::min<std::size_t>(dm.dmDriverExtra, kDriverExtra);
    if (kDevmodeSize + count > totalBytes) return 0;  // the record was cut short
    if (!IsTerminated(rec.priv.szModelName) ||
        !win32::equal_nocase(Terminated(rec.priv.szModelName), Terminated(own.szModelName)))
      return 0;
    return count;
  }
};

// ---- Steps of the merge ----------------------------------------------------------------------

// Strings taken over from an input end inside their arrays whatever the input held.
void TerminateStrings(QVDEVMODE& out) {
  Terminate(out.dm.dmDeviceName);
  Terminate(out.dm.dmFormName);
  Terminate(out.priv.szWatermark);
  Terminate(out.priv.szWmText);
  Terminate(out.priv.szWmFont);
  Terminate(out.priv.szModelName);
  Terminate(out.priv.szJobName);
  Terminate(out.priv.szDrvSettingName);
}

void TakeDisplayFields(DEVMODEW& out, DEVMODEW const& in) {
  // The form name is carried with at most 16 characters.
  constexpr std::size_t kFormNameChars = 16;
  std::u16string_view name = Terminated(in.dmFormName).substr(0, kFormNameChars);
  std::fill(std::begin(out.dmFormName), std::end(out.dmFormName), WCHAR{0});
  std::copy(name.begin(), name.end(), out.dmFormName);
  out.dmLogPixels = in.dmLogPixels;
  out.dmBitsPerPel = in.dmBitsPerPel;
  out.dmPelsWidth = in.dmPelsWidth;
  out.dmPelsHeight = in.dmPelsHeight;
  out.dmDisplayFlags = in.dmDisplayFlags;
  out.dmDisplayFrequency = in.dmDisplayFrequency;
}

void SetDefaultPaper(DEVMODEW& dm, ModelRecord const* info) {
  int row = DefaultPaperRow(info);
  PaperExtent size{};
  GetInternlPaper1Par10mmSize(info, row, &size);
  dm.dmPaperSize = static_cast<SHORT>(GetInternlPaperID(info, row));
  dm.dmPaperWidth = static_cast<SHORT>(size.width);
  dm.dmPaperLength = static_cast<SHORT>(size.length);
}

template <typename Paper>
Paper const* FindUserPaper(std::vector<Paper> const& papers, int id) {
  auto it = std::find_if(papers.begin(), papers.end(), [&](Paper const& p) { return p.id == id; });
  return it == papers.end() ? nullptr : &*it;
}

// Takes user paper `id` from a store when the store holds it with a real size.
template <typename Paper>
bool TakeStoredPaper(DEVMODEW& dm, std::vector<Paper> const& papers, int id) {
  Paper const* p = FindUserPaper(papers, id);
  if (p == nullptr || !HasSize(p->width, p->length)) return false;
  dm.dmPaperSize = static_cast<SHORT>(id);
  dm.dmPaperWidth = p->width;
  dm.dmPaperLength = p->length;
  return true;
}

// The input's paper, or the model's default paper when the model cannot print it.
void MergePaper(QVDEVMODE& out, DEVMODEW const& in, ModelRecord const* info) {
  DEVMODEW& dm = out.dm;
  const int id = in.dmPaperSize;
  const int row = SearchPaper(info, id);
  if (row >= 0) {
    dm.dmPaperSize = static_cast<SHORT>(id);
    PaperExtent table{};
    GetInternlPaper1Par10mmSize(info, row, &table);
    if (IsCustomSize(id)) {
      dm.dmPaperWidth = in.dmPaperWidth;
      dm.dmPaperLength = in.dmPaperLength;
      out.priv.wUserPaperWidth = in.dmPaperWidth;
      out.priv.wUserPaperLength = in.dmPaperLength;
    } else if (id == kSuperLongPaperId && HasSize(in.dmPaperWidth, in.dmPaperLength)) {
      // The super-long paper's length is the user's; a size that is no size takes the table's.
      dm.dmPaperWidth = in.dmPaperWidth;
      dm.dmPaperLength = in.dmPaperLength;
    } else {
      dm.dmPaperWidth = static_cast<SHORT>(table.width);
      dm.dmPaperLength = static_cast<SHORT>(table.length);
    }
    return;
  }
  const bool userPaper = (row == kPaperIsUser || row == kPaperIsUserLong) && id >= kFirstUserPaperId;
  if (!userPaper) return SetDefaultPaper(dm, info);
  if (GetDataRole() == DataRole::Rendering) {
    // No user store here: the configuration module already checked the paper, and the input
    // carries its size.
    if (!HasSize(in.dmPaperWidth, in.dmPaperLength)) return SetDefaultPaper(dm, info);
    dm.dmPaperSize = static_cast<SHORT>(id);
    dm.dmPaperWidth = in.dmPaperWidth;
    dm.dmPaperLength = in.dmPaperLength;
    return;
  }
  if (id <= kLastUserPaperId && TakeStoredPaper(dm, GetUserPaperStore().papers, id)) return;
  if (IsUserLongId(id) && TakeStoredPaper(dm, GetUserLongPaperStore().papers, id)) return;
  SetDefaultPaper(dm, info);
}

// A duplex job on a paper that cannot be printed on both sides is simplex.
void MakeSimplexUnlessDuplexPaper(QVDEVMODE const& out, Input& input, ModelRecord const* info) {
  if (input.rec.dm.dmDuplex != DMDUP_SIMPLEX && !IsDuplexCapable(info, OutputPaper(out))) {
    input.rec.dm.dmDuplex = DMDUP_SIMPLEX;
    input.WriteBack(offsetof(DEVMODEW, dmDuplex), DMDUP_SIMPLEX);
  }
}

// Booklets are printed on both sides: a paper that cannot be turns fit-to-page on, and the
// fit paper moves to one that can. Outside booklets a duplex job on such a paper is simplex.
void MergeBookletAndDuplexPaper(QVDEVMODE& out, Input& input, ModelRecord const* info) {
  QVPRIVATE& priv = out.priv;
  if (priv.dwFinishingMode == 1) {
    if (!(priv.dwFitPage & kFitPageOn) && MargePaperToDuplex(info, out.dm.dmPaperSize) != out.dm.dmPaperSize)
      priv.dwFitPage |= kFitPageOn;
    if (priv.dwFitPage & kFitPageOn) {
      const int duplexPaper = MargePaperToDuplex(info, priv.dwFitPaperID);
      if (duplexPaper != priv.dwFitPaperID) {
        priv.dwFitPaperID = duplexPaper;
        priv.dwFitPage &= ~kFitPageEnvelope;
      }
    }
    return;
  }
  MakeSimplexUnlessDuplexPaper(out, input, info);
}

void MergePaperDimensionFlags(QVDEVMODE& out, DEVMODEW const& in, DWORD inFields, FreeSizeLimits const* limits) {
  DEVMODEW& dm = out.dm;
  if (dm.dmPaperSize != kCustomPaperId) {
    dm.dmFields &= ~kPaperDimensionFields;
    return;
  }
  dm.dmFields |= kPaperDimensionFields;
  if (!(inFields & kPaperDimensionFields) || limits == nullptr) return;
  if (Within<int>(in.dmPaperWidth, limits->wMinWidthMM, limits->wMaxWidthMM) &&
      Within<int>(in.dmPaperLength, limits->wMinLengthMM, limits->wMaxLengthMM)) {
    dm.dmPaperWidth = in.dmPaperWidth;
    dm.dmPaperLength = in.dmPaperLength;
  }
}

void MergeSource(DEVMODEW& dm, int source, ModelRecord const* info) {
  if (SearchSource(info, source) >= 0 || SearchPaperType(info, source) >= 0)
    dm.dmDefaultSource = static_cast<SHORT>(source);
  else if (source == kManualSource && SearchSource(info, kMultiPurposeSource) >= 0)
    dm.dmDefaultSource = kMultiPurposeSource;
  else
    dm.dmDefaultSource = static_cast<SHORT>(GetDefaultSource(info));
}

void MergeScale(QVDEVMODE& out, DEVMODEW const& in, DWORD inFields) {
  if (inFields & DM_SCALE) {
    out.dm.dmFields |= DM_SCALE;
    if (in.dmScale != 0) {
      out.dm.dmScale = Clamped<SHORT>(in.dmScale, kMinScale, kMaxScale);
      out.priv.wScaleIndex = ZoomPresetIndex(out.dm.dmScale);
    }
  } else {
    out.dm.dmFields &= ~DM_SCALE;
  }
}

void MergeColorAndCollate(QVDEVMODE& out, DEVMODEW const& in, DWORD inFields) {
  DEVMODEW& dm = out.dm;
  QVPRIVATE& priv = out.priv;
  if ((inFields & DM_COLOR) && (in.dmColor == DMCOLOR_MONOCHROME || in.dmColor == DMCOLOR_COLOR)) {
    if (dm.dmColor == DMCOLOR_MONOCHROME && in.dmColor == DMCOLOR_COLOR) {
      priv.wColorPrint = 1;
      priv.wColorModeCode = 3;
    } else if (dm.dmColor == DMCOLOR_COLOR && in.dmColor == DMCOLOR_MONOCHROME) {
      priv.wColorPrint = 0;
      priv.wColorModeCode = 0;
    }
    dm.dmColor = in.dmColor;
  }
  // Collation is a 0/1 switch; anything else in a stored record reads as off, as defaults do.
  if (priv.wCollate != 0 && priv.wCollate != 1) priv.wCollate = 0;
  if ((inFields & DM_COLLATE) && (in.dmCollate == 0 || in.dmCollate == 1)) {
    SHORT collate = in.dmCollate;
    // Unless the application collates itself, collation stays on once either side asks for it.
    if (!(priv.wDetailFlags & kDetailAppCollate) && priv.wCollate == 1) collate = 1;
    priv.wCollate = collate;
  }
  SetCollateStatus(&dm, &priv, nullptr);
}

template <typename T>
void Repair(T& field, T low, T high, T replacement) {
  if (!Within(field, low, high)) field = replacement;
}
template <typename T>
void RepairSwitch(T& field, T replacement) {
  if (field != 0 && field != 1) field = replacement;
}

void RepairEffectiveSuperLong(QVPRIVATE& p) {
  RepairSwitch<SHORT>(p.wSLP_PaperCutEff, 1);
  RepairSwitch<SHORT>(p.wSLP_PrtModeEff, 0);
  Repair<SHORT>(p.wSLP_AdjModeEff, 0, 2, 0);
  Repair<LONG>(p.lSLP_StartEff, -31575, 33960, 0);
  Repair<LONG>(p.lSLP_CutEff, 0, 32767, 0);
}

// Every private field outside its range gets its replacement value.
void RepairPrivate(QVPRIVATE& p, ModelRecord const* info) {
  const DWORD caps = info ? info->dwCapability : 0;
  if (p.dwNupOrder & ~0x000F000Fu) p.dwNupOrder = 0x00020001;
  if (p.dwMultipage > 6) p.dwMultipage = 0;
  if (p.dwSignature != -1 && !Within<LONG>(p.dwSignature, 1, 4)) p.dwSignature = -1;
  if (p.dwBookletFlags & 0x7FFFFFC8u) p.dwBookletFlags = 0;
  // A custom poster grid has one to four tiles each way.
  if (!Within<DWORD>(p.dwCstmX, 1, 4)) p.dwCstmX = 2;
  if (!Within<DWORD>(p.dwCstmY, 1, 4)) p.dwCstmY = 2;
  if (p.dwPosterFlags > 15) p.dwPosterFlags = 15;
  p.dwRegistColor &= 0x00FFFFFF;
  if (p.dwOverlapWidth > 200) p.dwOverlapWidth = 0;
  if (p.dwEnlarge > 3) p.dwEnlarge = 0;
  RepairSwitch<DWORD>(p.dwLayoutOption, 0);

  if ((p.wMonoScreen & 0xFF) > 3) p.wMonoScreen = static_cast<WORD>((p.wMonoScreen & 0xFF00) | 1);
  const WORD screen = p.wMonoScreen >> 8;
  if (screen != 0xFD && screen != 0xFE && screen != 0xFF && p.wMonoScreen > 0x05FF)
    p.wMonoScreen = static_cast<WORD>(0xFD00 | (p.wMonoScreen & 0xFF));
  Repair<SHORT>(p.wMonoAdjust1, 0, 255, 128);
  p.wImageFlags &= 7;
  Repair<SHORT>(p.wImageMode, 0, 4, 1);
  p.wReserved0D0 = 0;
  p.wColorSwitch &= 3;
  Repair<SHORT>(p.wMonoAdjust2, 0, 255, 128);
  Repair<SHORT>(p.wImageQualityMode, 0, 2, 2);
  Repair<SHORT>(p.wScaleIndex, -1, 6, -1);
  Repair<SHORT>(p.wRasterMode, 0, 4, 0);
  p.wReserved0E4 = 1;
  if (SearchPaper(info, kCustomEnvelopeId) < 0) p.wPaperOption = 0;
  RepairSwitch<SHORT>(p.wLowResOption, 0);
  Repair<SHORT>(p.wMemorySwitch, 0, 2, 1);
  Repair<SHORT>(p.wColorScreen, 0, 4, 2);
  RepairSwitch<SHORT>(p.wMediaOption, 0);
  if ((p.wPrintOption & 0xFF) > 3) p.wPrintOption = static_cast<WORD>((p.wPrintOption & 0xFF00) | 1);
  if ((p.wPrintOption >> 8) != 0x01) p.wPrintOption &= 0x00FF;
  p.wReserved0F8 = 0;
  Repair<SHORT>(p.wTonerSave, 0, 2, 0);
  if (p.wWatermark != 0 && p.wWatermark != 1 && !(p.wWatermark & 2)) {
    p.wWatermark = 0;
    std::fill(std::begin(p.szWatermark), std::end(p.szWatermark), WCHAR{0});
  }
  Repair<SHORT>(p.wGraphicsMode, 0, 3, 0);
  Repair<SHORT>(p.wAdjust17a, 0, 17, 0);
  Repair<SHORT>(p.wAdjust17b, 0, 17, 0);
  RepairSwitch<SHORT>(p.wLandDirect, 1);
  RepairSwitch<SHORT>(p.wResFontSwitch, 1);
  RepairSwitch<SHORT>(p.wFontSubst, (caps & kCapFontSubstitution) ? 1 : 0);
  Repair<SHORT>(p.wBandWidth, 0, 300, 0);
  Repair<SHORT>(p.wBandWidth_Nup, 0, 300, 0);
  Repair<SHORT>(p.wBandWidth_BookLet, 0, 300, 0);
  RepairSwitch<SHORT>(p.wColorPrint, 1);
  RepairSwitch<SHORT>(p.wBlackGeneration, 1);
  RepairSwitch<SHORT>(p.wImageOptionA, 0);
  RepairSwitch<SHORT>(p.wImageColorSwitch, 1);
  Repair<SHORT>(p.wHalftone, 0, 2, 0);
  RepairSwitch<SHORT>(p.wHalftoneOption, 0);
  Repair<SHORT>(p.wColorAdjust, 0, 3, 0);
  Repair<SHORT>(p.wColorAdjustOpt, 0, 4, 0);
  Repair<SHORT>(p.wGammaSwitch, 0, 1, 0);
  Repair<SHORT>(p.wColorDensityLevel, 0, 100, 0);
  Repair<SHORT>(p.wColorAdjust1, -100, 100, 0);
  Repair<SHORT>(p.wColorAdjust2, -100, 100, 0);
  RepairSwitch<SHORT>(p.wZoomSwitch, 0);
  RepairSwitch<SHORT>(p.wPrintToFile, 0);
  Repair<SHORT>(p.wJobType, 0, 2, 0);
  if (p.wOutputBin != 0 && p.wOutputBin != 1 && p.wOutputBin != 17 && p.wOutputBin != 18) p.wOutputBin = 0;
  p.wSourceOption &= 0x0107;
  Repair<SHORT>(p.wColorModeCode, 0, 3, 3);
  if (p.dwJobKeyFlags > 7) p.dwJobKeyFlags &= 7;
  Repair<SHORT>(p.wOverlayMode, 0, 2, 0);
  RepairSwitch<SHORT>(p.wUserColorAdjust, 1);
  Repair<SHORT>(p.wColorProcessMode, 0, 3, 0);
  Repair<SHORT>(p.wImageThinOut, 33, 100, 100);
  RepairSwitch<SHORT>(p.wPortDirect, (caps & kCapReversePortrait) ? 1 : 0);
  if (p.wDetailFlags & 0x7704) p.wDetailFlags = 0x8018;
  if (p.wBlackFinish & 0xFEC8) p.wBlackFinish = (caps & kCapMKK) ? 1 : 0;
  Repair<SHORT>(p.wCopyLimit, 0, 999, 2);
  Repair<SHORT>(p.wOverPrint, 0, 3, 0);
  if (p.dwFinisherMode & 0xFCCCFFFEu) p.dwFinisherMode = 0;
  Repair<SHORT>(p.wCompressionLevel, 0, 9, 6);
  if (p.wCMYDensity != 0 && !Within<SHORT>(p.wCMYDensity, 16, 18)) p.wCMYDensity = 0;
  RepairSwitch<SHORT>(p.wSLP_PaperCut, 1);
  RepairSwitch<SHORT>(p.wSLP_PrtMode, 0);
  Repair<SHORT>(p.wSLP_AdjMode, 0, 2, 0);
  Repair<LONG>(p.lSLP_Start, -32768, 32767, 0);
  Repair<LONG>(p.lSLP_Cut, 0, 32767, 0);
  RepairSwitch<SHORT>(p.wColorDensity, 0);
  RepairEffectiveSuperLong(p);
  RepairSwitch<SHORT>(p.wBkOverlay, 0);
}

// The custom size stays within the model's custom-size limits; the record's own paper
// dimensions follow it for the custom sizes.
void ClampCustomSize(QVDEVMODE& out, FreeSizeLimits const* limits) {
  if (limits == nullptr) return;
  auto clampWidth = [&](SHORT v) { return Clamped<SHORT>(v, limits->wMinWidthMM, limits->wMaxWidthMM); };
  auto clampLength = [&](SHORT v) { return Clamped<SHORT>(v, limits->wMinLengthMM, limits->wMaxLengthMM); };
  out.priv.wUserPaperWidth = clampWidth(out.priv.wUserPaperWidth);
  out.priv.wUserPaperLength = clampLength(out.priv.wUserPaperLength);
  if (IsCustomSize(out.dm.dmPaperSize)) {
    out.dm.dmPaperWidth = clampWidth(out.dm.dmPaperWidth);
    out.dm.dmPaperLength = clampLength(out.dm.dmPaperLength);
    out.priv.wUserPaperWidth = out.dm.dmPaperWidth;
    out.priv.wUserPaperLength = out.dm.dmPaperLength;
  }
}

void DeriveLayout(QVDEVMODE& out, ModelRecord const* info) {
  QVPRIVATE& p = out.priv;
  const int paper = out.dm.dmPaperSize;
  p.dwPaperFlags = (paper == kSuperLongPaperId || IsUserLongId(paper)) ? kPaperFlagSuperLong : 0;
  p.dwPosterPieces = PosterPiecesOf(p.dwEnlarge);
  if (p.dwPaperFlags & kPaperFlagSuperLong) {
    p.dwNupPages = p.dwNupColumns = p.dwNupRows = 1;
  } else {
    SetNupLayout(&p);
  }
  if (p.dwPosterFlags & kPosterAutoDirection) {
    if (PosterPaperDirection(&out, info) == 1)
      p.dwPosterFlags |= kPosterPortrait;
    else
      p.dwPosterFlags &= ~kPosterPortrait;
  }
}

// The effective super-long settings of the record's paper: the built-in super-long paper
// uses the record's own, a user long paper those stored with it.
void SetEffectiveSuperLong(QVPRIVATE& p, int paperId, ModelRecord const* info) {
  if (!IsFold_MediaTypeAtThePaper(info, paperId)) return;
  if (SearchPaper(info, paperId) >= 0) {
    p.wSLP_PaperCutEff = p.wSLP_PaperCut;
    p.wSLP_PrtModeEff = p.wSLP_PrtMode;
    p.wSLP_AdjModeEff = p.wSLP_AdjMode;
    p.lSLP_StartEff = p.lSLP_Start;
    p.lSLP_CutEff = p.lSLP_Cut;
    p.wSLP_MarginEff = p.wSLP_Margin;
  } else {
    const UserLongPaperStore store = GetUserLongPaperStore();
    UserLongPaperRecord const* paper = FindUserPaper(store.papers, paperId);
    if (paper == nullptr) return;
    p.wSLP_PaperCutEff = paper->paperCut;
    p.wSLP_PrtModeEff = paper->printMode;
    p.wSLP_AdjModeEff = paper->adjMode;
    p.lSLP_StartEff = paper->startDots;
    p.lSLP_CutEff = paper->cutDots;
    p.wSLP_MarginEff = static_cast<WORD>(Clamped<LONG>(paper->marginDots, 0, 0xFFFF));
  }
  // Some models cannot leave a long sheet uncut unless the job is collated.
  DefaultsTable const* defaults = GetUIDefauleTBL(info->szModelName);
  if (defaults != nullptr && defaults->UDSLP_Cut_Disabled == 1 && p.wCollate == 0) p.wSLP_PaperCutEff = 1;
  RepairEffectiveSuperLong(p);
}

// Output-bin bit that a finisher mode needs in the paper's and the media's masks at a bin; 0
// when the mode cannot be served there.
DWORD FinisherNeeds(int bin, DWORD mode) {
  if (bin == 17) {
    switch (mode) {
      case 0x00010000: return 0x02000000;
      case 0x00020000: return 0x01000000;
      case 0x00100000: case 0x01000000: return 0x08000000;
      case 0x00200000: case 0x02000000: return 0x04000000;
      default: return 0;
    }
  }
  if (bin == 18) {
    switch (mode) {
      case 0x00000001: case 0x00010000: case 0x00010001: case 0x00100000:
      case 0x00100001: case 0x01000000: case 0x01000001: return 0x10000000;
      default: return 0;
    }
  }
  return 0;
}

// The source, media type, output bin and finisher mode must all suit the paper: what the
// paper's or the media's mask does not allow falls back to the multi-purpose tray (never to
// the manual feed, which would stop the printer until someone feeds the sheet), plain media,
// the standard bin, or no finishing.
void MakeSourcesConsistent(QVDEVMODE& out, ModelRecord const* info) {
  QVPRIVATE& p = out.priv;
  const DWORD paperMask = SourceMaskOfPaper(info, OutputPaper(out));
  DWORD mediaMask = SourceMaskOfMedia(info, p.wMediaType & 0x0F);
  if (!(paperMask & SourceMaskBit(out.dm.dmDefaultSource)))
    out.dm.dmDefaultSource = kMultiPurposeSource;
  if (!(mediaMask & SourceMaskBit(out.dm.dmDefaultSource))) {
    p.wMediaType = 0;
    mediaMask = SourceMaskOfMedia(info, 0);
  }
  const bool finisher = (p.wOptions & kOptionFinisher) != 0;
  const DWORD binBit = BinMaskBit(p.wOutputBin);
  if (!(paperMask & binBit) || !(mediaMask & binBit)) {
    if (!finisher)
      p.wOutputBin = 1;
    else
      p.wOutputBin = p.wOutputBin == 17 ? 0 : 17;
  }
  if (p.dwFinisherMode != 0) {
    const DWORD need = FinisherNeeds(p.wOutputBin, p.dwFinisherMode);
    if (need == 0 || !(paperMask & need) || !(mediaMask & need)) p.dwFinisherMode = 0;
  }
}

// Long-edge feed of the multi-purpose tray and the tray flag that tells the renderer so.
void SetLongEdgeFeed(QVDEVMODE& out, ModelRecord const* info) {
  QVPRIVATE& p = out.priv;
  const DWORD caps = info->dwCapability;
  const int source = out.dm.dmDefaultSource;
  const int paper = OutputPaper(out);
  const bool trayFeed = source == kManualSource || source == kMultiPurposeSource;
  const bool letterA4B5 = paper == 1 || paper == 9 || paper == 13;
  if (caps & kCapEnvMode) p.wTrayFlags = 0;
  if (trayFeed && letterA4B5) {
    if (p.wOutputBin == 18 || (p.dwFinisherMode & 0x01110000u)) {
      p.wFeedFlags |= kFeedLongEdge;
      p.wTrayFlags |= kTrayMultiPurpose;
    } else if (p.dwFinisherMode & 0x02220000u) {
      p.wFeedFlags &= ~kFeedLongEdge;
      p.wTrayFlags &= ~kTrayMultiPurpose;
    }
  }
  const bool customOrUser = paper == kCustomPaperId || Within(paper, int{kFirstUserPaperId}, 533);
  if (trayFeed && (letterA4B5 || customOrUser) && (p.wFeedFlags & kFeedLongEdge) && (caps & kCapA3Printer)) {
    const int width = paper != out.dm.dmPaperSize ? p.wFitPaperWidth : out.dm.dmPaperWidth;
    if (customOrUser && width > 3280)
      p.wTrayFlags &= ~kTrayMultiPurpose;
    else
      p.wTrayFlags |= kTrayMultiPurpose;
  }
}

// Public fields the rules above only touch when the input names them still end in range.
void RepairPublic(DEVMODEW& dm, ModelRecord const* info) {
  if (dm.dmOrientation != DMORIENT_PORTRAIT && dm.dmOrientation != DMORIENT_LANDSCAPE)
    dm.dmOrientation = DMORIENT_PORTRAIT;
  Repair<SHORT>(dm.dmCopies, 1, 999, 1);
  if (!Within<SHORT>(dm.dmPrintQuality, -4, -1)) dm.dmPrintQuality = static_cast<SHORT>(GetDefaultQuality(info));
  if (dm.dmColor != DMCOLOR_MONOCHROME && dm.dmColor != DMCOLOR_COLOR) dm.dmColor = DMCOLOR_MONOCHROME;
  Repair<SHORT>(dm.dmScale, kMinScale, kMaxScale, 100);
  Repair<SHORT>(dm.dmDuplex, DMDUP_SIMPLEX, DMDUP_HORIZONTAL, DMDUP_SIMPLEX);
  Repair<SHORT>(dm.dmTTOption, DMTT_BITMAP, DMTT_DOWNLOAD_OUTLINE, DMTT_DOWNLOAD);
}

}  // namespace

// ---- Public rules --------------------------------------------------------------------------

int MargePaperToDuplex(ModelRecord const* info, int paperId) {
  if (info == nullptr) return paperId;
  return IsDuplexCapable(info, paperId) ? paperId : GetInternlPaperID(info, DefaultPaperRow(info));
}

int IsFold_MediaTypeAtThePaper(ModelRecord const* info, int paperId) {
  if (info == nullptr) return 0;
  const int row = SearchPaper(info, paperId);
  if (row >= 0) return (GetInternlPaperType(info, row) & 16) ? 1 : 0;
  return row == kPaperIsUserLong ? 1 : 0;
}

void MargeDevmode_SLP(QVDEVMODE* dm) {
  if (dm == nullptr) return;
  QVPRIVATE& p = dm->priv;
  p.dwFinishingMode = 0;
  p.dwFitPage = 0;
  p.dwNupPages = p.dwNupColumns = p.dwNupRows = 1;
  p.dwPageBorder = 1;
  p.wBandArea_Nup = 0;
  p.wBandArea_BookLet = 0;
  dm->dm.dmScale = 100;
  dm->dm.dmOrientation = DMORIENT_PORTRAIT;
}

int MargeDevmode_for_SuperLongForm(QVDEVMODE* dm, ModelRecord const* info) {
  if (dm == nullptr || !IsFold_MediaTypeAtThePaper(info, dm->dm.dmPaperSize)) return 0;
  MargeDevmode_SLP(dm);
  return 1;
}

void MargeDevmode_OLBM(QVDEVMODE* dm) {
  if (dm == nullptr) return;
  QVPRIVATE& p = dm->priv;
  p.dwFinishingMode = 0;
  p.dwMultipage = 0;
  p.dwNupPages = p.dwNupColumns = p.dwNupRows = 1;
  p.dwPageBorder = 1;
  if (dm->dm.dmDuplex == DMDUP_SIMPLEX) dm->dm.dmDuplex = DMDUP_VERTICAL;
}

int MargeDevmode_for_OverlayBkMode(QVDEVMODE* dm) {
  if (dm == nullptr || dm->priv.wBkOverlay == 0) return 0;
  MargeDevmode_OLBM(dm);
  return 1;
}

int PosterPaperDirection(QVDEVMODE const* dm, ModelRecord const* info) {
  if (dm == nullptr) return 1;
  QVPRIVATE const& p = dm->priv;
  if (!(p.dwPosterFlags & kPosterAutoDirection)) return (p.dwPosterFlags & kPosterPortrait) ? 1 : 2;
  const int orientation = dm->dm.dmOrientation;
  // Printable size in 1/300 inch. Custom sizes and user papers take the size the record carries
  // for them, less the custom size's margins; other papers the table's printable size.
  auto pageSize = [&](int paperId, SHORT customWidth, SHORT customLength) {
    const int row = SearchPaper(info, TablePaperOf(paperId));
    PaperExtent size{};
    if (IsCustomSize(paperId) || paperId >= kFirstUserPaperId) {
      PaperExtent margin{};
      GetInternlPaperMargine(info, row, orientation, &margin);
      std::int64_t w = std::int64_t{customWidth} * 300 / 254, l = std::int64_t{customLength} * 300 / 254;
      if (orientation != DMORIENT_PORTRAIT) std::swap(w, l);
      size = {static_cast<LONG>(w - 2 * std::int64_t{margin.width}), static_cast<LONG>(l - 2 * std::int64_t{margin.length})};
    } else {
      GetInternlPaperPageSize(info, row, orientation, &size);
    }
    return size;
  };
  // The custom sizes are stored in wUserPaperWidth/Length, a user paper's size in the public part.
  const bool custom = IsCustomSize(dm->dm.dmPaperSize);
  const PaperExtent doc = pageSize(dm->dm.dmPaperSize, custom ? p.wUserPaperWidth : dm->dm.dmPaperWidth,
                                   custom ? p.wUserPaperLength : dm->dm.dmPaperLength);
  const PaperExtent sheet = (p.dwFitPage & kFitPageOn) ? pageSize(p.dwFitPaperID, p.wFitPaperWidth, p.wFitPaperLength) : doc;
  const std::int64_t w = doc.width, h = doc.length, W = sheet.width, H = sheet.length;
  if (w <= 0 || h <= 0) return 1;
  const std::int64_t o = (std::int64_t{p.dwOverlapWidth} * 3000 + 1270) / 2540;
  const std::int64_t X = p.dwCstmX, Y = p.dwCstmY;
  const std::int64_t a = (X * W - o * (X - 1)) * 100 / w;
  const std::int64_t b = (Y * H - o * (Y - 1)) * 100 / h;
  const std::int64_t c = (X * H - o * (X - 1)) * 100 / w;
  const std::int64_t d = (Y * W - o * (Y - 1)) * 100 / h;
  return std::min(a, b) < std::min(c, d) ? 2 : 1;
}

// ---- The merge -----------------------------------------------------------------------------

int MergeEnvironment(QVDEVMODE* out, QVDEVMODE* input) { return MergeEnvironment(out, input, sizeof(QVDEVMODE)); }

int MergeEnvironment(QVDEVMODE* out, void* inputBytes, std::size_t byteCount) {
  if (out == nullptr) return 1;
  Input input(inputBytes, byteCount);
  DEVMODEW& in = input.rec.dm;
  const DWORD inFields = in.dmFields;
  DEVMODEW& dm = out->dm;
  QVPRIVATE& priv = out->priv;

  // 1. The private part of a record of this driver and model, and the display fields.
  TerminateStrings(*out);
  if (std::size_t count = input.PrivateBytesFor(priv)) std::memcpy(&priv, &input.rec.priv, count);
  TerminateStrings(*out);
  TakeDisplayFields(dm, in);

  // 2. The model.
  ModelRecord* info = GetPrinterInfo(priv.szModelName);

  // 3. Layout mode, fit-to-page and installed options. The model's runtime finisher flag
  // follows the installed options; it chooses the custom-size limits of A3 printers, so the
  // limits are taken only after it is set.
  if (priv.dwFinishingMode > 2) priv.dwFinishingMode = 0;
  if (priv.dwFitPage & ~0x13u) priv.dwFitPage = 0;
  priv.wOptions &= kOptionsMask;
  if (info != nullptr) {
    if (priv.wOptions & kOptionFinisher)
      info->wFinisherType |= kFinisherInstalled;
    else
      info->wFinisherType &= static_cast<WORD>(~kFinisherInstalled);
  }
  FreeSizeLimits const* limits = info ? GetFreePaperInfo(info) : nullptr;

  // 4. Duplex needs the duplex unit.
  if (priv.wOptions & kOptionDuplex) {
    dm.dmFields |= DM_DUPLEX;
    if (!Within<SHORT>(in.dmDuplex, DMDUP_SIMPLEX, DMDUP_HORIZONTAL)) in.dmDuplex = DMDUP_SIMPLEX;
  } else {
    dm.dmFields &= ~DM_DUPLEX;
    in.dmDuplex = DMDUP_SIMPLEX;
  }
  input.WriteBack(offsetof(DEVMODEW, dmDuplex), in.dmDuplex);

  // 5. Orientation, copies, quality.
  if (inFields & DM_ORIENTATION)
    dm.dmOrientation = (in.dmOrientation == DMORIENT_LANDSCAPE) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  if (inFields & DM_COPIES) dm.dmCopies = Clamped<SHORT>(in.dmCopies, 1, 999);
  if (inFields & DM_PRINTQUALITY)
    dm.dmPrintQuality = Within<SHORT>(in.dmPrintQuality, -4, -1) ? in.dmPrintQuality
                                                                 : static_cast<SHORT>(GetDefaultQuality(info));

  if (info != nullptr) {
    // 6.-9. Paper, booklet and duplex paper, custom size, source.
    if (inFields & DM_PAPERSIZE) MergePaper(*out, in, info);
    // A super-long paper never prints at the finest quality, whether the input changes the
    // paper or only the quality.
    if (dm.dmPaperSize == kSuperLongPaperId || IsFold_MediaTypeAtThePaper(info, dm.dmPaperSize)) {
      if (dm.dmPrintQuality == -4) dm.dmPrintQuality = -3;
    }
    MergeBookletAndDuplexPaper(*out, input, info);
    MergePaperDimensionFlags(*out, in, inFields, limits);
    if (inFields & DM_DEFAULTSOURCE) MergeSource(dm, in.dmDefaultSource, info);
  }

  // 10.-11. Scale, TrueType option, colour, collation, and the fields taken as they are.
  MergeScale(*out, in, inFields);
  // The TrueType option is taken whether or not the input names it, so it is always checked.
  if (!Within<SHORT>(in.dmTTOption, DMTT_BITMAP, DMTT_DOWNLOAD_OUTLINE)) {
    in.dmTTOption = DMTT_DOWNLOAD;
    input.WriteBack(offsetof(DEVMODEW, dmTTOption), in.dmTTOption);
  }
  MergeColorAndCollate(*out, in, inFields);
  dm.dmDuplex = in.dmDuplex;
  dm.dmYResolution = in.dmYResolution;
  dm.dmTTOption = in.dmTTOption;

  // 12. Private ranges and the custom size.
  RepairPrivate(priv, info);
  ClampCustomSize(*out, limits);

  // 13. Derived fields.
  DeriveLayout(*out, info);

  // 14.-15. Colour matching, low-resolution option, black and screen.
  SetCCMParam(&priv);
  int quality = dm.dmPrintQuality;
  if (info != nullptr && GetInternalDPI(info, &quality) >= 600) priv.wLowResOption = 0;
  MargeScreen_Black(&priv);

  if (info != nullptr) {
    // 16.-17. Super-long paper and overlay background layouts.
    SetEffectiveSuperLong(priv, dm.dmPaperSize, info);
    // The super-long layout ends booklet and fit-to-page printing, so the job now prints on the
    // super-long paper itself: duplex only when that paper can be.
    if (MargeDevmode_for_SuperLongForm(out, info)) {
      MakeSimplexUnlessDuplexPaper(*out, input, info);
      dm.dmDuplex = in.dmDuplex;
    }
  }
  MargeDevmode_for_OverlayBkMode(out);
  if (info != nullptr) {
    // 18.-19. Sources, media, bin and finisher; long-edge feed.
    MakeSourcesConsistent(*out, info);
    SetLongEdgeFeed(*out, info);
  }
  RepairPublic(dm, info);
  return 1;
}

}  // namespace keld
