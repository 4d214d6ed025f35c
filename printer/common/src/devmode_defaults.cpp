// Building a job settings record from a model's defaults (keld/devmode_defaults.h).
#include "keld/devmode_defaults.h"

#include "keld/data_layer.h"
#include "keld/devmode_rules.h"
#include "keld/locale_paper.h"
#include "keld/model_layout.h"
#include "keld/paper_tables.h"

#include <win32/text.h>
#include <win32/winspool.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace keld {
namespace {

constexpr SHORT kLetterPaper = 1;
constexpr SHORT kA4Paper = 9;

struct DefaultPaper {
  SHORT id;
  SHORT width;   // 0.1 mm
  SHORT length;  // 0.1 mm
};

// The model's default paper: the paper order's default row of the active list. A model the
// layer does not know, or whose default row names no paper, takes the country's paper.
DefaultPaper DefaultPaperOf(ModelRecord const* info) {
  if (info) {
    const int row = static_cast<int>(info->paperList.dwDefault);
    PaperExtent size{};
    const int id = GetInternlPaperID(info, row);
    if (id != 0 && GetInternlPaper1Par10mmSize(info, row, &size)) {
      return {static_cast<SHORT>(id), static_cast<SHORT>(size.width), static_cast<SHORT>(size.length)};
    }
  }
  return isPaperDefaultLetter() ? DefaultPaper{kLetterPaper, 2159, 2794} : DefaultPaper{kA4Paper, 2100, 2970};
}

// One-hot page order code of a key value 0-3; other values take `fallback`.
DWORD OneHot(LONG value, DWORD fallback) { return value >= 0 && value <= 3 ? DWORD{1} << value : fallback; }

bool IsSuperLongPaper(int id) { return id == kSuperLongPaperId || (id >= 537 && id <= 575); }

SHORT Flag(bool on) { return on ? 1 : 0; }

// Copies a name into a 32-unit field, cut to 31 units. The name is read no further than that:
// a caller may pass the field of another record, which can fill all 32 units without a NUL.
void CopyName(LPCWSTR name, WCHAR (&field)[32]) {
  std::size_t n = 0;
  while (name && n + 1 < std::size(field) && name[n] != u'\0') ++n;
  win32::copy_truncated(std::u16string_view(name ? name : u"", n), field, std::size(field));
}

// Sets the paper's dimensions in the public part. The custom sizes carry the stored custom
// size; every other paper its table size.
void SetPaperDimensions(QVDEVMODE& r, ModelRecord const* info, DefaultPaper const& fallback) {
  DEVMODEW& dm = r.dm;
  const SHORT paper = dm.dmPaperSize;
  if (paper == kCustomPaperId || paper == kCustomPaperId263 || paper == kCustomEnvelopeId) {
    dm.dmPaperWidth = r.priv.wUserPaperWidth;
    dm.dmPaperLength = r.priv.wUserPaperLength;
  } else {
    PaperExtent size{};
    const int row = info ? SearchPaper(info, paper) : kPaperNotFound;
    if (row >= 0 && GetInternlPaper1Par10mmSize(info, row, &size)) {
      dm.dmPaperWidth = static_cast<SHORT>(size.width);
      dm.dmPaperLength = static_cast<SHORT>(size.length);
    } else {
      dm.dmPaperWidth = fallback.width;
      dm.dmPaperLength = fallback.length;
    }
  }
  // The two dimension flags say "custom size": they are set for paper 256 and no other.
  if (paper == kCustomPaperId) {
    dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  } else {
    dm.dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
  }
}

void RepairRanges(QVPRIVATE& p) {
  const WORD monoLow = p.wMonoScreen & 0x00FF;
  const WORD monoHigh = p.wMonoScreen & 0xFF00;
  if (monoLow > 3) p.wMonoScreen = static_cast<WORD>(monoHigh | 1);
  if (monoHigh != 0xFD00 && monoHigh != 0xFE00 && monoHigh != 0xFF00 && p.wMonoScreen > 0x05FF)
    p.wMonoScreen = static_cast<WORD>(0xFD00 | (p.wMonoScreen & 0x00FF));
  if (p.wMonoAdjust1 < 0 || p.wMonoAdjust1 > 255) p.wMonoAdjust1 = 128;
  if (p.wMonoAdjust2 < 0 || p.wMonoAdjust2 > 255) p.wMonoAdjust2 = 128;
  if (p.wImageMode < 0 || p.wImageMode > 5) p.wImageMode = 1;
  if (p.wScaleIndex < -1 || p.wScaleIndex > kZoomOtherIndex) p.wScaleIndex = -1;
  if (p.wRasterMode < 0 || p.wRasterMode > 4) {
    p.wRasterMode = 1;
    p.wRasterModeBase = 1;
  }
  if (p.wColorScreen < 0 || p.wColorScreen > 4) p.wColorScreen = 2;
  if (p.wMediaOption != 0 && p.wMediaOption != 1) p.wMediaOption = 0;
  if (p.wGraphicsMode < 0 || p.wGraphicsMode > 3) p.wGraphicsMode = 0;
  if (p.wTonerSave < 0 || p.wTonerSave > 2) p.wTonerSave = 0;
  if (p.wAdjust17a < 0 || p.wAdjust17a > 17) p.wAdjust17a = 0;
  if (p.wAdjust17b < 0 || p.wAdjust17b > 17) p.wAdjust17b = 0;
  if (p.wImageQualityMode < 0 || p.wImageQualityMode > 2) p.wImageQualityMode = 2;
  p.wReserved0D0 = 0;
  p.wColorSwitch &= 0x0003;
  p.wReserved0E4 = 1;
  if ((p.wPrintOption & 0x00FF) > 3) p.wPrintOption = static_cast<WORD>((p.wPrintOption & 0xFF00) | 1);
  if ((p.wPrintOption & 0xFF00) != 0x0100) p.wPrintOption &= 0x00FF;
  p.wReserved0F8 = 0;
}

}  // namespace

