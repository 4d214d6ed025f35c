// The display-driver interface (DDI) between the GDI engine and a printer graphics driver.
//
// A driver module exports DrvEnableDriver (and DrvQueryDriverInfo, DrvDisableDriver); the
// engine asks it for a table of Drv entry points indexed by INDEX_Drv* and calls them for
// every device, document, page, band and drawing call. The driver calls back into the engine
// through the Eng services and the object enumerators declared here; they live in win32gdi.
//
// Records are laid out as the interface defines them, with native pointer sizes (64-bit).
// FLOATL is a float, as for drivers that run in user mode. Objects the engine hands to a
// driver (SURFOBJ, CLIPOBJ, PATHOBJ, BRUSHOBJ, XLATEOBJ, STROBJ, FONTOBJ, XFORMOBJ) are the
// public head of a larger engine object: a driver reads their fields and passes them back to
// the engine's calls, and never copies or allocates one itself.
#pragma once

#include "win32/base.h"
#include "win32/wingdi.h"

struct DEVMODEW;

// ---- Scalar types -------------------------------------------------------------------------

using FLONG = ULONG;
using PFLONG = FLONG*;
using MIX = ULONG;
using ROP4 = ULONG;
using HGLYPH = ULONG;
using PHGLYPH = HGLYPH*;
using FIX = LONG;        // 28.4 fixed point
using PFIX = FIX*;
using FWORD = SHORT;     // font design units
using LDECI4 = LONG;     // a decimal number × 10000
using FLOATL = float;
using PFLOATL = FLOATL*;
using PTRDIFF = LONG_PTR;
using PVOID = void*;
using PULONG = ULONG*;
using PDWORD = DWORD*;
using LPBYTE = BYTE*;
using PWSTR = WCHAR*;
using PWCHAR = WCHAR*;

union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
using PFLOAT_LONG = FLOAT_LONG*;

// Handles of the interface: engine handles (H*) are the engine's; driver handles (DH*) are
// whatever the driver chooses (usually a pointer to its own record).
struct HSURF__;
using HSURF = HSURF__*;
struct HDEV__;
using HDEV = HDEV__*;
struct DHSURF__;
using DHSURF = DHSURF__*;
struct DHPDEV__;
using DHPDEV = DHPDEV__*;
struct HDRVOBJ__;
using HDRVOBJ = HDRVOBJ__*;

using PFN = LONG_PTR (*)();

struct POINTFIX {
  FIX x;
  FIX y;
};
using PPOINTFIX = POINTFIX*;

struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
using PRECTFX = RECTFX*;

struct POINTE {
  FLOATL x;
  FLOATL y;
};

// A point with 32.32 fixed-point coordinates.
struct POINTQF {
  LONGLONG x;
  LONGLONG y;
};

// ---- Driver enabling ----------------------------------------------------------------------

inline constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
inline constexpr ULONG DDI_DRIVER_VERSION_SP3 = 0x00020003;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x00030100;
// The engine version this engine gives DrvEnableDriver.
inline constexpr ULONG ENGINE_VERSION = DDI_DRIVER_VERSION_NT5_01;

struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};
using PDRVFN = DRVFN*;

struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};
using PDRVENABLEDATA = DRVENABLEDATA*;

// DrvQueryDriverInfo: the one query, whether the driver runs in user mode.
inline constexpr DWORD DRVQUERY_USERMODE = 0x00000001;

