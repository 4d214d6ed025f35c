// The job settings record QVDEVMODE: the print system's DEVMODEW (220 bytes) followed by the
// driver's private part (1552 bytes), 1772 bytes in all.
//
// The record is stored (printer defaults, spool files, saved driver settings) and handed from
// the configuration module to the rendering module, so every byte position is fixed:
// little-endian, no implicit padding (each gap is a named reserved field that is zero on
// creation and carried unchanged), and every offset is checked at compile time below. Like
// the data layer's records, every field sits at its natural alignment, so no packing pragma
// is needed and callers may take the address of any field.
//
// Private offsets count from the start of the private part (absolute offset 220 + private).
#pragma once

#include <win32/base.h>

#include <bit>
#include <cstddef>
#include <type_traits>

// ---- The public part ----------------------------------------------------------------------

// The print system's device mode of a printer (display-only members are carried as the
// plain numbers they are). It lives in the global namespace, as the Win32 layer's spooler
// calls name it there (win32/winspool.h declares it without a layout).
struct DEVMODEW {
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  SHORT dmPaperLength;     // 0.1 mm
  SHORT dmPaperWidth;      // 0.1 mm
  SHORT dmScale;           // percent
  SHORT dmCopies;
  SHORT dmDefaultSource;
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;  // end of the 0x0320 layout (188 bytes)
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;         // end of the 0x0400 layout (212 bytes)
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};