int AllDefaultQVDEVMODE(QVDEVMODE* record, ModelRecord* info, LPCWSTR deviceName, LPCWSTR modelName) {
  if (!record) return 0;
  QVDEVMODE& r = *record;
  DEVMODEW& dm = r.dm;
  QVPRIVATE& p = r.priv;

  // 1. A clean record with its names and stamps. The names are taken before the record is
  // cleared: a caller resetting a record to its defaults may pass the record's own names.
  WCHAR model[32] = {};
  WCHAR device[32] = {};
  CopyName(modelName, model);
  CopyName(deviceName, device);
  std::memset(record, 0, sizeof *record);
  std::memcpy(p.szModelName, model, sizeof model);
  std::memcpy(dm.dmDeviceName, device, sizeof device);
  dm.dmSpecVersion = kSpecVersion;
  dm.dmDriverVersion = kDriverVersion;
  dm.dmSize = kDevmodeSize;
  dm.dmDriverExtra = kDriverExtra;

  // The tables are found by the name as stored, so a name longer than the field still finds
  // the model it was cut to, as every later lookup by szModelName does.
  if (!info && p.szModelName[0]) {
    GetBinaryFileData(p.szModelName, nullptr);  // loads the model on first use
    info = GetPrinterInfo(p.szModelName);
  }
  DefaultsTable* table = p.szModelName[0] ? GetUIDefauleTBL(p.szModelName) : nullptr;
  const auto empty = std::make_unique<DefaultsTable>();
  if (!table) table = empty.get();
  DefaultsTable const& t = *table;
  const DWORD caps = info ? info->dwCapability : 0;
  const auto has = [caps](DWORD cap) { return (caps & cap) != 0; };

  // 2. Quality and paper.
  dm.dmPrintQuality = static_cast<SHORT>(GetDefaultQuality(info));
  const DefaultPaper paper = DefaultPaperOf(info);
  dm.dmPaperSize = paper.id;

  // 3. The private part from the defaults table. A monochrome model prints in black and white
  // whatever its data file says; the table the layer keeps says so too.
  if (has(kCapMonochrome) && table != empty.get()) table->UDcolormode = 2;

  p.dwFinishingMode = static_cast<DWORD>(t.UDdwFinishingMode);
  if (p.dwFinishingMode == 1 && (!has(kCapDuplex) || t.UDDuplex == 0)) p.dwFinishingMode = 0;
  const bool booklet = p.dwFinishingMode == 1;
  p.dwMultipage = static_cast<DWORD>(t.UDmultipage);
  SetNupLayout(&p);
  p.dwNupOrder = OneHot(t.UDmultiPort, 0x1) | (OneHot(t.UDmultiLand, 0x2) << 16);
  p.dwPageBorder = static_cast<DWORD>(t.UDdwPageBorder);
  p.dwSignature = t.UDdwSignature;
  p.dwBookletFlags = (t.UDRightToLeft ? 0x02u : 0u) | (t.UD2UP ? 0x20u : 0u);
  p.dwFitPaperID = paper.id;
  p.dwFitPage = t.UDfitpage ? kFitPageOn : 0;
  p.wFitPaperWidth = paper.width;
  p.wFitPaperLength = paper.length;
  p.dwEnlarge = static_cast<DWORD>(t.UDEnlarge);
  p.dwPosterPieces = PosterPiecesOf(p.dwEnlarge);
  p.dwCstmX = static_cast<DWORD>(t.UDCstmX);
  p.dwCstmY = static_cast<DWORD>(t.UDCstmY);
  p.dwPosterFlags = (t.UDDirectionAuto ? kPosterAutoDirection : 0) | (t.UDDirectionPort ? kPosterPortrait : 0) |
                    (t.UDRegistMarks ? kPosterRegistMarks : 0) | (t.UDOverlap ? kPosterOverlap : 0);
  p.dwRegistColor = t.UDdwRegistColor;
  p.dwOverlapWidth = static_cast<DWORD>(t.UDOverlapWidth);

  p.wMonoScreen = 1;
  p.wMonoAdjust1 = 128;
  p.wImageMode = 1;
  p.wColorSwitch = Flag(t.UDfColor == 1);
  p.wMonoAdjust2 = 128;
  p.wImageQualityMode = 2;
  p.wUserPaperWidth = paper.width;
  p.wUserPaperLength = paper.length;
  p.wScaleIndex = kZoomTypedIndex;
  p.wRasterMode = 1;
  p.wReserved0E4 = 1;
  p.wMemorySwitch = 1;
  p.wColorScreen = 2;
  const int media = info ? GetMediatypeID(info, static_cast<int>(info->mediaTypeList.dwDefault)) & 0x0F : 0;
  p.wMediaType = static_cast<WORD>(media | (media << 4));
  p.wPrintOption = 1;
  p.wRasterModeBase = 1;
  p.wTonerSave = t.UDTonerSave;
  p.wWatermark = t.wWatermark;
  win32::copy_truncated(win32::wview_bounded(t.szWatermarkID), p.szWatermark, std::size(p.szWatermark));
  p.wAutoTray = Flag(t.UDautotray != 0);
  p.wLandDirect = Flag(t.UDLandDirect == 0);
  p.wReserved24A = 1;
  p.wResFontSwitch = Flag(!has(kCapResidentFont));
  p.wFontSubst = Flag(has(kCapFontSubstitution));
  p.wResFontMode = has(kCapResidentFont) ? 2 : 1;
  if (info) {
    int quality = dm.dmPrintQuality;
    const int dpi = GetInternalDPI(info, &quality);
    p.dwPrinterMemory = ConvertPrintMemToSize(info, ConvertPrintMemToID(info->dwDefAvlMemory), dpi);
  }
  p.wBandArea_Nup = t.UDBandArea_Nup;
  p.wBandArea_BookLet = has(kCapDuplex) ? t.UDBandArea_BookLet : SHORT{0};
  p.wBandArea = booklet ? t.UDBandArea_BookLet : t.UDBandArea_Nup;
  p.wBandWidth_Nup = t.UDBandWidth_Nup;
  p.wBandWidth_BookLet = t.UDBandWidth_BookLet;
  p.wBandWidth = booklet ? t.UDBandWidth_BookLet : t.UDBandWidth_Nup;
  // Colour printing starts on only on models with resident fonts (unless the colour mode is
  // monochrome); on the others it starts off until the image page's colour-mode buttons or a
  // merged switch of dmColor to colour turn it on.
  p.wColorPrint = has(kCapResidentFont) ? Flag(t.UDcolormode != 2) : SHORT{0};
  p.wBlackGeneration = t.UDBlackFinish == 2 ? 0 : 1;
  p.wImageColorSwitch = 1;
  p.wHalftone = t.UDhalftone;
  p.wColorAdjust = t.UDcoloradjust;
  p.wColorAdjustOpt = t.UDcoloradjustOpt;
  p.wJobType = t.UDwJobType;
  p.wOutputBin = t.UDOutputBin;
  p.wOptions = static_cast<WORD>((t.UDFinisher ? kOptionFinisher : 0) | (t.UDHdd ? kOptionHdd : 0) |
                                 (t.UDDuplex ? kOptionDuplex : 0));
  p.wSourceOption = static_cast<WORD>(t.UDSouceOption);
  p.wColorModeCode = t.UDcolormode == 0 ? 3 : 0;
  p.dwJobKeyFlags = 2u | (t.UDdwJobTypeOption ? 1u : 0u);
  p.wBlackMode = t.UDBlackFinish == 2 ? 3 : t.UDBlackFinish == 1 ? 0 : 1;
  p.wOverlayMode = static_cast<SHORT>(t.lOverlayMode);
  p.wUserColorAdjust = 1;
  p.wCollate = Flag(t.UDfCollate == 1);
  p.wColorProcessMode = t.UDColorProcessMode;
  p.wImageThinOut = t.UDImageThinOut;
  p.wPortDirect = Flag(t.UDPortDirect != 0);
  p.wCopyLimit = 2;
  p.wOverPrint = t.UDfOverPrint;
  p.dwFinisherMode = t.dwFinisherMode;
  p.wCoverPrint = t.UDCoverPrint;
  p.wSourceCover = t.UDSource_Cover;  // the table keeps it as a source identifier already
  p.wCoverPrintThick = t.UDCoverPrintThick;
  p.wPaperOption1 = t.wPaperOption1;
  p.wPaperOption2 = t.wPaperOption2;
  p.wMPFisManual = t.UDMPFisManual;
  p.wEnvWarningDlg = t.UDEnvWarningDlg;
  p.wFreeHdd_General32 = t.UDFreeHdd_General32;
  p.wFreeMem_General32 = t.UDFreeMem_General32;
  p.wFreeGdi_General32 = t.UDFreeGdi_General32;
  p.wFreeHdd_DTP32 = t.UDFreeHdd_DTP32;
  p.wFreeMem_DTP32 = t.UDFreeMem_DTP32;
  p.wFreeGdi_DTP32 = t.UDFreeGdi_DTP32;
  p.wDriverSetting_Pinfof = t.UDDriverSetting_Pinfof;
  p.wEnableEnv = t.UDEnableEnv;

  // 4. The public part.
  dm.dmOrientation = t.UDOrientation;
  dm.dmDefaultSource = static_cast<SHORT>(GetDefaultSource(info));
  dm.dmCopies = t.UDCopies;
  dm.dmScale = t.UDdmScale;
  dm.dmColor = t.UDfColor == 1 && t.UDcolormode != 2 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  // A model that cannot print both sides has no duplex setting at all (0). On one that can,
  // the model's duplex default stands while the unit is installed; without the unit the job
  // is simplex.
  dm.dmDuplex = 0;
  if (has(kCapDuplex)) {
    const bool installed = (p.wOptions & kOptionDuplex) != 0;
    dm.dmDuplex = installed && t.UDdmDuplex >= 1 && t.UDdmDuplex <= 3 ? t.UDdmDuplex : DMDUP_SIMPLEX;
  }
  dm.dmTTOption = t.UDOUTorBIT ? DMTT_DOWNLOAD : DMTT_DOWNLOAD_OUTLINE;

  // 5. Detail, black finish, colour density and super-long settings, then the black and
  // screen choice that depends on the black finish, then the fields and collation.
  p.wDetailFlags = static_cast<WORD>(
      (t.UDfDriverExpand ? kDetailDriverExpand : 0) | (t.UDAdjLine ? kDetailAdjLine : 0) |
      (t.UDAP_Collate ? kDetailAppCollate : 0) | (t.UDMaintenanceCycle ? kDetailMaintenance : 0) |
      (t.UDJobSpool ? kDetailJobSpool : 0) | (t.UDTIFF ? kDetailTIFF : 0) | (t.UDSpoolEMF ? kDetailSpoolEMF : 0));
  WORD finish = 0;
  if (has(kCapMKK)) {
    finish = t.UDBlackFinish == 2 ? 4 : t.UDBlackFinish == 1 ? 2 : 1;
    if (t.UDAlMatte) finish |= kBlackFinishOverGen0;
  }
  if (t.UDRop_MultiColor) finish |= kBlackFinishScreen;
  p.wBlackFinish = finish;
  if (t.UDCMYDensity == 0 || t.UDCMYDensity == 16 || t.UDCMYDensity == 17 || t.UDCMYDensity == 18)
    p.wCMYDensity = t.UDCMYDensity;
  p.wColorDensity = t.UDColorDensity;
  p.wFeedFlags = static_cast<WORD>((t.UDsizechk ? kFeedSizeCheck : 0) |
                                   (t.UDLongEdge && has(kCapA3Printer) ? kFeedLongEdge : 0));
  p.wSLP_PaperCut = t.UDPaperCut;
  p.wSLP_PaperWidth = t.wPaper1Width;
  p.wSLP_PaperLength = t.wPaper1Length;
  p.wSLP_PrtMode = t.UDSLP_PrtMode;
  p.wSLP_AdjMode = t.UDSLP_AdjMode;
  p.lSLP_Start = t.UDSLP_Start;
  p.lSLP_Cut = t.UDSLP_Cut;
  p.wSLP_Margin = t.UDSLP_Margin;
  p.wSLP_PaperCutEff = t.UDPaperCut;
  p.wSLP_PrtModeEff = t.UDSLP_PrtMode;
  p.wSLP_AdjModeEff = t.UDSLP_AdjMode;
  p.lSLP_StartEff = t.UDSLP_Start;
  p.lSLP_CutEff = t.UDSLP_Cut;
  p.wSLP_MarginEff = t.UDSLP_Margin;
  p.lSLP_StartMil = SLPDotsToMil(t.UDSLP_Start);
  p.lSLP_CutMil = SLPDotsToMil(t.UDSLP_Cut);
  p.wSLP_MarginMil = static_cast<WORD>(std::min<LONG>(SLPDotsToMil(t.UDSLP_Margin), 0xFFFF));
  MargeScreen_Black(&p);

  dm.dmFields = kDefaultFields;
  const SHORT collate = t.UDfCollate;
  SetCollateStatus(&dm, &p, &collate);
  // A unit marked installed on a model without the capability still names a valid value.
  if (p.wOptions & kOptionDuplex) {
    dm.dmFields |= DM_DUPLEX;
    if (dm.dmDuplex == 0) dm.dmDuplex = DMDUP_SIMPLEX;
  }

  // 6. Repairs of the public choices and of the stored custom size.
  if (dm.dmOrientation != DMORIENT_PORTRAIT && dm.dmOrientation != DMORIENT_LANDSCAPE)
    dm.dmOrientation = DMORIENT_PORTRAIT;
  if (dm.dmPrintQuality < -4 || dm.dmPrintQuality > -1) dm.dmPrintQuality = static_cast<SHORT>(GetDefaultQuality(info));
  if (info && SearchPaper(info, dm.dmPaperSize) < 0) dm.dmPaperSize = paper.id;
  if (FreeSizeLimits const* limits = info ? GetFreePaperInfo(info) : nullptr) {
    if (p.wUserPaperWidth < limits->wMinWidthMM || p.wUserPaperWidth > limits->wMaxWidthMM ||
        p.wUserPaperLength < limits->wMinLengthMM || p.wUserPaperLength > limits->wMaxLengthMM) {
      p.wUserPaperWidth = p.wFitPaperWidth = paper.width;
      p.wUserPaperLength = p.wFitPaperLength = paper.length;
    }
  }

  // 7. The paper's dimensions and the super-long flag.
  SetPaperDimensions(r, info, paper);
  p.dwPaperFlags = IsSuperLongPaper(dm.dmPaperSize) ? kPaperFlagSuperLong : 0;

  // 8. Source and copies.
  if (SearchSource(info, dm.dmDefaultSource) < 0 && SearchPaperType(info, dm.dmDefaultSource) < 0)
    dm.dmDefaultSource = static_cast<SHORT>(GetDefaultSource(info));
  if (dm.dmCopies < 1 || dm.dmCopies > 999) dm.dmCopies = 1;

  // 9. Range repairs.
  RepairRanges(p);

  // 10. Scale. A scale outside 25-400 (from the preset or from the data file) is replaced by
  // the model's default, and by 100 when that is out of range too.
  const SHORT defaultScale = t.UDdmScale >= kMinScale && t.UDdmScale <= kMaxScale ? t.UDdmScale : SHORT{100};
  if (p.wScaleIndex == kZoomTypedIndex) {
    dm.dmScale = t.UDdmScale;
  } else if (p.wScaleIndex != kZoomOtherIndex) {
    dm.dmScale = kZoomPresets[p.wScaleIndex];
  }
  if (dm.dmScale < kMinScale || dm.dmScale > kMaxScale) {
    dm.dmScale = defaultScale;
    if (p.wScaleIndex != kZoomTypedIndex) p.wScaleIndex = 0;
  }
  if (t.UDScaleField) {
    dm.dmFields |= DM_SCALE;
  } else {
    dm.dmFields &= ~DM_SCALE;
  }

  // 11. Compression and the overlay background mode.
  p.wCompressionSupport = t.wCompressionSupport;
  p.wCompressionLevel = t.wCompressionLevel;
  p.wBkOverlay = t.UDBkOverlay & 1;
  return 1;
}

int SetDefaultQVDEVMODE(QVDEVMODE* record, LPCWSTR deviceName, HANDLE printer) {
  if (!record || !printer) return 0;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return 0;
  // A buffer of DRIVER_INFO_2W alignment holding the structure and its strings.
  const std::size_t words = (needed + sizeof(DRIVER_INFO_2W) - 1) / sizeof(DRIVER_INFO_2W);
  const auto buffer = std::make_unique<DRIVER_INFO_2W[]>(words);
  if (!GetPrinterDriverW(printer, nullptr, 2, reinterpret_cast<LPBYTE>(buffer.get()),
                         static_cast<DWORD>(words * sizeof(DRIVER_INFO_2W)), &needed)) {
    return 0;
  }
  DRIVER_INFO_2W const& driver = buffer[0];
  if (!driver.pName) return 0;
  return AllDefaultQVDEVMODE(record, nullptr, deviceName, driver.pName);
}

}  // namespace keld