// Indexes of the function table.
inline constexpr ULONG INDEX_DrvEnablePDEV = 0;
inline constexpr ULONG INDEX_DrvCompletePDEV = 1;
inline constexpr ULONG INDEX_DrvDisablePDEV = 2;
inline constexpr ULONG INDEX_DrvEnableSurface = 3;
inline constexpr ULONG INDEX_DrvDisableSurface = 4;
inline constexpr ULONG INDEX_DrvAssertMode = 5;
inline constexpr ULONG INDEX_DrvOffset = 6;
inline constexpr ULONG INDEX_DrvResetPDEV = 7;
inline constexpr ULONG INDEX_DrvDisableDriver = 8;
inline constexpr ULONG INDEX_DrvCreateDeviceBitmap = 10;
inline constexpr ULONG INDEX_DrvDeleteDeviceBitmap = 11;
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvDitherColor = 13;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvPaint = 17;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
inline constexpr ULONG INDEX_DrvSetPalette = 22;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvDrawEscape = 25;
inline constexpr ULONG INDEX_DrvQueryFont = 26;
inline constexpr ULONG INDEX_DrvQueryFontTree = 27;
inline constexpr ULONG INDEX_DrvQueryFontData = 28;
inline constexpr ULONG INDEX_DrvSetPointerShape = 29;
inline constexpr ULONG INDEX_DrvMovePointer = 30;
inline constexpr ULONG INDEX_DrvLineTo = 31;
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvGetGlyphMode = 37;
inline constexpr ULONG INDEX_DrvSynchronize = 38;
inline constexpr ULONG INDEX_DrvSaveScreenBits = 40;
inline constexpr ULONG INDEX_DrvGetModes = 41;
inline constexpr ULONG INDEX_DrvFree = 42;
inline constexpr ULONG INDEX_DrvDestroyFont = 43;
inline constexpr ULONG INDEX_DrvQueryFontCaps = 44;
inline constexpr ULONG INDEX_DrvLoadFontFile = 45;
inline constexpr ULONG INDEX_DrvUnloadFontFile = 46;
inline constexpr ULONG INDEX_DrvFontManagement = 47;
inline constexpr ULONG INDEX_DrvQueryTrueTypeTable = 48;
inline constexpr ULONG INDEX_DrvQueryTrueTypeOutline = 49;
inline constexpr ULONG INDEX_DrvGetTrueTypeFile = 50;
inline constexpr ULONG INDEX_DrvQueryFontFile = 51;
inline constexpr ULONG INDEX_DrvMovePanning = 52;
inline constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
inline constexpr ULONG INDEX_DrvSetPixelFormat = 54;
inline constexpr ULONG INDEX_DrvDescribePixelFormat = 55;
inline constexpr ULONG INDEX_DrvSwapBuffers = 56;
inline constexpr ULONG INDEX_DrvStartBanding = 57;
inline constexpr ULONG INDEX_DrvNextBand = 58;
inline constexpr ULONG INDEX_DrvGetDirectDrawInfo = 59;
inline constexpr ULONG INDEX_DrvEnableDirectDraw = 60;
inline constexpr ULONG INDEX_DrvDisableDirectDraw = 61;
inline constexpr ULONG INDEX_DrvQuerySpoolType = 62;
inline constexpr ULONG INDEX_DrvIcmCreateColorTransform = 64;
inline constexpr ULONG INDEX_DrvIcmDeleteColorTransform = 65;
inline constexpr ULONG INDEX_DrvIcmCheckBitmapBits = 66;
inline constexpr ULONG INDEX_DrvIcmSetDeviceGammaRamp = 67;
inline constexpr ULONG INDEX_DrvGradientFill = 68;
inline constexpr ULONG INDEX_DrvStretchBltROP = 69;
inline constexpr ULONG INDEX_DrvPlgBlt = 70;
inline constexpr ULONG INDEX_DrvAlphaBlend = 71;
inline constexpr ULONG INDEX_DrvTransparentBlt = 74;
inline constexpr ULONG INDEX_LAST = 89;

// ---- Device capabilities ------------------------------------------------------------------

struct CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
};

struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;        // millimetres (or micrometres when negative)
  ULONG ulVertSize;
  ULONG ulHorzRes;         // pixels
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};
using PGDIINFO = GDIINFO*;

inline constexpr ULONG GDI_DRIVER_VERSION = 0x4000;

// ulPrimaryOrder: the order of the colour components in memory.
inline constexpr ULONG PRIMARY_ORDER_ABC = 0;  // red, green, blue
inline constexpr ULONG PRIMARY_ORDER_ACB = 1;
inline constexpr ULONG PRIMARY_ORDER_BAC = 2;
inline constexpr ULONG PRIMARY_ORDER_BCA = 3;
inline constexpr ULONG PRIMARY_ORDER_CBA = 4;  // blue, green, red
inline constexpr ULONG PRIMARY_ORDER_CAB = 5;

