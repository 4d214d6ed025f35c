/*
 * Gives names, byte offsets and types to the fields of a QVDEVMODE so they can be read and written
 * as text. The public DEVMODEW part comes first and the QVPRIVATE part after it. Callers get an
 * entry from DevmodeFields or FindDevmodeField and pass it to FormatDevmodeField or
 * ParseDevmodeField. Those reach the field by adding the entry's offset to the record's first
 * byte. Numbers are shown in decimal and parsed as decimal or 0x-prefixed hex, checked against the
 * field's type. Text fields are held as UTF-16 in the record and exchanged as UTF-8. The table is
 * constant, so no state changes between calls.
 */
#include "keld/devmode_fields.h"

#include <win32/text.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace keld {
namespace {

// Every offset in kFields counts from the first byte of the whole record. A public field's
// DEVMODEW offset is used unchanged, because Read, Write and the text paths add it directly to the
// record's address.
constexpr std::size_t Public(std::size_t offset) { return offset; }
// A private field's offset is moved past the public part. For example, a field 4 bytes into
// QVPRIVATE is reached at sizeof(DEVMODEW) + 4. This depends on the private part starting exactly
// sizeof(DEVMODEW) bytes into the record.
constexpr std::size_t Private(std::size_t offset) { return sizeof(DEVMODEW) + offset; }

// Every field of the record in record order, but the reserved ones and the colour-matching
// blocks (bytes); arrays of numbers by element.
constexpr DevmodeField kFields[] = {
    {"dmDeviceName", Public(offsetof(DEVMODEW, dmDeviceName)), FieldType::Text, 32},
    {"dmSpecVersion", Public(offsetof(DEVMODEW, dmSpecVersion)), FieldType::Word, 0},
    {"dmDriverVersion", Public(offsetof(DEVMODEW, dmDriverVersion)), FieldType::Word, 0},
    {"dmSize", Public(offsetof(DEVMODEW, dmSize)), FieldType::Word, 0},
    {"dmDriverExtra", Public(offsetof(DEVMODEW, dmDriverExtra)), FieldType::Word, 0},
    {"dmFields", Public(offsetof(DEVMODEW, dmFields)), FieldType::Dword, 0},
    {"dmOrientation", Public(offsetof(DEVMODEW, dmOrientation)), FieldType::Short, 0},
    {"dmPaperSize", Public(offsetof(DEVMODEW, dmPaperSize)), FieldType::Short, 0},
    {"dmPaperLength", Public(offsetof(DEVMODEW, dmPaperLength)), FieldType::Short, 0},
    {"dmPaperWidth", Public(offsetof(DEVMODEW, dmPaperWidth)), FieldType::Short, 0},
    {"dmScale", Public(offsetof(DEVMODEW, dmScale)), FieldType::Short, 0},
    {"dmCopies", Public(offsetof(DEVMODEW, dmCopies)), FieldType::Short, 0},
    {"dmDefaultSource", Public(offsetof(DEVMODEW, dmDefaultSource)), FieldType::Short, 0},
    {"dmPrintQuality", Public(offsetof(DEVMODEW, dmPrintQuality)), FieldType::Short, 0},
    {"dmColor", Public(offsetof(DEVMODEW, dmColor)), FieldType::Short, 0},
    {"dmDuplex", Public(offsetof(DEVMODEW, dmDuplex)), FieldType::Short, 0},
    {"dmYResolution", Public(offsetof(DEVMODEW, dmYResolution)), FieldType::Short, 0},
    {"dmTTOption", Public(offsetof(DEVMODEW, dmTTOption)), FieldType::Short, 0},
    {"dmCollate", Public(offsetof(DEVMODEW, dmCollate)), FieldType::Short, 0},
    {"dmFormName", Public(offsetof(DEVMODEW, dmFormName)), FieldType::Text, 32},
    {"dmLogPixels", Public(offsetof(DEVMODEW, dmLogPixels)), FieldType::Word, 0},
    {"dmBitsPerPel", Public(offsetof(DEVMODEW, dmBitsPerPel)), FieldType::Dword, 0},
    {"dmPelsWidth", Public(offsetof(DEVMODEW, dmPelsWidth)), FieldType::Dword, 0},
    {"dmPelsHeight", Public(offsetof(DEVMODEW, dmPelsHeight)), FieldType::Dword, 0},
    {"dmDisplayFlags", Public(offsetof(DEVMODEW, dmDisplayFlags)), FieldType::Dword, 0},
    {"dmDisplayFrequency", Public(offsetof(DEVMODEW, dmDisplayFrequency)), FieldType::Dword, 0},
    {"dmICMMethod", Public(offsetof(DEVMODEW, dmICMMethod)), FieldType::Dword, 0},
    {"dmICMIntent", Public(offsetof(DEVMODEW, dmICMIntent)), FieldType::Dword, 0},
    {"dmMediaType", Public(offsetof(DEVMODEW, dmMediaType)), FieldType::Dword, 0},
    {"dmDitherType", Public(offsetof(DEVMODEW, dmDitherType)), FieldType::Dword, 0},
    {"dmPanningWidth", Public(offsetof(DEVMODEW, dmPanningWidth)), FieldType::Dword, 0},
    {"dmPanningHeight", Public(offsetof(DEVMODEW, dmPanningHeight)), FieldType::Dword, 0},
    {"dwFinishingMode", Private(offsetof(QVPRIVATE, dwFinishingMode)), FieldType::Dword, 0},
    {"dwNupPages", Private(offsetof(QVPRIVATE, dwNupPages)), FieldType::Dword, 0},
    {"dwNupColumns", Private(offsetof(QVPRIVATE, dwNupColumns)), FieldType::Dword, 0},
    {"dwNupRows", Private(offsetof(QVPRIVATE, dwNupRows)), FieldType::Dword, 0},
    {"dwNupOrder", Private(offsetof(QVPRIVATE, dwNupOrder)), FieldType::Dword, 0},
    {"dwPageBorder", Private(offsetof(QVPRIVATE, dwPageBorder)), FieldType::Dword, 0},
    {"dwMultipage", Private(offsetof(QVPRIVATE, dwMultipage)), FieldType::Dword, 0},
    {"dwPaperFlags", Private(offsetof(QVPRIVATE, dwPaperFlags)), FieldType::Dword, 0},
    {"dwSignature", Private(offsetof(QVPRIVATE, dwSignature)), FieldType::Long, 0},
    {"dwBookletFlags", Private(offsetof(QVPRIVATE, dwBookletFlags)), FieldType::Dword, 0},
    {"dwBookletPageCount", Private(offsetof(QVPRIVATE, dwBookletPageCount)), FieldType::Dword, 0},
    {"dwFitPaperID", Private(offsetof(QVPRIVATE, dwFitPaperID)), FieldType::Long, 0},
    {"dwFitPage", Private(offsetof(QVPRIVATE, dwFitPage)), FieldType::Dword, 0},
    {"wFitPaperWidth", Private(offsetof(QVPRIVATE, wFitPaperWidth)), FieldType::Short, 0},
    {"wFitPaperLength", Private(offsetof(QVPRIVATE, wFitPaperLength)), FieldType::Short, 0},
    {"dwPosterPieces", Private(offsetof(QVPRIVATE, dwPosterPieces)), FieldType::Long, 0},
    {"dwCstmX", Private(offsetof(QVPRIVATE, dwCstmX)), FieldType::Dword, 0},
    {"dwCstmY", Private(offsetof(QVPRIVATE, dwCstmY)), FieldType::Dword, 0},
    {"dwPosterFlags", Private(offsetof(QVPRIVATE, dwPosterFlags)), FieldType::Dword, 0},
    {"dwRegistColor", Private(offsetof(QVPRIVATE, dwRegistColor)), FieldType::Dword, 0},
    {"dwOverlapWidth", Private(offsetof(QVPRIVATE, dwOverlapWidth)), FieldType::Dword, 0},
    {"dwEnlarge", Private(offsetof(QVPRIVATE, dwEnlarge)), FieldType::Dword, 0},
    {"dwLayoutOption", Private(offsetof(QVPRIVATE, dwLayoutOption)), FieldType::Dword, 0},
    {"wMonoScreen", Private(offsetof(QVPRIVATE, wMonoScreen)), FieldType::Word, 0},
    {"wMonoAdjust1", Private(offsetof(QVPRIVATE, wMonoAdjust1)), FieldType::Short, 0},
    {"wImageFlags", Private(offsetof(QVPRIVATE, wImageFlags)), FieldType::Short, 0},
    {"wImageMode", Private(offsetof(QVPRIVATE, wImageMode)), FieldType::Short, 0},
    {"wColorSwitch", Private(offsetof(QVPRIVATE, wColorSwitch)), FieldType::Short, 0},
    {"wMonoAdjust2", Private(offsetof(QVPRIVATE, wMonoAdjust2)), FieldType::Short, 0},
    {"wImageQualityMode", Private(offsetof(QVPRIVATE, wImageQualityMode)), FieldType::Short, 0},
    {"wUserPaperWidth", Private(offsetof(QVPRIVATE, wUserPaperWidth)), FieldType::Short, 0},
    {"wUserPaperLength", Private(offsetof(QVPRIVATE, wUserPaperLength)), FieldType::Short, 0},
    {"wScaleIndex", Private(offsetof(QVPRIVATE, wScaleIndex)), FieldType::Short, 0},
    {"wRasterMode", Private(offsetof(QVPRIVATE, wRasterMode)), FieldType::Short, 0},
    {"wPaperOption", Private(offsetof(QVPRIVATE, wPaperOption)), FieldType::Short, 0},
    {"wLowResOption", Private(offsetof(QVPRIVATE, wLowResOption)), FieldType::Short, 0},
    {"wMemorySwitch", Private(offsetof(QVPRIVATE, wMemorySwitch)), FieldType::Short, 0},
    {"wColorScreen", Private(offsetof(QVPRIVATE, wColorScreen)), FieldType::Short, 0},
    {"wMediaType", Private(offsetof(QVPRIVATE, wMediaType)), FieldType::Word, 0},
    {"wMediaOption", Private(offsetof(QVPRIVATE, wMediaOption)), FieldType::Short, 0},
    {"wPrintOption", Private(offsetof(QVPRIVATE, wPrintOption)), FieldType::Word, 0},
    {"wRasterModeBase", Private(offsetof(QVPRIVATE, wRasterModeBase)), FieldType::Short, 0},
    {"wTonerSave", Private(offsetof(QVPRIVATE, wTonerSave)), FieldType::Short, 0},
    {"wWatermark", Private(offsetof(QVPRIVATE, wWatermark)), FieldType::Short, 0},
    {"szWatermark", Private(offsetof(QVPRIVATE, szWatermark)), FieldType::Text, 20},
    {"szWmText", Private(offsetof(QVPRIVATE, szWmText)), FieldType::Text, 64},
    {"szWmFont", Private(offsetof(QVPRIVATE, szWmFont)), FieldType::Text, 32},
    {"wWmSize", Private(offsetof(QVPRIVATE, wWmSize)), FieldType::Short, 0},
    {"wWmAngle", Private(offsetof(QVPRIVATE, wWmAngle)), FieldType::Short, 0},
    {"dwWmColor", Private(offsetof(QVPRIVATE, dwWmColor)), FieldType::Dword, 0},
    {"wWmXOffset", Private(offsetof(QVPRIVATE, wWmXOffset)), FieldType::Short, 0},
    {"wWmYOffset", Private(offsetof(QVPRIVATE, wWmYOffset)), FieldType::Short, 0},
    {"wWmItalic", Private(offsetof(QVPRIVATE, wWmItalic)), FieldType::Short, 0},
    {"lWmWeight", Private(offsetof(QVPRIVATE, lWmWeight)), FieldType::Long, 0},
    {"wWmCharSet", Private(offsetof(QVPRIVATE, wWmCharSet)), FieldType::Short, 0},
    {"wGraphicsMode", Private(offsetof(QVPRIVATE, wGraphicsMode)), FieldType::Short, 0},
    {"wAdjust17a", Private(offsetof(QVPRIVATE, wAdjust17a)), FieldType::Short, 0},
    {"wAdjust17b", Private(offsetof(QVPRIVATE, wAdjust17b)), FieldType::Short, 0},
    {"wAutoTray", Private(offsetof(QVPRIVATE, wAutoTray)), FieldType::Short, 0},
    {"wLandDirect", Private(offsetof(QVPRIVATE, wLandDirect)), FieldType::Short, 0},
    {"wResFontSwitch", Private(offsetof(QVPRIVATE, wResFontSwitch)), FieldType::Short, 0},
    {"wFontSubst", Private(offsetof(QVPRIVATE, wFontSubst)), FieldType::Short, 0},
    {"wResFontMode", Private(offsetof(QVPRIVATE, wResFontMode)), FieldType::Short, 0},
    {"szModelName", Private(offsetof(QVPRIVATE, szModelName)), FieldType::Text, 32},
    {"dwPrinterMemory", Private(offsetof(QVPRIVATE, dwPrinterMemory)), FieldType::Dword, 0},
    {"wBandArea", Private(offsetof(QVPRIVATE, wBandArea)), FieldType::Short, 0},
    {"wBandArea_Nup", Private(offsetof(QVPRIVATE, wBandArea_Nup)), FieldType::Short, 0},
    {"wBandArea_BookLet", Private(offsetof(QVPRIVATE, wBandArea_BookLet)), FieldType::Short, 0},
    {"wBandWidth", Private(offsetof(QVPRIVATE, wBandWidth)), FieldType::Short, 0},
    {"wBandWidth_Nup", Private(offsetof(QVPRIVATE, wBandWidth_Nup)), FieldType::Short, 0},
    {"wBandWidth_BookLet", Private(offsetof(QVPRIVATE, wBandWidth_BookLet)), FieldType::Short, 0},
    {"wColorPrint", Private(offsetof(QVPRIVATE, wColorPrint)), FieldType::Short, 0},
    {"wBlackGeneration", Private(offsetof(QVPRIVATE, wBlackGeneration)), FieldType::Short, 0},
    {"wImageOptionA", Private(offsetof(QVPRIVATE, wImageOptionA)), FieldType::Short, 0},
    {"wImageColorSwitch", Private(offsetof(QVPRIVATE, wImageColorSwitch)), FieldType::Short, 0},
    {"wHalftone", Private(offsetof(QVPRIVATE, wHalftone)), FieldType::Short, 0},
    {"wHalftoneOption", Private(offsetof(QVPRIVATE, wHalftoneOption)), FieldType::Short, 0},
    {"wColorAdjust", Private(offsetof(QVPRIVATE, wColorAdjust)), FieldType::Short, 0},
    {"wColorAdjustOpt", Private(offsetof(QVPRIVATE, wColorAdjustOpt)), FieldType::Short, 0},
    {"wGammaSwitch", Private(offsetof(QVPRIVATE, wGammaSwitch)), FieldType::Short, 0},
    {"wColorDensityLevel", Private(offsetof(QVPRIVATE, wColorDensityLevel)), FieldType::Short, 0},
    {"wColorAdjust1", Private(offsetof(QVPRIVATE, wColorAdjust1)), FieldType::Short, 0},
    {"wColorAdjust2", Private(offsetof(QVPRIVATE, wColorAdjust2)), FieldType::Short, 0},
    {"wZoomSwitch", Private(offsetof(QVPRIVATE, wZoomSwitch)), FieldType::Short, 0},
    {"wPrintToFile", Private(offsetof(QVPRIVATE, wPrintToFile)), FieldType::Short, 0},
    {"wJobType", Private(offsetof(QVPRIVATE, wJobType)), FieldType::Short, 0},
    {"wOutputBin", Private(offsetof(QVPRIVATE, wOutputBin)), FieldType::Short, 0},
    {"wOptions", Private(offsetof(QVPRIVATE, wOptions)), FieldType::Word, 0},
    {"wSourceOption", Private(offsetof(QVPRIVATE, wSourceOption)), FieldType::Word, 0},
    {"wColorModeCode", Private(offsetof(QVPRIVATE, wColorModeCode)), FieldType::Short, 0},
    {"dwJobPin", Private(offsetof(QVPRIVATE, dwJobPin)), FieldType::Dword, 0},
    {"szJobName", Private(offsetof(QVPRIVATE, szJobName)), FieldType::Text, 40},
    {"dwJobKeyFlags", Private(offsetof(QVPRIVATE, dwJobKeyFlags)), FieldType::Dword, 0},
    {"wScreenBlack", Private(offsetof(QVPRIVATE, wScreenBlack)), FieldType::Short, 0},
    {"wBlackMode", Private(offsetof(QVPRIVATE, wBlackMode)), FieldType::Short, 0},
    {"dwOverlayID[0]", Private(offsetof(QVPRIVATE, dwOverlayID) + 0), FieldType::Dword, 0},
    {"dwOverlayID[1]", Private(offsetof(QVPRIVATE, dwOverlayID) + 4), FieldType::Dword, 0},
    {"dwOverlayID[2]", Private(offsetof(QVPRIVATE, dwOverlayID) + 8), FieldType::Dword, 0},
    {"dwOverlayID[3]", Private(offsetof(QVPRIVATE, dwOverlayID) + 12), FieldType::Dword, 0},
    {"wOverlayMode", Private(offsetof(QVPRIVATE, wOverlayMode)), FieldType::Short, 0},
    {"wUserColorAdjust", Private(offsetof(QVPRIVATE, wUserColorAdjust)), FieldType::Short, 0},
    {"wCollate", Private(offsetof(QVPRIVATE, wCollate)), FieldType::Short, 0},
    {"wColorProcessMode", Private(offsetof(QVPRIVATE, wColorProcessMode)), FieldType::Short, 0},
    {"wImageThinOut", Private(offsetof(QVPRIVATE, wImageThinOut)), FieldType::Short, 0},
    {"wPortDirect", Private(offsetof(QVPRIVATE, wPortDirect)), FieldType::Short, 0},
    {"wDetailFlags", Private(offsetof(QVPRIVATE, wDetailFlags)), FieldType::Word, 0},
    {"wBlackFinish", Private(offsetof(QVPRIVATE, wBlackFinish)), FieldType::Word, 0},
    {"wCopyLimit", Private(offsetof(QVPRIVATE, wCopyLimit)), FieldType::Short, 0},
    {"wOverPrint", Private(offsetof(QVPRIVATE, wOverPrint)), FieldType::Short, 0},
    {"dwFinisherMode", Private(offsetof(QVPRIVATE, dwFinisherMode)), FieldType::Dword, 0},
    {"wCommonVer", Private(offsetof(QVPRIVATE, wCommonVer)), FieldType::Short, 0},
    {"wRegionVer", Private(offsetof(QVPRIVATE, wRegionVer)), FieldType::Short, 0},
    {"wModelVer", Private(offsetof(QVPRIVATE, wModelVer)), FieldType::Short, 0},
    {"wCustomVer", Private(offsetof(QVPRIVATE, wCustomVer)), FieldType::Short, 0},
    {"wCoverPrint", Private(offsetof(QVPRIVATE, wCoverPrint)), FieldType::Short, 0},
    {"wSourceCover", Private(offsetof(QVPRIVATE, wSourceCover)), FieldType::Short, 0},
    {"wCoverPrintThick", Private(offsetof(QVPRIVATE, wCoverPrintThick)), FieldType::Short, 0},
    {"wPaperOption1", Private(offsetof(QVPRIVATE, wPaperOption1)), FieldType::Short, 0},
    {"wPaperOption2", Private(offsetof(QVPRIVATE, wPaperOption2)), FieldType::Short, 0},
    {"wMPFisManual", Private(offsetof(QVPRIVATE, wMPFisManual)), FieldType::Short, 0},
    {"wDocContents", Private(offsetof(QVPRIVATE, wDocContents)), FieldType::Short, 0},
    {"wEnvWarningDlg", Private(offsetof(QVPRIVATE, wEnvWarningDlg)), FieldType::Short, 0},
    {"wFreeHdd_General32", Private(offsetof(QVPRIVATE, wFreeHdd_General32)), FieldType::Short, 0},
    {"wFreeMem_General32", Private(offsetof(QVPRIVATE, wFreeMem_General32)), FieldType::Short, 0},
    {"wFreeGdi_General32", Private(offsetof(QVPRIVATE, wFreeGdi_General32)), FieldType::Short, 0},
    {"wFreeHdd_DTP32", Private(offsetof(QVPRIVATE, wFreeHdd_DTP32)), FieldType::Short, 0},
    {"wFreeMem_DTP32", Private(offsetof(QVPRIVATE, wFreeMem_DTP32)), FieldType::Short, 0},
    {"wFreeGdi_DTP32", Private(offsetof(QVPRIVATE, wFreeGdi_DTP32)), FieldType::Short, 0},
    {"wDrvSettingIndex", Private(offsetof(QVPRIVATE, wDrvSettingIndex)), FieldType::Short, 0},
    {"szDrvSettingName", Private(offsetof(QVPRIVATE, szDrvSettingName)), FieldType::Text, 32},
    {"wDrvSettingCount", Private(offsetof(QVPRIVATE, wDrvSettingCount)), FieldType::Short, 0},
    {"wDriverSetting_Pinfof", Private(offsetof(QVPRIVATE, wDriverSetting_Pinfof)), FieldType::Short, 0},
    {"wEnableEnv", Private(offsetof(QVPRIVATE, wEnableEnv)), FieldType::Short, 0},
    {"wCCMData1Len", Private(offsetof(QVPRIVATE, wCCMData1Len)), FieldType::Short, 0},
    {"wCCMData2Len", Private(offsetof(QVPRIVATE, wCCMData2Len)), FieldType::Short, 0},
    {"wFeedFlags", Private(offsetof(QVPRIVATE, wFeedFlags)), FieldType::Word, 0},
    {"wCompressionSupport", Private(offsetof(QVPRIVATE, wCompressionSupport)), FieldType::Short, 0},
    {"wCompressionLevel", Private(offsetof(QVPRIVATE, wCompressionLevel)), FieldType::Short, 0},
    {"wTrayFlags", Private(offsetof(QVPRIVATE, wTrayFlags)), FieldType::Word, 0},
    {"wWmBasePos", Private(offsetof(QVPRIVATE, wWmBasePos)), FieldType::Short, 0},
    {"wWmTrim", Private(offsetof(QVPRIVATE, wWmTrim)), FieldType::Short, 0},
    {"wCMYDensity", Private(offsetof(QVPRIVATE, wCMYDensity)), FieldType::Short, 0},
    {"wSLP_PaperCut", Private(offsetof(QVPRIVATE, wSLP_PaperCut)), FieldType::Short, 0},
    {"wSLP_PaperWidth", Private(offsetof(QVPRIVATE, wSLP_PaperWidth)), FieldType::Short, 0},
    {"wSLP_PaperLength", Private(offsetof(QVPRIVATE, wSLP_PaperLength)), FieldType::Short, 0},
    {"wSLP_PrtMode", Private(offsetof(QVPRIVATE, wSLP_PrtMode)), FieldType::Short, 0},
    {"wSLP_AdjMode", Private(offsetof(QVPRIVATE, wSLP_AdjMode)), FieldType::Short, 0},
    {"lSLP_Start", Private(offsetof(QVPRIVATE, lSLP_Start)), FieldType::Long, 0},
    {"lSLP_Cut", Private(offsetof(QVPRIVATE, lSLP_Cut)), FieldType::Long, 0},
    {"wSLP_Margin", Private(offsetof(QVPRIVATE, wSLP_Margin)), FieldType::Word, 0},
    {"wColorDensity", Private(offsetof(QVPRIVATE, wColorDensity)), FieldType::Short, 0},
    {"wSLP_PaperCutEff", Private(offsetof(QVPRIVATE, wSLP_PaperCutEff)), FieldType::Short, 0},
    {"wSLP_PrtModeEff", Private(offsetof(QVPRIVATE, wSLP_PrtModeEff)), FieldType::Short, 0},
    {"wSLP_AdjModeEff", Private(offsetof(QVPRIVATE, wSLP_AdjModeEff)), FieldType::Short, 0},
    {"lSLP_StartEff", Private(offsetof(QVPRIVATE, lSLP_StartEff)), FieldType::Long, 0},
    {"lSLP_CutEff", Private(offsetof(QVPRIVATE, lSLP_CutEff)), FieldType::Long, 0},
    {"wSLP_MarginEff", Private(offsetof(QVPRIVATE, wSLP_MarginEff)), FieldType::Word, 0},
    {"wBkOverlay", Private(offsetof(QVPRIVATE, wBkOverlay)), FieldType::Short, 0},
    {"lSLP_StartMil", Private(offsetof(QVPRIVATE, lSLP_StartMil)), FieldType::Long, 0},
    {"lSLP_CutMil", Private(offsetof(QVPRIVATE, lSLP_CutMil)), FieldType::Long, 0},
    {"wSLP_MarginMil", Private(offsetof(QVPRIVATE, wSLP_MarginMil)), FieldType::Word, 0},
};

// Reads a T-sized number at a byte offset in the record. The offset must come from kFields, since
// nothing checks that sizeof(T) bytes fit inside the record.
template <class T>
T Read(QVDEVMODE const& record, std::size_t offset) {
  // Left uninitialised on purpose: the memcpy below fills every byte of it.
  T value;
  // Copying the bytes, rather than casting the address to T*, reads the value whatever the
  // alignment of the offset.
  std::memcpy(&value, reinterpret_cast<BYTE const*>(&record) + offset, sizeof value);
  return value;
}

// Parses text as a whole number and, if it fits T, stores it at the offset. It returns false and
// leaves the record untouched for empty text, text with anything after the digits, or a value
// outside T's range.
template <class T>
bool Write(QVDEVMODE& record, std::size_t offset, std::string_view text) {
  // A long long is wide enough to hold every value of all four field types before the range check
  // narrows it.
  long long value = 0;
  // The parse runs over the view's own bounds, so the text need not be NUL-terminated.
  char const* end = text.data() + text.size();
  char const* begin = text.data();
  // Text is decimal unless it carries a 0x or 0X prefix.
  int base = 10;
  // The prefix counts only with at least one digit after it. For example, "0x1F" skips two
  // characters and parses "1F" in base 16 to 31. "0x" alone stays decimal, parses the "0", stops
  // at 'x' and is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    begin += 2;
    base = 16;
  }
  // from_chars accepts no leading '+' and no whitespace, so " 5" and "+5" fail. A '-' is read only
  // at the very start of the digits.
  auto const [ptr, ec] = std::from_chars(begin, end, value, base);
  // The whole text must be digits. "12a" parses 12 but leaves ptr short of end and is refused. A
  // number too large for long long comes back with a non-zero ec.
  if (ec != std::errc() || ptr != end || begin == end) return false;
  // Each type has its own bounds. For a Word, "65536" fails, while "65535" and "0xFFFF" pass. For
  // a Dword, "-1" fails because the minimum is 0, so all bits set must be written as "4294967295"
  // or "0xFFFFFFFF".
  if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
      value > static_cast<long long>(std::numeric_limits<T>::max()))
    return false;
  // The range check above makes this cast exact, so the stored value equals the parsed one.
  T const narrow = static_cast<T>(value);
  // Only sizeof(T) bytes at the offset are written, leaving the neighbouring fields as they were.
  std::memcpy(reinterpret_cast<BYTE*>(&record) + offset, &narrow, sizeof narrow);
  return true;
}

}  // namespace

