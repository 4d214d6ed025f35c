/*
 * Creates device records for the engine and answers its driver-level calls. DrvEnablePDEV reads
 * the printer's driver information into a probe record, loads the model under a shared lock,
 * merges and normalises the caller's job settings, sets page geometry and then, by mode, builds
 * the dither matrix (raster) or opens font data and the module's own file (HP-GL/2). After the
 * lock is released it fills GDIINFO and DEVINFO, reads printer data values and copies the results
 * out. Every failure after allocation frees the record through Fail, which also sets the last
 * error. Records are recognised by two matching signatures.
 */
#include "enable.h"

#include "dither.h"
#include "g_zevpcl.h"

#include <keld/data_layer.h>
#include <keld/device_fonts.h>
#include <keld/devmode_defaults.h>
#include <keld/devmode_merge.h>
#include <keld/model_layout.h>
#include <keld/paper_tables.h>

#include <win32/error.h>
#include <win32/module.h>
#include <win32/registry.h>
#include <win32/text.h>
#include <win32/winspool.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

namespace keld::render {

// ---- The driver ---------------------------------------------------------------------------

namespace {

template <typename F>
PFN Entry(F f) {
  // Through the generic function type, which converts to and from every other.
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

// The array is sized by kDriverFunctionCount; an entry too many fails to compile, and one too few
// leaves a zeroed entry at the end.
DRVFN const kFunctions[kDriverFunctionCount] = {
    {INDEX_DrvEnablePDEV, Entry(&DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Entry(&DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Entry(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DrvDisableSurface)},
    {INDEX_DrvDitherColor, Entry(&DrvDitherColor)},
    {INDEX_DrvStartPage, Entry(&DrvStartPage)},
    {INDEX_DrvStartDoc, Entry(&DrvStartDoc)},
    {INDEX_DrvSendPage, Entry(&DrvSendPage)},
    {INDEX_DrvEndDoc, Entry(&DrvEndDoc)},
    {INDEX_DrvStartBanding, Entry(&DrvStartBanding)},
    {INDEX_DrvNextBand, Entry(&DrvNextBand)},
    {INDEX_DrvBitBlt, Entry(&DrvBitBlt)},
    {INDEX_DrvStretchBlt, Entry(&DrvStretchBlt)},
    {INDEX_DrvStretchBltROP, Entry(&DrvStretchBltROP)},
    {INDEX_DrvRealizeBrush, Entry(&DrvRealizeBrush)},
    {INDEX_DrvCopyBits, Entry(&DrvCopyBits)},
    {INDEX_DrvStrokePath, Entry(&DrvStrokePath)},
    {INDEX_DrvFillPath, Entry(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&DrvStrokeAndFillPath)},
    {INDEX_DrvTextOut, Entry(&DrvTextOut)},
    {INDEX_DrvQueryFont, Entry(&DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Entry(&DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Entry(&DrvQueryFontData)},
    {INDEX_DrvEscape, Entry(&DrvEscape)},
    {INDEX_DrvDrawEscape, Entry(&DrvDrawEscape)},
    {INDEX_DrvPaint, Entry(&DrvPaint)},
    {INDEX_DrvGetGlyphMode, Entry(&DrvGetGlyphMode)},
    {INDEX_DrvQueryAdvanceWidths, Entry(&DrvQueryAdvanceWidths)},
};

}  // namespace

DRVFN const* DriverFunctions() { return kFunctions; }

// Only DRVQUERY_USERMODE is answered. needed is set before the buffer check, so a caller with no
// buffer or a short one learns the size along with FALSE and can call again.
BOOL QueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed) {
  if (query != DRVQUERY_USERMODE || !needed) return FALSE;
  *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) return FALSE;
  DWORD const userMode = 1;
  std::memcpy(buffer, &userMode, sizeof userMode);
  return TRUE;
}

BOOL EnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  // Engines older than the NT4 interface and short DRVENABLEDATA records are refused. The const
  // cast is only there because the structure's field is not const.
  if (engineVersion < DDI_DRIVER_VERSION_NT4 || size < sizeof(DRVENABLEDATA) || !data) return FALSE;
  data->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  data->c = kDriverFunctionCount;
  data->pdrvfn = const_cast<DRVFN*>(kFunctions);
  // The shared glyph set of downloaded fonts belongs to the text path; nothing to build yet.
  return TRUE;
}

// EnableDriver allocates nothing, so there is nothing to release.
void DisableDriver() {}

// ---- The record ---------------------------------------------------------------------------

BOOL bValidatePDEV(PDEV const* p) {
  // Null fails, and both signatures must match before any other field of the record is trusted.
  return p && p->signature1 == kPdevSignature && p->signature2 == kPdevSignature;
}

// The record may hang off either handle of the surface. dhpdev is tried first, and each candidate
// must pass the signature check before it is returned.
PDEV* PdevOfSurface(SURFOBJ* pso) {
  if (!pso) return nullptr;
  if (auto* p = reinterpret_cast<PDEV*>(pso->dhpdev); bValidatePDEV(p)) return p;
  if (auto* p = reinterpret_cast<PDEV*>(pso->dhsurf); bValidatePDEV(p)) return p;
  return nullptr;
}

// Both conditions must hold: the surface carries this record in dhsurf and is the device's own
// surface handle.
BOOL IsOwnSurface(PDEV const* p, SURFOBJ* pso) {
  return pso && reinterpret_cast<PDEV const*>(pso->dhsurf) == p && pso->hsurf == p->surface;
}

// All fields are zeroed, then the cached pen, line, fill, palette, pattern and font selections are
// set to -1 to mark them unset, distinct from the zero every other field gets.
void InitCGS(GraphicsState* cgs) {
  *cgs = GraphicsState{};
  cgs->penColor = cgs->penWidth = cgs->lineType = cgs->fillType = -1;
  cgs->palette = cgs->pattern = cgs->font = -1;
}

void CopyCGS(GraphicsState* to, GraphicsState const* from) { *to = *from; }

// ---- Device creation ----------------------------------------------------------------------

namespace {

// The printer's driver information, level 2: the first call must ask for the size.
bool ReadDriverInfo(PDEV* p, HANDLE printer, std::u16string& dataFile) {
  // The sizing call must fail with ERROR_INSUFFICIENT_BUFFER. Success, or any other error, leaves
  // no size to allocate. The names are truncated to the record's fixed arrays, and the data file
  // is optional.
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return false;
  auto const* info = reinterpret_cast<DRIVER_INFO_2W const*>(buffer.data());
  if (!info->pName) return false;
  win32::copy_truncated(win32::wview(info->pName), p->modelName, std::size(p->modelName));
  win32::copy_truncated(win32::wview(info->pDriverPath), p->driverPath, std::size(p->driverPath));
  if (info->pDataFile) dataFile = info->pDataFile;
  return true;
}

// Merges the caller's job settings into the model's defaults. The caller's bytes are taken as
// their header says (dmSize + dmDriverExtra); the merge reads no further and repairs the rest.
void MergeCallerDevmode(PDEV* p, DEVMODEW* caller, LPCWSTR deviceName) {
  SetDefaultQVDEVMODE(&p->devmode, deviceName, p->printer);
  // The caller's settings are used only if dmSize reaches dmFields. For example, dmSize 220 with
  // dmDriverExtra 100 lets the merge read 320 bytes. Otherwise the defaults are merged with
  // themselves so the merge can repair them.
  if (caller && caller->dmSize >= offsetof(DEVMODEW, dmFields)) {
    std::size_t const bytes = std::size_t(caller->dmSize) + caller->dmDriverExtra;
    MergeEnvironment(&p->devmode, caller, bytes);
  } else {
    MergeEnvironment(&p->devmode, &p->devmode, sizeof p->devmode);
  }
}

void TakeResolution(PDEV* p) {
  // GetInternalDPI may change code, and the changed code then selects the resolution option. A DPI
  // other than 300, 600 or 1200 falls back to 600, and a negative option becomes 0.
  int code = p->devmode.dm.dmPrintQuality;
  int const dpi = GetInternalDPI(p->model, &code);
  p->dpi = (dpi == 300 || dpi == 600 || dpi == 1200) ? dpi : 600;
  int const options = GetInternalResOption(p->model, code, 0);
  p->resOptions = options < 0 ? 0 : options;
}

// The data layer keeps one block of loaded models per module and writes into it as it is
// used (loading a model, the model record's finisher flag that a merge sets for the job, the
// record's type bit), so devices created on several threads at once take turns while they
// read the model data and build their job settings and page geometry.
std::mutex g_dataLayer;

// Null is the failure value the engine expects from DrvEnablePDEV.
DHPDEV Fail(PDEV* p, LONG error) {
  if (p) FreePdev(p);
  SetLastError(error);
  return nullptr;
}

}  // namespace

void NormaliseDevmode(PDEV* p) {
  DEVMODEW& dm = p->devmode.dm;
  QVPRIVATE& q = p->devmode.priv;
  // Job type 1 with at most one copy drops to 0, and a colour setting of 0 becomes 8.
  if (q.wJobType == 1 && dm.dmCopies <= 1) q.wJobType = 0;
  if (q.wColorPrint == 0) q.wColorPrint = 8;
  // Finishing mode 1 forces vertical duplex and sets the page layout: with flag 0x20 it is 4 pages
  // in 2 columns by 2 rows, otherwise 2 pages in 1 column by 2 rows.
  if (q.dwFinishingMode == 1) {
    dm.dmDuplex = DMDUP_VERTICAL;
    bool const two = q.dwBookletFlags & 0x20;
    q.dwNupPages = two ? 4 : 2;
    q.dwNupColumns = two ? 2 : 1;
    q.dwNupRows = 2;
  } else if (q.dwFinishingMode == 2) {
    // When fit-page is off, the fit paper is taken from the job's paper and user size. Bit 0x10 of
    // the band area is cleared, and the layout becomes a single page.
    if (!(q.dwFitPage & kFitPageOn)) {
      q.dwFitPaperID = dm.dmPaperSize;
      q.wFitPaperWidth = q.wUserPaperWidth;
      q.wFitPaperLength = q.wUserPaperLength;
    }
    q.wBandArea &= ~0x10;
    q.wDetailFlags |= kDetailDriverExpand;
    q.dwNupPages = q.dwNupColumns = q.dwNupRows = 1;
  }
  int paper = dm.dmPaperSize;
  // Ids from 537 to 575 become the super-long id. Ids above it, or the custom id, become one of
  // two custom ids chosen by wPaperOption. The fit paper is mapped the same way, but chosen by
  // kFitPageEnvelope.
  if (paper >= 537 && paper <= 575) dm.dmPaperSize = kSuperLongPaperId;
  else if (paper > kSuperLongPaperId || paper == kCustomPaperId)
    dm.dmPaperSize = q.wPaperOption ? kCustomEnvelopeId : kCustomPaperId263;
  int const fit = q.dwFitPaperID;
  if (fit > kSuperLongPaperId || fit == kCustomPaperId)
    q.dwFitPaperID = (q.dwFitPage & kFitPageEnvelope) ? kCustomEnvelopeId : kCustomPaperId263;
  p->scaling = 1000;
  // Only a zoom of 1–99 moves into p->scaling, in thousandths: dmScale 75 gives scaling 750, and
  // dmScale goes back to 100.
  if (q.wZoomSwitch && dm.dmScale > 0 && dm.dmScale < 100) {
    p->scaling = dm.dmScale * 10;
    dm.dmScale = 100;
  }
  // A scale of 0 or less would divide by zero in the capabilities; the merge keeps it in range,
  // this only guards the arithmetic.
  if (dm.dmScale <= 0) dm.dmScale = 100;
}

// Each value is optional. Banding is accepted only as an exact DWORD below 32, and is 0 otherwise.
void GetRegData(PDEV* p) {
  DWORD type = 0, needed = 0, value = 0;
  p->banding = 0;
  if (GetPrinterDataW(p->printer, u"Banding", &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) ==
          ERROR_SUCCESS &&
      needed == sizeof value && value < 32)
    p->banding = value;
  p->charRotate = 0;
  value = 0;
  if (GetPrinterDataW(p->printer, u"CharRotate", &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) ==
          ERROR_SUCCESS &&
      needed == sizeof value)
    p->charRotate = value;
  p->defaultFont[0] = 0;
  needed = 0;
  // The first call only sizes the value. At most 31 characters are copied and a terminator is
  // added, so defaultFont must hold 32.
  GetPrinterDataW(p->printer, u"DefaultFont", &type, nullptr, 0, &needed);
  if (needed >= sizeof(WCHAR)) {
    std::vector<BYTE> face(needed);
    if (GetPrinterDataW(p->printer, u"DefaultFont", &type, face.data(), needed, &needed) == ERROR_SUCCESS) {
      std::size_t const chars = std::min<std::size_t>(needed / sizeof(WCHAR), 31);
      std::memcpy(p->defaultFont, face.data(), chars * sizeof(WCHAR));
      p->defaultFont[chars] = 0;
    }
  }
}

void FillDevCaps(PDEV const* p, GDIINFO* caps) {
  *caps = GDIINFO{};
  LONG const scale = p->devmode.dm.dmScale > 0 ? p->devmode.dm.dmScale : 100;
  // Physical page in 0.01 mm.
  LONGLONG const physW = LONGLONG(p->pageWidth) * 2540 / p->dpi;
  LONGLONG const physH = LONGLONG(p->pageHeight) * 2540 / p->dpi;
  caps->ulVersion = 0x500;
  caps->ulTechnology = 2;  // raster printer
  caps->ulHorzSize = ULONG(physW / scale);
  caps->ulVertSize = ULONG(physH / scale);
  caps->ulHorzRes = ULONG(p->printWidth);
  caps->ulVertRes = ULONG(p->printHeight);
  caps->cBitsPixel = 24;
  caps->cPlanes = 1;
  caps->ulNumColors = 8;
  caps->flRaster = 0;
  // This is dots per inch scaled by dmScale. With printWidth 4960, physW 20997 and scale 100: 4960
  // × 100 × 254 / 20997 / 10 = 600. At scale 50 it gives 300, while the size doubles to 419 mm.
  ULONG const logPixels = physW > 0 ? ULONG(LONGLONG(p->printWidth) * scale * 254 / physW / 10) : ULONG(p->dpi);
  caps->ulLogPixelsX = caps->ulLogPixelsY = logPixels;
  caps->ulAspectX = caps->ulAspectY = 500;
  caps->ulAspectXY = 707;
  caps->xStyleStep = caps->yStyleStep = 1;
  // At 600 dpi the step is 24.
  caps->denStyleStep = p->dpi / 25;
  caps->ptlPhysOffset = {p->offsetX, p->offsetY};
  caps->szlPhysSize = {p->pageWidth, p->pageHeight};
  COLORINFO& ci = caps->ciDevice;
  ci.Red = {6380, 3350, 0};
  ci.Green = {2345, 6075, 0};
  ci.Blue = {1410, 932, 0};
  ci.Cyan = {2000, 2450, 0};
  ci.Magenta = {5210, 2100, 0};
  ci.Yellow = {4750, 5100, 0};
  ci.AlignmentWhite = {3127, 3290, 0};
  ci.RedGamma = ci.GreenGamma = ci.BlueGamma = 12500;
  ci.MagentaInCyanDye = 585;
  ci.YellowInCyanDye = 120;
  ci.MagentaInYellowDye = 10000;
  caps->ulDevicePelsDPI = 0;
  caps->ulHTOutputFormat = HT_FORMAT_24BPP;
  if (p->raster) {
    caps->flTextCaps = 0;
    caps->ulPrimaryOrder = PRIMARY_ORDER_CBA;
    // Cells of 24 or 32 use a user pattern, and any width other than 8, 12 or 16 uses the
    // supercell.
    switch (p->ditherCellWidth) {
      case 8: caps->ulHTPatternSize = HT_PATSIZE_8x8_M; break;
      case 12: caps->ulHTPatternSize = HT_PATSIZE_12x12_M; break;
      case 16: caps->ulHTPatternSize = HT_PATSIZE_16x16_M; break;
      case 24:
      case 32: caps->ulHTPatternSize = HT_PATSIZE_USER; break;
      default: caps->ulHTPatternSize = HT_PATSIZE_SUPERCELL_M;
    }
    caps->flHTFlags = 0;
  } else {
    caps->flTextCaps = 0x1817;
    caps->ulPrimaryOrder = PRIMARY_ORDER_ABC;
    caps->ulHTPatternSize = HT_PATSIZE_6x6_M;
    caps->flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  }
}

namespace {

void SetFace(LOGFONTW& font, char16_t const* face) {
  win32::copy_truncated(win32::wview(face), font.lfFaceName, std::size(font.lfFaceName));
}

// HP-GL/2 mode may not journal the page (the engine replays nothing) unless a layout needs the
// whole page first.
bool MayDontJournal(QVPRIVATE const& q) {
  // Mode 1 qualifies only with a nonzero page count. Otherwise mode 2, super-long paper, any
  // layout option, watermark bit 0 and the EMF spool flag each rule it out.
  if (q.dwFinishingMode == 1) return q.dwBookletPageCount != 0;
  return q.dwFinishingMode != 2 && !(q.dwPaperFlags & kPaperFlagSuperLong) && q.dwLayoutOption == 0 &&
         !(q.wWatermark & 1) && !(q.wDetailFlags & kDetailSpoolEMF);
}

}  // namespace

BOOL FillDevInfo(PDEV* p, DEVINFO* info) {
  *info = DEVINFO{};
  QVPRIVATE const& q = p->devmode.priv;
  info->iDitherFormat = BMF_24BPP;
  if (p->raster) {
    info->flGraphicsCaps = 0x200430;
    info->cxDither = USHORT(p->ditherCellWidth);
    info->cyDither = USHORT(p->ditherCellHeight);
  } else {
    // Bit 0x2000 is added only when MayDontJournal agrees.
    info->flGraphicsCaps = MayDontJournal(q) ? 0x211F : 0x11F;
    int const fonts = p->fontData ? GetDevFontCount(p->fontData) : 0;
    info->cFonts = ULONG(std::max(fonts, 0));
    if (fonts > 0) {
      LOGFONTW& font = info->lfDefaultFont;
      // Ten points at the device's DPI, rounded to nearest by the added 36: at 600 dpi, -(6036)/72
      // gives -83.
      font.lfHeight = -(p->dpi * 10 + 36) / 72;
      font.lfWeight = 400;
      font.lfPitchAndFamily = 49;
      // The variable font takes pitch 34 and Helvetica. The fixed font keeps pitch 49 and takes
      // Courier. The default font keeps no face unless one was read from the printer's data.
      info->lfAnsiVarFont = font;
      info->lfAnsiVarFont.lfPitchAndFamily = 34;
      SetFace(info->lfAnsiVarFont, u"Helvetica");
      info->lfAnsiFixFont = font;
      SetFace(info->lfAnsiFixFont, u"Courier");
    }
  }
  if (p->defaultFont[0]) {
    SetFace(info->lfDefaultFont, p->defaultFont);
    info->lfDefaultFont.lfCharSet = 1;
  }
  // The palette is created once and kept in the record. A failed creation makes the whole call
  // FALSE.
  if (!p->palette) p->palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  info->hpalDefault = p->palette;
  return p->palette != nullptr;
}

}  // namespace keld::render

using namespace keld;
using namespace keld::render;

extern "C" DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns, ULONG capsSize,
                                ULONG* caps, ULONG devInfoSize, DEVINFO* devInfo, HDEV, LPWSTR deviceName,
                                HANDLE printer) {
  if (!printer || !deviceName || !caps || !devInfo) return Fail(nullptr, ERROR_INVALID_PARAMETER);
  // Driver information goes into a stack probe first, so a failure there has nothing to free.
  PDEV probe{};
  std::u16string dataFile;
  // A zero last error is reported as ERROR_INVALID_HANDLE.
  if (!ReadDriverInfo(&probe, printer, dataFile)) return Fail(nullptr, GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE);
  // The lock is held from model loading through geometry and dither or font setup. It is released
  // before the steps that use only the record.
  std::unique_lock<std::mutex> dataLayer(g_dataLayer);
  GetBinaryFileDataEx(probe.modelName, nullptr, FALSE);
  ModelRecord* model = GetPrinterInfo(probe.modelName);
  // A null model record is the failure; the loader's own result is not checked.
  if (!model) return Fail(nullptr, ERROR_FILE_NOT_FOUND);

  auto* p = static_cast<PDEV*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(PDEV), kTagPdev));
  if (!p) return Fail(nullptr, ERROR_NOT_ENOUGH_MEMORY);
  // The signatures are set immediately so that validation of this record succeeds from here on.
  p->signature1 = p->signature2 = kPdevSignature;
  std::memcpy(p->modelName, probe.modelName, sizeof p->modelName);
  std::memcpy(p->driverPath, probe.driverPath, sizeof p->driverPath);
  p->printer = printer;
  p->model = model;
  InitCGS(&p->cgs);
  InitPageSetup(&p->setup);
  MergeCallerDevmode(p, devmode, deviceName);
  // The mode is read from the merged settings, so it must follow the merge.
  p->raster = p->devmode.priv.wResFontSwitch != 0;
  TakeResolution(p);
  NormaliseDevmode(p);
  // dmCopies of 0 or less gives 1 copy.
  p->copies = ULONG(std::max<SHORT>(p->devmode.dm.dmCopies, 1));
  if (!SetFormMetrics(p)) return Fail(p, ERROR_INVALID_PARAMETER);
  p->modelCapability = model->dwCapability;
  p->modelFinisher = model->wFinisherType;

  if (p->raster) {
    if (!InitDitherPat(p)) return Fail(p, ERROR_NOT_ENOUGH_MEMORY);
  } else {
    if (!dataFile.empty()) p->fontData = ConstructDataObject(dataFile.c_str(), GetUDDetailTBL(p->modelName));
    // The module's own file again, for its font resources. Without it the text path has no
    // resident font resources; the device still prints.
    if (p->driverPath[0]) p->ownModule = LoadLibraryW(p->driverPath);
    // HP-GL/2 mode builds the matrix only when the grey-black flag is set.
    if ((p->devmode.priv.wDetailFlags & kDetailGrayBlack) && !InitDitherPat(p))
      return Fail(p, ERROR_NOT_ENOUGH_MEMORY);
  }
  dataLayer.unlock();
  GDIINFO gdiInfo;
  FillDevCaps(p, &gdiInfo);
  GetRegData(p);
  DEVINFO devInfoFilled;
  if (!FillDevInfo(p, &devInfoFilled)) return Fail(p, ERROR_NOT_ENOUGH_MEMORY);
  // Capabilities are truncated to the caller's size, while device information must fit whole.
  std::memcpy(caps, &gdiInfo, std::min<std::size_t>(capsSize, sizeof gdiInfo));
  if (devInfoSize < sizeof devInfoFilled) return Fail(p, ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(devInfo, &devInfoFilled, sizeof devInfoFilled);
  // Every pattern handle is zeroed, so the engine gets no patterns from the driver.
  if (patterns) std::memset(patterns, 0, sizeof(HSURF) * patternCount);
  return reinterpret_cast<DHPDEV>(p);
}

extern "C" void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  auto* p = reinterpret_cast<PDEV*>(dhpdev);
  // hdev is stored only in a record that passes the signature check.
  if (bValidatePDEV(p)) p->hdev = hdev;
}

extern "C" void DrvDisablePDEV(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<PDEV*>(dhpdev);
  if (bValidatePDEV(p)) FreePdev(p);
}