// ulHTPatternSize.
inline constexpr ULONG HT_PATSIZE_2x2 = 0;
inline constexpr ULONG HT_PATSIZE_2x2_M = 1;
inline constexpr ULONG HT_PATSIZE_4x4 = 2;
inline constexpr ULONG HT_PATSIZE_4x4_M = 3;
inline constexpr ULONG HT_PATSIZE_6x6 = 4;
inline constexpr ULONG HT_PATSIZE_6x6_M = 5;
inline constexpr ULONG HT_PATSIZE_8x8 = 6;
inline constexpr ULONG HT_PATSIZE_8x8_M = 7;
inline constexpr ULONG HT_PATSIZE_10x10 = 8;
inline constexpr ULONG HT_PATSIZE_10x10_M = 9;
inline constexpr ULONG HT_PATSIZE_12x12 = 10;
inline constexpr ULONG HT_PATSIZE_12x12_M = 11;
inline constexpr ULONG HT_PATSIZE_14x14 = 12;
inline constexpr ULONG HT_PATSIZE_14x14_M = 13;
inline constexpr ULONG HT_PATSIZE_16x16 = 14;
inline constexpr ULONG HT_PATSIZE_16x16_M = 15;
inline constexpr ULONG HT_PATSIZE_SUPERCELL = 16;
inline constexpr ULONG HT_PATSIZE_SUPERCELL_M = 17;
inline constexpr ULONG HT_PATSIZE_USER = 18;
inline constexpr ULONG HT_PATSIZE_DEFAULT = HT_PATSIZE_SUPERCELL_M;

// ulHTOutputFormat.
inline constexpr ULONG HT_FORMAT_1BPP = 0;
inline constexpr ULONG HT_FORMAT_4BPP = 2;
inline constexpr ULONG HT_FORMAT_4BPP_IRGB = 3;
inline constexpr ULONG HT_FORMAT_8BPP = 4;
inline constexpr ULONG HT_FORMAT_16BPP = 5;
inline constexpr ULONG HT_FORMAT_24BPP = 6;
inline constexpr ULONG HT_FORMAT_32BPP = 7;

// flHTFlags.
inline constexpr ULONG HT_FLAG_SQUARE_DEVICE_PEL = 0x00000001;
inline constexpr ULONG HT_FLAG_HAS_BLACK_DYE = 0x00000002;
inline constexpr ULONG HT_FLAG_ADDITIVE_PRIMS = 0x00000004;
inline constexpr ULONG HT_FLAG_USE_8BPP_BITMASK = 0x00000008;
inline constexpr ULONG HT_FLAG_OUTPUT_CMY = 0x00000100;

// flTextCaps (GDIINFO) and TEXTCAPS (GetDeviceCaps).
inline constexpr ULONG TC_OP_CHARACTER = 0x00000001;
inline constexpr ULONG TC_OP_STROKE = 0x00000002;
inline constexpr ULONG TC_CP_STROKE = 0x00000004;
inline constexpr ULONG TC_CR_90 = 0x00000008;
inline constexpr ULONG TC_CR_ANY = 0x00000010;
inline constexpr ULONG TC_SF_X_YINDEP = 0x00000020;
inline constexpr ULONG TC_SA_DOUBLE = 0x00000040;
inline constexpr ULONG TC_SA_INTEGER = 0x00000080;
inline constexpr ULONG TC_SA_CONTIN = 0x00000100;
inline constexpr ULONG TC_EA_DOUBLE = 0x00000200;
inline constexpr ULONG TC_IA_ABLE = 0x00000400;
inline constexpr ULONG TC_UA_ABLE = 0x00000800;
inline constexpr ULONG TC_SO_ABLE = 0x00001000;
inline constexpr ULONG TC_RA_ABLE = 0x00002000;
inline constexpr ULONG TC_VA_ABLE = 0x00004000;
inline constexpr ULONG TC_RESERVED = 0x00008000;
inline constexpr ULONG TC_SCROLLBLT = 0x00010000;

// ---- Device information -------------------------------------------------------------------

struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};
using PDEVINFO = DEVINFO*;