// Returns the whole table as a span over static storage, valid for the life of the program and in
// record order. Array elements appear as separate entries.
std::span<DevmodeField const> DevmodeFields() { return kFields; }

// Looks up a field by its exact, case-sensitive name and returns nullptr when none matches. An
// array element is found by its indexed name, such as "dwOverlayID[2]", and the bare "dwOverlayID"
// finds nothing.
DevmodeField const* FindDevmodeField(std::string_view name) {
  // A linear scan that returns the first entry whose name equals the text.
  for (auto const& field : kFields)
    if (name == field.name) return &field;
  return nullptr;
}

// Renders one field as text, in a form ParseDevmodeField accepts for the same entry, except for a
// text that fills its whole field.
std::string FormatDevmodeField(QVDEVMODE const& record, DevmodeField const& field) {
  switch (field.type) {
    // Short and Long are read signed, so the bytes FF FF give "-1" here but "65535" as a Word.
    case FieldType::Short: return std::to_string(Read<std::int16_t>(record, field.offset));
    case FieldType::Word: return std::to_string(Read<std::uint16_t>(record, field.offset));
    case FieldType::Long: return std::to_string(Read<std::int32_t>(record, field.offset));
    case FieldType::Dword: return std::to_string(Read<std::uint32_t>(record, field.offset));
    // A text field is read as UTF-16 units and returned as UTF-8.
    case FieldType::Text: {
      auto const* text = reinterpret_cast<WCHAR const*>(reinterpret_cast<BYTE const*>(&record) + field.offset);
      std::u16string value;
      // Stops at the first NUL or after field.chars units, whichever comes first. A field filled
      // to the end with no NUL therefore gives exactly field.chars units; for dmDeviceName that is
      // 32.
      for (std::size_t i = 0; i < field.chars && text[i]; ++i) value += text[i];
      return win32::to_utf8(value);
    }
  }
  // Reached only for a type value outside the five cases, and gives an empty string.
  return {};
}