namespace keld {

using ::DEVMODEW;

static_assert(std::endian::native == std::endian::little, "the job settings record is little-endian");

// ---- Sizes and stamps ---------------------------------------------------------------------

inline constexpr int kDeviceNameChars = 32;    // dmDeviceName, dmFormName
inline constexpr WORD kDevmodeSize = 220;      // dmSize of the current public part
inline constexpr WORD kDevmodeSize400 = 212;   // public part of version 0x0400
inline constexpr WORD kDevmodeSize320 = 188;   // public part of version 0x0320 (NT 3.51)
inline constexpr WORD kDriverExtra = 1552;     // dmDriverExtra: the private part
inline constexpr WORD kMinDriverExtra = 1484;  // shortest private part a merge takes over
inline constexpr int kQVDevmodeSize = kDevmodeSize + kDriverExtra;  // 1772
inline constexpr WORD kSpecVersion = 0x0401;   // dmSpecVersion stamped by the driver
inline constexpr WORD kSpecVersion400 = 0x0400;
inline constexpr WORD kSpecVersion320 = 0x0320;
inline constexpr WORD kDriverVersion = 0x0400; // dmDriverVersion stamped by the driver

// ---- dmFields bits ------------------------------------------------------------------------

inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_SCALE = 0x00000010;
inline constexpr DWORD DM_COPIES = 0x00000100;
inline constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_COLOR = 0x00000800;
inline constexpr DWORD DM_DUPLEX = 0x00001000;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;
inline constexpr DWORD DM_TTOPTION = 0x00004000;
inline constexpr DWORD DM_COLLATE = 0x00008000;
inline constexpr DWORD DM_FORMNAME = 0x00010000;
inline constexpr DWORD DM_LOGPIXELS = 0x00020000;
inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

// dmFields of a default record before collation and duplex are resolved: orientation, paper
// size, scale, copies, default source, print quality, colour.
inline constexpr DWORD kDefaultFields = 0x0F13;

// dmOrientation, dmColor, dmDuplex, dmTTOption values.
inline constexpr SHORT DMORIENT_PORTRAIT = 1;
inline constexpr SHORT DMORIENT_LANDSCAPE = 2;
inline constexpr SHORT DMCOLOR_MONOCHROME = 1;
inline constexpr SHORT DMCOLOR_COLOR = 2;
inline constexpr SHORT DMDUP_SIMPLEX = 1;
inline constexpr SHORT DMDUP_VERTICAL = 2;    // long edge
inline constexpr SHORT DMDUP_HORIZONTAL = 3;  // short edge
inline constexpr SHORT DMTT_BITMAP = 1;
inline constexpr SHORT DMTT_DOWNLOAD = 2;
inline constexpr SHORT DMTT_SUBDEV = 3;
inline constexpr SHORT DMTT_DOWNLOAD_OUTLINE = 4;

// ---- Private bit fields -------------------------------------------------------------------

inline constexpr DWORD kPaperFlagSuperLong = 0x0001;  // dwPaperFlags
inline constexpr DWORD kFitPageOn = 0x0001;           // dwFitPage
inline constexpr DWORD kFitPageEnvelope = 0x0010;
inline constexpr DWORD kPosterAutoDirection = 0x0001; // dwPosterFlags
inline constexpr DWORD kPosterPortrait = 0x0002;
inline constexpr DWORD kPosterRegistMarks = 0x0004;
inline constexpr DWORD kPosterOverlap = 0x0008;
inline constexpr WORD kOptionFinisher = 0x0001;       // wOptions
inline constexpr WORD kOptionHdd = 0x0002;
inline constexpr WORD kOptionDuplex = 0x0008;
inline constexpr WORD kOptionsMask = 0x000B;
inline constexpr WORD kDetailDriverExpand = 0x0001;   // wDetailFlags
inline constexpr WORD kDetailGrayBlack = 0x0002;
inline constexpr WORD kDetailAdjLine = 0x0008;
inline constexpr WORD kDetailAppCollate = 0x0010;
inline constexpr WORD kDetailMaintenance = 0x0020;
inline constexpr WORD kDetailJobSpool = 0x0040;
inline constexpr WORD kDetailTIFF = 0x0080;
inline constexpr WORD kDetailSpoolEMF = 0x8000;
inline constexpr WORD kBlackFinishOverGen2 = 0x0010; // wBlackFinish: black generation 2
inline constexpr WORD kBlackFinishOverGen0 = 0x0020; // wBlackFinish: black generation 0
inline constexpr WORD kBlackFinishScreen = 0x0100;   // black printed with the colour screen
inline constexpr WORD kFeedSizeCheck = 0x0001;        // wFeedFlags
inline constexpr WORD kFeedLongEdge = 0x0002;
inline constexpr WORD kTrayMultiPurpose = 0x0002;     // wTrayFlags

inline constexpr int kCCMBlockBytes = 256;            // abCCMData1/2, check byte included

// ---- The private part ---------------------------------------------------------------------

// Field meanings, defaults and merge rules are those of the job settings; the comment gives
// the private offset (hex) and a short reminder.
struct QVPRIVATE {
  DWORD dwFinishingMode;          // 000 0 standard (pages per sheet), 1 booklet, 2 poster
  DWORD dwNupPages;               // 004 pages per sheet, derived from dwMultipage
  DWORD dwNupColumns;             // 008
  DWORD dwNupRows;                // 00C
  DWORD dwNupOrder;               // 010 one-hot page order: bits 0-3 portrait, bits 16-19 landscape
  DWORD dwPageBorder;             // 014 0 none, 1 solid, 2 dashed, 3 dotted, 4 dash-dot, 5 dash-dot-dot
  DWORD dwMultipage;              // 018 pages-per-sheet code 0-6
  DWORD dwPaperFlags;             // 01C bit 0: a super-long paper is selected
  LONG dwSignature;               // 020 booklet signature, -1 none
  DWORD dwBookletFlags;           // 024 bit 1 right-to-left, bit 5 two pages per booklet page, bits 0/2/4 options
  DWORD dwReserved028;            // 028 reserved
  DWORD dwBookletPageCount;       // 02C
  LONG dwFitPaperID;              // 030 output paper of fit-to-page
  DWORD dwFitPage;                // 034 bit 0 fit-to-page, bit 4 the output paper is an envelope
  SHORT wFitPaperWidth;           // 038 0.1 mm
  SHORT wFitPaperLength;          // 03A
  BYTE bReserved03C[8];           // 03C reserved
  LONG dwPosterPieces;            // 044 poster tiles; -1 custom grid dwCstmX x dwCstmY
  DWORD dwCstmX;                  // 048
  DWORD dwCstmY;                  // 04C
  DWORD dwPosterFlags;            // 050 bit 0 automatic direction, 1 portrait, 2 registration marks, 3 overlap
  DWORD dwRegistColor;            // 054 0x00BBGGRR
  DWORD dwOverlapWidth;           // 058 0.1 mm
  DWORD dwEnlarge;                // 05C poster size code 0-3
  DWORD dwReserved060;            // 060 reserved
  BYTE bReserved064[80];          // 064 reserved
  DWORD dwLayoutOption;           // 0B4 always 0 from the configuration module
  BYTE bReserved0B8[16];          // 0B8 reserved
  WORD wMonoScreen;               // 0C8 low byte rendering choice 0-3, high byte screen 0xFD/0xFE/0xFF or automatic
  SHORT wMonoAdjust1;             // 0CA brightness, slider + 128
  SHORT wImageFlags;              // 0CC
  SHORT wImageMode;               // 0CE
  SHORT wReserved0D0;             // 0D0 always 0
  SHORT wColorSwitch;             // 0D2 bit 0: colour available for this job
  SHORT wMonoAdjust2;             // 0D4 contrast, slider + 128
  SHORT wImageQualityMode;        // 0D6
  SHORT wUserPaperWidth;          // 0D8 custom size, 0.1 mm
  SHORT wUserPaperLength;         // 0DA
  SHORT wScaleIndex;              // 0DC zoom preset index, -1 typed
  BYTE bReserved0DE[4];           // 0DE reserved
  SHORT wRasterMode;              // 0E2 wRasterModeBase, doubled for raster at 1200 dpi
  SHORT wReserved0E4;             // 0E4 always 1
  SHORT wPaperOption;             // 0E6 1: the custom size is the envelope variant
  SHORT wLowResOption;            // 0E8
  SHORT wMemorySwitch;            // 0EA
  SHORT wColorScreen;             // 0EC print density 0-4
  WORD wMediaType;                // 0EE low nibble media number, bits 4-7 media number of type-bit-2 papers
  SHORT wMediaOption;             // 0F0
  WORD wPrintOption;              // 0F2
  SHORT wReserved0F4;             // 0F4 reserved
  SHORT wRasterModeBase;          // 0F6
  SHORT wReserved0F8;             // 0F8 always 0
  SHORT wTonerSave;               // 0FA
  SHORT wWatermark;               // 0FC bit 0 print watermark, bit 1 first page only
  WCHAR szWatermark[20];          // 0FE key in the watermark store
  WCHAR szWmText[64];             // 126
  WCHAR szWmFont[32];             // 1A6
  WCHAR szReserved1E6[32];        // 1E6
  SHORT wWmSize;                  // 226
  SHORT wWmAngle;                 // 228
  SHORT wReserved22A;             // 22A reserved
  DWORD dwWmColor;                // 22C
  SHORT wWmXOffset;               // 230
  SHORT wWmYOffset;               // 232
  SHORT wWmItalic;                // 234
  SHORT wReserved236;             // 236 reserved
  LONG lWmWeight;                 // 238
  SHORT wWmCharSet;               // 23C
  SHORT wGraphicsMode;            // 23E
  SHORT wAdjust17a;               // 240
  SHORT wAdjust17b;               // 242
  SHORT wAutoTray;                // 244
  SHORT wReserved246;             // 246 reserved
  SHORT wLandDirect;              // 248
  SHORT wReserved24A;             // 24A 1 on creation
  SHORT wReserved24C;             // 24C reserved
  SHORT wResFontSwitch;           // 24E 1 raster, 0 HP-GL/2 with resident fonts
  SHORT wFontSubst;               // 250
  SHORT wResFontMode;             // 252
  WCHAR szModelName[32];          // 254 model key of the data layer
  DWORD dwPrinterMemory;          // 294
  SHORT wReserved298;             // 298 bit 0 read by the renderer as "start on the back side"; 0 here
  SHORT wBandArea;                // 29A binding margin: bit 4 on, bits 0-3 edge
  SHORT wBandArea_Nup;            // 29C
  SHORT wBandArea_BookLet;        // 29E
  SHORT wBandWidth;               // 2A0 0.1 mm
  SHORT wBandWidth_Nup;           // 2A2
  SHORT wBandWidth_BookLet;       // 2A4
  SHORT wColorPrint;              // 2A6 1 colour, 0 monochrome
  SHORT wBlackGeneration;         // 2A8
  SHORT wImageOptionA;            // 2AA
  SHORT wImageColorSwitch;        // 2AC
  SHORT wHalftone;                // 2AE
  SHORT wHalftoneOption;          // 2B0
  SHORT wColorAdjust;             // 2B2
  SHORT wColorAdjustOpt;          // 2B4
  SHORT wGammaSwitch;             // 2B6
  SHORT wColorDensityLevel;       // 2B8
  SHORT wColorAdjust1;            // 2BA
  SHORT wColorAdjust2;            // 2BC
  SHORT wZoomSwitch;              // 2BE
  SHORT wPrintToFile;             // 2C0
  SHORT wJobType;                 // 2C2
  SHORT wOutputBin;               // 2C4 0 upper, 1 lower, 17 and 18 optional bins
  WORD wOptions;                  // 2C6 bit 0 finisher, bit 1 hard disk, bit 3 duplex unit
  SHORT wReserved2C8;             // 2C8 reserved
  WORD wSourceOption;             // 2CA installed paper-source options
  SHORT wColorModeCode;           // 2CC colour mode; code 0 uses colour matching
  SHORT wReserved2CE;             // 2CE reserved
  DWORD dwJobPin;                 // 2D0 0-9999
  WCHAR szJobName[40];            // 2D4
  DWORD dwJobKeyFlags;            // 324 bit 0 ask every time, bit 1 no number yet, bit 2 second option
  SHORT wScreenBlack;             // 328 computed by MargeScreen_Black
  SHORT wBlackMode;               // 32A
  DWORD dwOverlayID[4];           // 32C 0 ends the list
  SHORT wOverlayMode;             // 33C
  SHORT wUserColorAdjust;         // 33E
  SHORT wCollate;                 // 340
  SHORT wColorProcessMode;        // 342
  SHORT wImageThinOut;            // 344
  SHORT wPortDirect;              // 346
  WORD wDetailFlags;              // 348 see kDetail* bits
  WORD wBlackFinish;              // 34A bits 0-2 choice, bit 4/5 black generation overrides, bit 8 black with colour screen
  SHORT wCopyLimit;               // 34C
  SHORT wOverPrint;               // 34E
  DWORD dwFinisherMode;           // 350 staple/punch selection
  SHORT wCommonVer;               // 354 version stamps of the data files
  SHORT wRegionVer;               // 356
  SHORT wModelVer;                // 358
  SHORT wCustomVer;               // 35A
  SHORT wReserved35C;             // 35C reserved
  SHORT wReserved35E;             // 35E reserved
  SHORT wCoverPrint;              // 360
  SHORT wSourceCover;             // 362
  SHORT wCoverPrintThick;         // 364
  SHORT wPaperOption1;            // 366
  SHORT wPaperOption2;            // 368
  SHORT wMPFisManual;             // 36A
  SHORT wDocContents;             // 36C
  SHORT wEnvWarningDlg;           // 36E
  SHORT wFreeHdd_General32;       // 370
  SHORT wFreeMem_General32;       // 372
  SHORT wFreeGdi_General32;       // 374
  SHORT wFreeHdd_DTP32;           // 376
  SHORT wFreeMem_DTP32;           // 378
  SHORT wFreeGdi_DTP32;           // 37A
  SHORT wDrvSettingIndex;         // 37C 0 model defaults, 1 unsaved, else a saved setting
  WCHAR szDrvSettingName[32];     // 37E
  SHORT wDrvSettingCount;         // 3BE
  SHORT wDriverSetting_Pinfof;    // 3C0
  SHORT wEnableEnv;               // 3C2
  BYTE abCCMData1[256];           // 3C4 NT colour-matching block, then its check byte
  SHORT wCCMData1Len;             // 4C4 data bytes without the check byte
  BYTE abCCMData2[256];           // 4C6 NV colour-matching block, then its check byte
  SHORT wCCMData2Len;             // 5C6
  WORD wFeedFlags;                // 5C8 bit 0 paper-size check, bit 1 long-edge feed
  SHORT wCompressionSupport;      // 5CA
  SHORT wCompressionLevel;        // 5CC
  WORD wTrayFlags;                // 5CE bit 1 fed from the multi-purpose tray
  SHORT wReserved5D0;             // 5D0 reserved
  SHORT wWmBasePos;               // 5D2
  SHORT wWmTrim;                  // 5D4
  SHORT wCMYDensity;              // 5D6 0 not offered, 16 printer setting, 17 enable, 18 disable
  SHORT wSLP_PaperCut;            // 5D8
  SHORT wSLP_PaperWidth;          // 5DA
  SHORT wSLP_PaperLength;         // 5DC
  SHORT wSLP_PrtMode;             // 5DE
  SHORT wSLP_AdjMode;             // 5E0
  SHORT wReserved5E2;             // 5E2 reserved
  LONG lSLP_Start;                // 5E4 600-dpi dots
  LONG lSLP_Cut;                  // 5E8
  WORD wSLP_Margin;               // 5EC 600-dpi dots, 0-65535
  SHORT wColorDensity;            // 5EE
  SHORT wSLP_PaperCutEff;         // 5F0 effective super-long settings of the current paper
  SHORT wSLP_PrtModeEff;          // 5F2
  SHORT wSLP_AdjModeEff;          // 5F4
  SHORT wReserved5F6;             // 5F6 reserved
  LONG lSLP_StartEff;             // 5F8
  LONG lSLP_CutEff;               // 5FC
  WORD wSLP_MarginEff;            // 600
  SHORT wBkOverlay;               // 602 overlay background mode
  LONG lSLP_StartMil;             // 604 0.001 inch
  LONG lSLP_CutMil;               // 608
  WORD wSLP_MarginMil;            // 60C (held at 65535 for margins above 39321 dots)
  SHORT wReserved60E;             // 60E reserved
};

struct QVDEVMODE {
  DEVMODEW dm;
  QVPRIVATE priv;
};

// ---- Compile-time checks of the contract --------------------------------------------------

#define KELD_DM_AT(field, offset) static_assert(offsetof(DEVMODEW, field) == (offset))
KELD_DM_AT(dmDeviceName, 0);
KELD_DM_AT(dmSpecVersion, 64);
KELD_DM_AT(dmDriverVersion, 66);
KELD_DM_AT(dmSize, 68);
KELD_DM_AT(dmDriverExtra, 70);
KELD_DM_AT(dmFields, 72);
KELD_DM_AT(dmOrientation, 76);
KELD_DM_AT(dmPaperSize, 78);
KELD_DM_AT(dmPaperLength, 80);
KELD_DM_AT(dmPaperWidth, 82);
KELD_DM_AT(dmScale, 84);
KELD_DM_AT(dmCopies, 86);
KELD_DM_AT(dmDefaultSource, 88);
KELD_DM_AT(dmPrintQuality, 90);
KELD_DM_AT(dmColor, 92);
KELD_DM_AT(dmDuplex, 94);
KELD_DM_AT(dmYResolution, 96);
KELD_DM_AT(dmTTOption, 98);
KELD_DM_AT(dmCollate, 100);
KELD_DM_AT(dmFormName, 102);
KELD_DM_AT(dmLogPixels, 166);
KELD_DM_AT(dmBitsPerPel, 168);
KELD_DM_AT(dmPelsWidth, 172);
KELD_DM_AT(dmPelsHeight, 176);
KELD_DM_AT(dmDisplayFlags, 180);
KELD_DM_AT(dmDisplayFrequency, 184);
KELD_DM_AT(dmICMMethod, 188);
KELD_DM_AT(dmICMIntent, 192);
KELD_DM_AT(dmMediaType, 196);
KELD_DM_AT(dmDitherType, 200);
KELD_DM_AT(dmReserved1, 204);
KELD_DM_AT(dmReserved2, 208);
KELD_DM_AT(dmPanningWidth, 212);
KELD_DM_AT(dmPanningHeight, 216);
static_assert(sizeof(DEVMODEW) == kDevmodeSize);
static_assert(offsetof(DEVMODEW, dmICMMethod) == kDevmodeSize320);
static_assert(offsetof(DEVMODEW, dmPanningWidth) == kDevmodeSize400);
#undef KELD_DM_AT

#define KELD_QV_AT(field, offset) static_assert(offsetof(QVPRIVATE, field) == (offset))
KELD_QV_AT(dwFinishingMode, 0x000);
KELD_QV_AT(dwNupPages, 0x004);
KELD_QV_AT(dwNupColumns, 0x008);
KELD_QV_AT(dwNupRows, 0x00C);
KELD_QV_AT(dwNupOrder, 0x010);
KELD_QV_AT(dwPageBorder, 0x014);
KELD_QV_AT(dwMultipage, 0x018);
KELD_QV_AT(dwPaperFlags, 0x01C);
KELD_QV_AT(dwSignature, 0x020);
KELD_QV_AT(dwBookletFlags, 0x024);
KELD_QV_AT(dwReserved028, 0x028);
KELD_QV_AT(dwBookletPageCount, 0x02C);
KELD_QV_AT(dwFitPaperID, 0x030);
KELD_QV_AT(dwFitPage, 0x034);
KELD_QV_AT(wFitPaperWidth, 0x038);
KELD_QV_AT(wFitPaperLength, 0x03A);
KELD_QV_AT(bReserved03C, 0x03C);
KELD_QV_AT(dwPosterPieces, 0x044);
KELD_QV_AT(dwCstmX, 0x048);
KELD_QV_AT(dwCstmY, 0x04C);
KELD_QV_AT(dwPosterFlags, 0x050);
KELD_QV_AT(dwRegistColor, 0x054);
KELD_QV_AT(dwOverlapWidth, 0x058);
KELD_QV_AT(dwEnlarge, 0x05C);
KELD_QV_AT(dwReserved060, 0x060);
KELD_QV_AT(bReserved064, 0x064);
KELD_QV_AT(dwLayoutOption, 0x0B4);
KELD_QV_AT(bReserved0B8, 0x0B8);
KELD_QV_AT(wMonoScreen, 0x0C8);
KELD_QV_AT(wMonoAdjust1, 0x0CA);
KELD_QV_AT(wImageFlags, 0x0CC);
KELD_QV_AT(wImageMode, 0x0CE);
KELD_QV_AT(wReserved0D0, 0x0D0);
KELD_QV_AT(wColorSwitch, 0x0D2);
KELD_QV_AT(wMonoAdjust2, 0x0D4);
KELD_QV_AT(wImageQualityMode, 0x0D6);
KELD_QV_AT(wUserPaperWidth, 0x0D8);
KELD_QV_AT(wUserPaperLength, 0x0DA);
KELD_QV_AT(wScaleIndex, 0x0DC);
KELD_QV_AT(bReserved0DE, 0x0DE);
KELD_QV_AT(wRasterMode, 0x0E2);
KELD_QV_AT(wReserved0E4, 0x0E4);
KELD_QV_AT(wPaperOption, 0x0E6);
KELD_QV_AT(wLowResOption, 0x0E8);
KELD_QV_AT(wMemorySwitch, 0x0EA);
KELD_QV_AT(wColorScreen, 0x0EC);
KELD_QV_AT(wMediaType, 0x0EE);
KELD_QV_AT(wMediaOption, 0x0F0);
KELD_QV_AT(wPrintOption, 0x0F2);
KELD_QV_AT(wReserved0F4, 0x0F4);
KELD_QV_AT(wRasterModeBase, 0x0F6);
KELD_QV_AT(wReserved0F8, 0x0F8);
KELD_QV_AT(wTonerSave, 0x0FA);
KELD_QV_AT(wWatermark, 0x0FC);
KELD_QV_AT(szWatermark, 0x0FE);
KELD_QV_AT(szWmText, 0x126);
KELD_QV_AT(szWmFont, 0x1A6);
KELD_QV_AT(szReserved1E6, 0x1E6);
KELD_QV_AT(wWmSize, 0x226);
KELD_QV_AT(wWmAngle, 0x228);
KELD_QV_AT(wReserved22A, 0x22A);
KELD_QV_AT(dwWmColor, 0x22C);
KELD_QV_AT(wWmXOffset, 0x230);
KELD_QV_AT(wWmYOffset, 0x232);
KELD_QV_AT(wWmItalic, 0x234);
KELD_QV_AT(wReserved236, 0x236);
KELD_QV_AT(lWmWeight, 0x238);
KELD_QV_AT(wWmCharSet, 0x23C);
KELD_QV_AT(wGraphicsMode, 0x23E);
KELD_QV_AT(wAdjust17a, 0x240);
KELD_QV_AT(wAdjust17b, 0x242);
KELD_QV_AT(wAutoTray, 0x244);
KELD_QV_AT(wReserved246, 0x246);
KELD_QV_AT(wLandDirect, 0x248);
KELD_QV_AT(wReserved24A, 0x24A);
KELD_QV_AT(wReserved24C, 0x24C);
KELD_QV_AT(wResFontSwitch, 0x24E);
KELD_QV_AT(wFontSubst, 0x250);
KELD_QV_AT(wResFontMode, 0x252);
KELD_QV_AT(szModelName, 0x254);
KELD_QV_AT(dwPrinterMemory, 0x294);
KELD_QV_AT(wReserved298, 0x298);
KELD_QV_AT(wBandArea, 0x29A);
KELD_QV_AT(wBandArea_Nup, 0x29C);
KELD_QV_AT(wBandArea_BookLet, 0x29E);
KELD_QV_AT(wBandWidth, 0x2A0);
KELD_QV_AT(wBandWidth_Nup, 0x2A2);
KELD_QV_AT(wBandWidth_BookLet, 0x2A4);
KELD_QV_AT(wColorPrint, 0x2A6);
KELD_QV_AT(wBlackGeneration, 0x2A8);
KELD_QV_AT(wImageOptionA, 0x2AA);
KELD_QV_AT(wImageColorSwitch, 0x2AC);
KELD_QV_AT(wHalftone, 0x2AE);
KELD_QV_AT(wHalftoneOption, 0x2B0);
KELD_QV_AT(wColorAdjust, 0x2B2);
KELD_QV_AT(wColorAdjustOpt, 0x2B4);
KELD_QV_AT(wGammaSwitch, 0x2B6);
KELD_QV_AT(wColorDensityLevel, 0x2B8);
KELD_QV_AT(wColorAdjust1, 0x2BA);
KELD_QV_AT(wColorAdjust2, 0x2BC);
KELD_QV_AT(wZoomSwitch, 0x2BE);
KELD_QV_AT(wPrintToFile, 0x2C0);
KELD_QV_AT(wJobType, 0x2C2);
KELD_QV_AT(wOutputBin, 0x2C4);
KELD_QV_AT(wOptions, 0x2C6);
KELD_QV_AT(wReserved2C8, 0x2C8);
KELD_QV_AT(wSourceOption, 0x2CA);
KELD_QV_AT(wColorModeCode, 0x2CC);
KELD_QV_AT(wReserved2CE, 0x2CE);
KELD_QV_AT(dwJobPin, 0x2D0);
KELD_QV_AT(szJobName, 0x2D4);
KELD_QV_AT(dwJobKeyFlags, 0x324);
KELD_QV_AT(wScreenBlack, 0x328);
KELD_QV_AT(wBlackMode, 0x32A);
KELD_QV_AT(dwOverlayID, 0x32C);
KELD_QV_AT(wOverlayMode, 0x33C);
KELD_QV_AT(wUserColorAdjust, 0x33E);
KELD_QV_AT(wCollate, 0x340);
KELD_QV_AT(wColorProcessMode, 0x342);
KELD_QV_AT(wImageThinOut, 0x344);
KELD_QV_AT(wPortDirect, 0x346);
KELD_QV_AT(wDetailFlags, 0x348);
KELD_QV_AT(wBlackFinish, 0x34A);
KELD_QV_AT(wCopyLimit, 0x34C);
KELD_QV_AT(wOverPrint, 0x34E);
KELD_QV_AT(dwFinisherMode, 0x350);
KELD_QV_AT(wCommonVer, 0x354);
KELD_QV_AT(wRegionVer, 0x356);
KELD_QV_AT(wModelVer, 0x358);
KELD_QV_AT(wCustomVer, 0x35A);
KELD_QV_AT(wReserved35C, 0x35C);
KELD_QV_AT(wReserved35E, 0x35E);
KELD_QV_AT(wCoverPrint, 0x360);
KELD_QV_AT(wSourceCover, 0x362);
KELD_QV_AT(wCoverPrintThick, 0x364);
KELD_QV_AT(wPaperOption1, 0x366);
KELD_QV_AT(wPaperOption2, 0x368);
KELD_QV_AT(wMPFisManual, 0x36A);
KELD_QV_AT(wDocContents, 0x36C);
KELD_QV_AT(wEnvWarningDlg, 0x36E);
KELD_QV_AT(wFreeHdd_General32, 0x370);
KELD_QV_AT(wFreeMem_General32, 0x372);
KELD_QV_AT(wFreeGdi_General32, 0x374);
KELD_QV_AT(wFreeHdd_DTP32, 0x376);
KELD_QV_AT(wFreeMem_DTP32, 0x378);
KELD_QV_AT(wFreeGdi_DTP32, 0x37A);
KELD_QV_AT(wDrvSettingIndex, 0x37C);
KELD_QV_AT(szDrvSettingName, 0x37E);
KELD_QV_AT(wDrvSettingCount, 0x3BE);
KELD_QV_AT(wDriverSetting_Pinfof, 0x3C0);
KELD_QV_AT(wEnableEnv, 0x3C2);
KELD_QV_AT(abCCMData1, 0x3C4);
KELD_QV_AT(wCCMData1Len, 0x4C4);
KELD_QV_AT(abCCMData2, 0x4C6);
KELD_QV_AT(wCCMData2Len, 0x5C6);
KELD_QV_AT(wFeedFlags, 0x5C8);
KELD_QV_AT(wCompressionSupport, 0x5CA);
KELD_QV_AT(wCompressionLevel, 0x5CC);
KELD_QV_AT(wTrayFlags, 0x5CE);
KELD_QV_AT(wReserved5D0, 0x5D0);
KELD_QV_AT(wWmBasePos, 0x5D2);
KELD_QV_AT(wWmTrim, 0x5D4);
KELD_QV_AT(wCMYDensity, 0x5D6);
KELD_QV_AT(wSLP_PaperCut, 0x5D8);
KELD_QV_AT(wSLP_PaperWidth, 0x5DA);
KELD_QV_AT(wSLP_PaperLength, 0x5DC);
KELD_QV_AT(wSLP_PrtMode, 0x5DE);
KELD_QV_AT(wSLP_AdjMode, 0x5E0);
KELD_QV_AT(wReserved5E2, 0x5E2);
KELD_QV_AT(lSLP_Start, 0x5E4);
KELD_QV_AT(lSLP_Cut, 0x5E8);
KELD_QV_AT(wSLP_Margin, 0x5EC);
KELD_QV_AT(wColorDensity, 0x5EE);
KELD_QV_AT(wSLP_PaperCutEff, 0x5F0);
KELD_QV_AT(wSLP_PrtModeEff, 0x5F2);
KELD_QV_AT(wSLP_AdjModeEff, 0x5F4);
KELD_QV_AT(wReserved5F6, 0x5F6);
KELD_QV_AT(lSLP_StartEff, 0x5F8);
KELD_QV_AT(lSLP_CutEff, 0x5FC);
KELD_QV_AT(wSLP_MarginEff, 0x600);
KELD_QV_AT(wBkOverlay, 0x602);
KELD_QV_AT(lSLP_StartMil, 0x604);
KELD_QV_AT(lSLP_CutMil, 0x608);
KELD_QV_AT(wSLP_MarginMil, 0x60C);
KELD_QV_AT(wReserved60E, 0x60E);
#undef KELD_QV_AT
static_assert(sizeof(QVPRIVATE) == kDriverExtra);

static_assert(offsetof(QVDEVMODE, priv) == kDevmodeSize);
static_assert(sizeof(QVDEVMODE) == kQVDevmodeSize);
static_assert(std::has_unique_object_representations_v<QVDEVMODE>);
static_assert(std::is_trivially_copyable_v<QVDEVMODE> && std::is_standard_layout_v<QVDEVMODE>);

}  // namespace keld