// flGraphicsCaps.
inline constexpr FLONG GCAPS_BEZIERS = 0x00000001;
inline constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
inline constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
inline constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
inline constexpr FLONG GCAPS_HALFTONE = 0x00000010;
inline constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
inline constexpr FLONG GCAPS_HORIZSTRIKE = 0x00000040;
inline constexpr FLONG GCAPS_VERTSTRIKE = 0x00000080;
inline constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
inline constexpr FLONG GCAPS_VECTORFONT = 0x00000200;
inline constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
inline constexpr FLONG GCAPS_ASYNCCHANGE = 0x00000800;
inline constexpr FLONG GCAPS_ASYNCMOVE = 0x00001000;
inline constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
inline constexpr FLONG GCAPS_DIRECTDRAW = 0x00004000;
inline constexpr FLONG GCAPS_ARBRUSHOPAQUE = 0x00008000;
inline constexpr FLONG GCAPS_PANNING = 0x00010000;
inline constexpr FLONG GCAPS_HIGHRESTEXT = 0x00040000;
inline constexpr FLONG GCAPS_PALMANAGED = 0x00080000;
inline constexpr FLONG GCAPS_DITHERONREALIZE = 0x00200000;
inline constexpr FLONG GCAPS_NO64BITMEMACCESS = 0x00400000;
inline constexpr FLONG GCAPS_FORCEDITHER = 0x00800000;
inline constexpr FLONG GCAPS_GRAY16 = 0x01000000;
inline constexpr FLONG GCAPS_ICM = 0x02000000;
inline constexpr FLONG GCAPS_CMYKCOLOR = 0x04000000;
inline constexpr FLONG GCAPS_LAYERED = 0x08000000;
inline constexpr FLONG GCAPS_ARBRUSHTEXT = 0x10000000;
inline constexpr FLONG GCAPS_SCREENPRECISION = 0x20000000;
inline constexpr FLONG GCAPS_FONT_RASTERIZER = 0x40000000;
inline constexpr FLONG GCAPS_NUKEM = 0x80000000;

// iDitherFormat and iBitmapFormat.
inline constexpr ULONG BMF_1BPP = 1;
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;   // 3 bytes a pixel: blue, green, red
inline constexpr ULONG BMF_32BPP = 6;   // 4 bytes a pixel: blue, green, red, unused
inline constexpr ULONG BMF_4RLE = 7;
inline constexpr ULONG BMF_8RLE = 8;
inline constexpr ULONG BMF_JPEG = 9;
inline constexpr ULONG BMF_PNG = 10;

// ---- Surfaces -----------------------------------------------------------------------------

struct SURFOBJ {
  DHSURF dhsurf;      // the driver's handle of a device surface
  HSURF hsurf;
  DHPDEV dhpdev;      // the device the surface is associated with
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;       // size of the bits of an engine bitmap
  PVOID pvBits;       // first byte of the bits
  PVOID pvScan0;      // first byte of the top row
  LONG lDelta;        // bytes from one row to the next down (negative for bottom-up bitmaps)
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};
using PSURFOBJ = SURFOBJ*;

// iType.
inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;
inline constexpr USHORT STYPE_DEVBITMAP = 3;

// fjBitmap and the flags of EngCreateBitmap.
inline constexpr FLONG BMF_TOPDOWN = 0x0001;
inline constexpr FLONG BMF_NOZEROINIT = 0x0002;
inline constexpr FLONG BMF_DONTCACHE = 0x0004;
inline constexpr FLONG BMF_USERMEM = 0x0008;
inline constexpr FLONG BMF_KMSECTION = 0x0010;
inline constexpr FLONG BMF_NOTSYSMEM = 0x0020;

// Hooks of EngAssociateSurface: the drawing calls the driver takes for the surface.
inline constexpr FLONG HOOK_BITBLT = 0x00000001;
inline constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
inline constexpr FLONG HOOK_PLGBLT = 0x00000004;
inline constexpr FLONG HOOK_TEXTOUT = 0x00000008;
inline constexpr FLONG HOOK_PAINT = 0x00000010;
inline constexpr FLONG HOOK_STROKEPATH = 0x00000020;
inline constexpr FLONG HOOK_FILLPATH = 0x00000040;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
inline constexpr FLONG HOOK_LINETO = 0x00000100;
inline constexpr FLONG HOOK_COPYBITS = 0x00000400;
inline constexpr FLONG HOOK_MOVEPANNING = 0x00000800;
inline constexpr FLONG HOOK_SYNCHRONIZE = 0x00001000;
inline constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
inline constexpr FLONG HOOK_SYNCHRONIZEACCESS = 0x00004000;
inline constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
inline constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
inline constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;
inline constexpr FLONG HOOK_FLAGS = 0x0003B5FF;

// ---- Clipping -----------------------------------------------------------------------------

struct CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;     // bounds of the clip region (exclusive right and bottom)
  BYTE iDComplexity;   // DC_TRIVIAL, DC_RECT or DC_COMPLEX
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
using PCLIPOBJ = CLIPOBJ*;

inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr BYTE TC_PATHOBJ = 2;
inline constexpr BYTE OC_BANK_CLIP = 1;