// Sets one field from text. It returns true only when the value was stored; on false the record is
// unchanged.
bool ParseDevmodeField(QVDEVMODE& record, DevmodeField const& field, std::string_view text) {
  switch (field.type) {
    // Each numeric type is parsed and range-checked with its own width and signedness by Write.
    case FieldType::Short: return Write<std::int16_t>(record, field.offset, text);
    case FieldType::Word: return Write<std::uint16_t>(record, field.offset, text);
    case FieldType::Long: return Write<std::int32_t>(record, field.offset, text);
    case FieldType::Dword: return Write<std::uint32_t>(record, field.offset, text);
    case FieldType::Text: {
      // The UTF-8 input is converted to UTF-16 first, so the length check below counts UTF-16
      // units, not bytes or characters. A character outside the basic plane takes two units.
      std::u16string const value = win32::to_utf16(text);
      // One unit is kept for the terminating NUL. A 32-unit field takes at most 31 units, so text
      // of 32 units is refused, even when FormatDevmodeField returned it from a full field.
      if (value.size() + 1 > field.chars) return false;
      auto* out = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(&record) + field.offset);
      // The whole field is zeroed first. This leaves no trace of a longer earlier value and
      // supplies the NUL after the new text.
      std::memset(out, 0, field.chars * sizeof(WCHAR));
      // Copies the units without a terminator; the zeroing above provides it, and an empty text
      // leaves the field all zero.
      std::memcpy(out, value.data(), value.size() * sizeof(WCHAR));
      return true;
    }
  }
  // Like the fallback in FormatDevmodeField, an unknown type writes nothing and reports failure.
  return false;
}

}  // namespace keld