// CLIPOBJ_cEnumStart.
inline constexpr ULONG CT_RECTANGLES = 0;
inline constexpr ULONG CD_RIGHTDOWN = 0;
inline constexpr ULONG CD_LEFTDOWN = 1;
inline constexpr ULONG CD_RIGHTUP = 2;
inline constexpr ULONG CD_LEFTUP = 3;
inline constexpr ULONG CD_ANY = 4;

// What CLIPOBJ_bEnum fills: a count followed by that many rectangles (the buffer's size
// decides how many fit).
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};

// ---- Paths --------------------------------------------------------------------------------

struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;
};
using PPATHOBJ = PATHOBJ*;

inline constexpr FLONG PO_BEZIERS = 0x00000001;
inline constexpr FLONG PO_ELLIPSE = 0x00000002;
inline constexpr FLONG PO_ALL_INTEGERS = 0x00000004;
inline constexpr FLONG PO_ENUM_AS_INTEGERS = 0x00000008;

// One run of points of a subpath (PATHOBJ_bEnum). With PD_BEZIERS the points after the
// run's first (or after the current position) come in threes: two control points and an end.
struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};
using PPATHDATA = PATHDATA*;

inline constexpr FLONG PD_BEGINSUBPATH = 0x00000001;
inline constexpr FLONG PD_ENDSUBPATH = 0x00000002;
inline constexpr FLONG PD_RESETSTYLE = 0x00000004;
inline constexpr FLONG PD_CLOSEFIGURE = 0x00000008;
inline constexpr FLONG PD_BEZIERS = 0x00000010;
inline constexpr FLONG PD_ALL = 0x0000001F;

// Fill modes of DrvFillPath.
inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;

// Line attributes of DrvStrokePath.
struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;      // LONG pixels for cosmetic lines, FLOATL for geometric ones
  FLOATL eMiterLimit;
  ULONG cstyle;            // entries in pstyle; 0 for a solid line
  PFLOAT_LONG pstyle;      // dash, gap, dash, gap … (style units)
  FLOAT_LONG elStyleState;
};
using PLINEATTRS = LINEATTRS*;

inline constexpr FLONG LA_GEOMETRIC = 0x00000001;
inline constexpr FLONG LA_ALTERNATE = 0x00000002;
inline constexpr FLONG LA_STARTGAP = 0x00000004;
inline constexpr FLONG LA_STYLED = 0x00000008;
inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;

// ---- Brushes ------------------------------------------------------------------------------

struct BRUSHOBJ {
  ULONG iSolidColor;    // the device colour of a solid brush; 0xFFFFFFFF for a pattern brush
  PVOID pvRbrush;       // the driver's realisation, once made
  FLONG flColorType;
};
using PBRUSHOBJ = BRUSHOBJ*;

inline constexpr ULONG BRUSHOBJ_NOT_SOLID = 0xFFFFFFFF;
inline constexpr FLONG BR_DEVICE_ICM = 0x00000001;
inline constexpr FLONG BR_HOST_ICM = 0x00000002;
inline constexpr FLONG BR_CMYKCOLOR = 0x00000004;
inline constexpr FLONG BR_ORIGCOLOR = 0x00000008;

// Hatch styles of DrvRealizeBrush's iHatch: HS_HORIZONTAL … HS_DIAGCROSS (wingdi.h); a
// larger value means the pattern surface describes the brush.
inline constexpr ULONG HS_DDI_MAX = 6;
// A solid brush realised for a device with GCAPS_DITHERONREALIZE: iHatch is this flag with
// the brush's colour (0x00BBGGRR) in the low 24 bits.
inline constexpr ULONG RB_DITHERCOLOR = 0x80000000;

// ---- Colour translation -------------------------------------------------------------------

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;       // entries of pulXlate (an indexed source)
  ULONG* pulXlate;
};
using PXLATEOBJ = XLATEOBJ*;

inline constexpr FLONG XO_TRIVIAL = 0x00000001;
inline constexpr FLONG XO_TABLE = 0x00000002;
inline constexpr FLONG XO_TO_MONO = 0x00000004;
inline constexpr FLONG XO_FROM_CMYK = 0x00000008;
inline constexpr FLONG XO_DEVICE_ICM = 0x00000010;
inline constexpr FLONG XO_HOST_ICM = 0x00000020;

inline constexpr ULONG XO_SRCPALETTE = 1;
inline constexpr ULONG XO_DESTPALETTE = 2;
inline constexpr ULONG XO_DESTDCPALETTE = 3;
inline constexpr ULONG XO_SRCBITFIELDS = 4;
inline constexpr ULONG XO_DESTBITFIELDS = 5;

// Palettes (EngCreatePalette).
inline constexpr ULONG PAL_INDEXED = 0x00000001;
inline constexpr ULONG PAL_BITFIELDS = 0x00000002;
inline constexpr ULONG PAL_RGB = 0x00000004;   // 0x00BBGGRR
inline constexpr ULONG PAL_BGR = 0x00000008;   // 0x00RRGGBB
inline constexpr ULONG PAL_CMYK = 0x00000010;

// ---- Transforms ---------------------------------------------------------------------------

struct XFORMOBJ {
  ULONG ulReserved;
};
using PXFORMOBJ = XFORMOBJ*;

struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
using PXFORML = XFORML*;

// XFORMOBJ_iGetXform results.
inline constexpr ULONG GX_IDENTITY = 0;
inline constexpr ULONG GX_OFFSET = 1;
inline constexpr ULONG GX_SCALE = 2;
inline constexpr ULONG GX_GENERAL = 3;

// ---- Fonts and glyphs ---------------------------------------------------------------------

struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;         // device font index (1-based) for a device font
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;    // the driver's own per-font data
  PVOID pvProducer;
};
using PFONTOBJ = FONTOBJ*;

inline constexpr FLONG FO_TYPE_RASTER = 0x00000001;
inline constexpr FLONG FO_TYPE_DEVICE = 0x00000002;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x00000004;
inline constexpr FLONG FO_TYPE_OPENTYPE = 0x00000008;
inline constexpr FLONG FO_SIM_BOLD = 0x00002000;
inline constexpr FLONG FO_SIM_ITALIC = 0x00004000;
inline constexpr FLONG FO_EM_HEIGHT = 0x00008000;
inline constexpr FLONG FO_GRAY16 = 0x00010000;
inline constexpr FLONG FO_NOGRAY16 = 0x00020000;
inline constexpr FLONG FO_NOHINTS = 0x00040000;
inline constexpr FLONG FO_NO_CHOICE = 0x00080000;

// FONTOBJ_cGetGlyphs, DrvQueryFontData modes.
inline constexpr ULONG FO_HGLYPHS = 0;
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;

// DrvGetGlyphMode results.
inline constexpr ULONG FO_DEVICE_FONT = 1;
inline constexpr ULONG FO_OUTLINE_CAPABLE = 2;

// DrvQueryFontData modes.
inline constexpr ULONG QFD_GLYPHANDBITMAP = 1;
inline constexpr ULONG QFD_GLYPHANDOUTLINE = 2;
inline constexpr ULONG QFD_MAXEXTENTS = 3;
inline constexpr ULONG QFD_TT_GLYPHANDBITMAP = 4;
inline constexpr ULONG QFD_TT_GRAY1_BITMAP = 5;

// DrvQueryFontTree modes.
inline constexpr ULONG QFT_LIGATURES = 1;
inline constexpr ULONG QFT_KERNPAIRS = 2;
inline constexpr ULONG QFT_GLYPHSET = 3;

// DrvQueryAdvanceWidths modes.
inline constexpr ULONG QAW_GETWIDTHS = 0;
inline constexpr ULONG QAW_GETEASYWIDTHS = 1;

// A glyph's 1-bit image: rows of whole bytes, most significant bit first, top row first.
struct GLYPHBITS {
  POINTL ptlOrigin;    // top left corner of the image relative to the glyph's origin
  SIZEL sizlBitmap;
  BYTE aj[1];
};

union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;          // where the glyph's origin goes, in device pixels
};
using PGLYPHPOS = GLYPHPOS*;

struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;       // null: the glyphs come through STROBJ_bEnum
  LPWSTR pwszOrg;      // the characters as the application gave them
};
using PSTROBJ = STROBJ*;

inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
inline constexpr FLONG SO_HORIZONTAL = 0x00000002;
inline constexpr FLONG SO_VERTICAL = 0x00000004;
inline constexpr FLONG SO_REVERSED = 0x00000008;
inline constexpr FLONG SO_ZERO_BEARINGS = 0x00000010;
inline constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x00000020;
inline constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x00000040;
inline constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x00000080;
inline constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x00000100;

// A run of consecutive characters mapped to glyph handles.
struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
};

struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
};
using PFD_GLYPHSET = FD_GLYPHSET*;

inline constexpr FLONG GS_UNICODE_HANDLES = 0x00000001;
inline constexpr FLONG GS_8BIT_HANDLES = 0x00000002;
inline constexpr FLONG GS_16BIT_HANDLES = 0x00000004;

struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
};

// A typeface as a driver describes its device fonts (DrvQueryFont). Names and tables follow
// the record at the byte offsets dp*.
struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  PVOID Align;
};
using PIFIMETRICS = IFIMETRICS*;

// ---- Documents, bands, escapes ------------------------------------------------------------

// DrvEndDoc flags.
inline constexpr FLONG ED_ABORTDOC = 0x00000001;

// DrvDitherColor.
inline constexpr ULONG DM_DEFAULT = 0x00000001;
inline constexpr ULONG DM_MONOCHROME = 0x00000002;
inline constexpr ULONG DCR_SOLID = 0;
inline constexpr ULONG DCR_DRIVER = 1;
inline constexpr ULONG DCR_HALFTONE = 2;

// EngAllocMem flags.
inline constexpr ULONG FL_ZERO_MEMORY = 0x00000001;
inline constexpr ULONG FL_NONPAGED_MEMORY = 0x00000002;

// ---- Mixes and raster operations of the interface -----------------------------------------

// MIX: the foreground binary raster operation (R2_*) in the low byte, the background one in
// the next byte. ROP4: the foreground ternary operation in the low byte, the background
// (where a mask is 0) in the next byte; equal bytes mean no mask.
inline constexpr MIX MIX_COPYPEN = (R2_COPYPEN << 8) | R2_COPYPEN;

// ---- Driver entry points ------------------------------------------------------------------

extern "C" {

// Exported by name from the driver module.
BOOL DrvQueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed);
BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
void DrvDisableDriver();

// Reached through the function table.
DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns,
                     ULONG capsSize, ULONG* caps, ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev,
                     LPWSTR deviceName, HANDLE printer);
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void DrvDisablePDEV(DHPDEV dhpdev);
BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
HSURF DrvEnableSurface(DHPDEV dhpdev);
void DrvDisableSurface(DHPDEV dhpdev);
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId);
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);
BOOL DrvStartPage(SURFOBJ* pso);
BOOL DrvSendPage(SURFOBJ* pso);
BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin);
BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin);
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* dither);
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                     XLATEOBJ* pxlo, ULONG iHatch);
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
               POINTL* pptlBrush, ROP4 rop4);
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 RECTL* prclDest, POINTL* pptlSrc);
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                 MIX mix, FLONG flOptions);
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                MIX mix);
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                      PVOID pv, ULONG cjSize);
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                           ULONG cGlyphs);

}  // extern "C"

// The same entry points as pointer types (what the engine casts the table's entries to).
using PFN_DrvQueryDriverInfo = decltype(&DrvQueryDriverInfo);
using PFN_DrvEnableDriver = decltype(&DrvEnableDriver);
using PFN_DrvDisableDriver = decltype(&DrvDisableDriver);
using PFN_DrvEnablePDEV = decltype(&DrvEnablePDEV);
using PFN_DrvCompletePDEV = decltype(&DrvCompletePDEV);
using PFN_DrvDisablePDEV = decltype(&DrvDisablePDEV);
using PFN_DrvResetPDEV = decltype(&DrvResetPDEV);
using PFN_DrvEnableSurface = decltype(&DrvEnableSurface);
using PFN_DrvDisableSurface = decltype(&DrvDisableSurface);
using PFN_DrvStartDoc = decltype(&DrvStartDoc);
using PFN_DrvEndDoc = decltype(&DrvEndDoc);
using PFN_DrvStartPage = decltype(&DrvStartPage);
using PFN_DrvSendPage = decltype(&DrvSendPage);
using PFN_DrvStartBanding = decltype(&DrvStartBanding);
using PFN_DrvNextBand = decltype(&DrvNextBand);
using PFN_DrvDitherColor = decltype(&DrvDitherColor);
using PFN_DrvRealizeBrush = decltype(&DrvRealizeBrush);
using PFN_DrvBitBlt = decltype(&DrvBitBlt);
using PFN_DrvStretchBlt = decltype(&DrvStretchBlt);
using PFN_DrvStretchBltROP = decltype(&DrvStretchBltROP);
using PFN_DrvCopyBits = decltype(&DrvCopyBits);
using PFN_DrvStrokePath = decltype(&DrvStrokePath);
using PFN_DrvFillPath = decltype(&DrvFillPath);
using PFN_DrvStrokeAndFillPath = decltype(&DrvStrokeAndFillPath);
using PFN_DrvPaint = decltype(&DrvPaint);
using PFN_DrvTextOut = decltype(&DrvTextOut);
using PFN_DrvEscape = decltype(&DrvEscape);
using PFN_DrvDrawEscape = decltype(&DrvDrawEscape);
using PFN_DrvQueryFont = decltype(&DrvQueryFont);
using PFN_DrvQueryFontTree = decltype(&DrvQueryFontTree);
using PFN_DrvQueryFontData = decltype(&DrvQueryFontData);
using PFN_DrvGetGlyphMode = decltype(&DrvGetGlyphMode);
using PFN_DrvQueryAdvanceWidths = decltype(&DrvQueryAdvanceWidths);

// ---- Engine services (win32gdi) -----------------------------------------------------------

extern "C" {

// Memory. Tagged allocations of the engine; FL_ZERO_MEMORY zero-fills. Null when memory runs
// out (or an EngAllocFailure guard refuses it).
PVOID EngAllocMem(ULONG flags, ULONG size, ULONG tag);
void EngFreeMem(PVOID memory);

// Surfaces. EngCreateBitmap: an engine bitmap of the format (BMF_24BPP and BMF_32BPP are
// drawn by the engine; other formats are storage only). `widthBytes` is the row stride used
// with caller-owned bits (`bits` non-null); with null bits the engine allocates rows of
// 4-byte multiples, zero-filled unless BMF_NOZEROINIT. BMF_TOPDOWN makes row 0 the top one.
HBITMAP EngCreateBitmap(SIZEL size, LONG widthBytes, ULONG format, FLONG flags, PVOID bits);
// A device-managed surface: the engine keeps no bits; every drawing call must be hooked.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG formatCompat);
// Ties the surface to the device (its dhpdev) and records which drawing calls the driver takes.
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG hooks);
// Marks the surface as banded: the engine journals each page and replays it band by band.
BOOL EngMarkBandingSurface(HSURF hsurf);
SURFOBJ* EngLockSurface(HSURF hsurf);
void EngUnlockSurface(SURFOBJ* pso);
BOOL EngDeleteSurface(HSURF hsurf);
// Fills the rectangle of an engine bitmap with a device colour (0x00RRGGBB in the bitmap's
// byte order: blue, green, red in memory).
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Palettes.
HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green,
                          FLONG blue);
BOOL EngDeletePalette(HPALETTE palette);

// TRUE when the job on the surface's device was cancelled (the application's abort procedure
// said FALSE, or AbortDoc was called).
BOOL EngCheckAbort(SURFOBJ* pso);

// Drawing into engine bitmaps (the calls a driver passes on when it does not draw itself).
BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
               POINTL* pptlBrush, ROP4 rop4);
BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 RECTL* prclDest, POINTL* pptlSrc);
BOOL EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                 MIX mix, FLONG flOptions);
BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                MIX mix);

// Object enumerators.
void PATHOBJ_vEnumStart(PATHOBJ* ppo);
// Fills the next run; TRUE while more runs follow.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
// Starts the enumeration of the clip rectangles; returns their count when cLimit allows
// (0xFFFFFFFF when not counted). bAll: the whole region rather than its part within the
// drawing call's bounds.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// Fills an ENUMRECTS of cj bytes; TRUE while more rectangles follow.
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv);
void STROBJ_vEnumStart(STROBJ* pstro);
// The next run of glyph positions; TRUE while more runs follow.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
// Storage for the driver's realisation of the brush, owned by the brush.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The driver's realisation; realises the brush through DrvRealizeBrush on the first ask.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// The brush's colour as the application gave it (0x00BBGGRR), 0xFFFFFFFF for a pattern.
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);
// Translates a source colour (an index or an RGB value) to the destination's format.
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);

}  // extern "C"

namespace win32 {

// Fault injection for the calling thread: while the guard lives, an EngAllocMem of more than
// `limit` bytes fails (returns null). Lets a test make a driver's large buffers fail while
// its small records still succeed.
class EngAllocFailure {
 public:
  explicit EngAllocFailure(ULONG limit);
  ~EngAllocFailure();
  EngAllocFailure(const EngAllocFailure&) = delete;
  EngAllocFailure& operator=(const EngAllocFailure&) = delete;
  // Allocations that were refused while the guard was active.
  long refused() const;
};

}  // namespace win32
