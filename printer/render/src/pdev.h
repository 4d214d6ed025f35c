// The device record of KELD_UM: one per DrvEnablePDEV, one zero-filled block owned by the
// module until DrvDisablePDEV. GDI hands it back as the DHPDEV of every call; nothing else of
// the module keeps per-job state, so two jobs in one process never meet.
//
// The record carries a signature at both ends. An entry point validates both (bValidatePDEV)
// before it touches anything else: a stale or foreign handle is answered with FALSE and no
// access beyond the two words.
//
// Buffers, strings and tables hang off the record as engine allocations (EngAllocMem) and are
// freed with it. The record itself holds only plain data, so it can be zero-filled and
// copied field by field on a device reset.
#pragma once

#include <keld/escapes.h>
#include <keld/qvdevmode.h>

#include <win32/winddi.h>

namespace keld {
struct ModelRecord;
struct DevFontObject;
}

namespace keld::render {

inline constexpr DWORD kPdevSignature = 0x4D55444B;  // "KDUM" in memory

// Sizes other parts rely on.
inline constexpr DWORD kSpoolBufferSize = 4096;
inline constexpr DWORD kRasterCommandSize = 16384;
inline constexpr DWORD kRasterCommandLimit = 15360;  // the command buffer is sent beyond this
inline constexpr DWORD kGL2LineSize = 256;
inline constexpr int kMaxBands = 8;

// Tags of the module's engine allocations.
inline constexpr ULONG kTagPdev = 0x7664704B;    // "Kpdv"
inline constexpr ULONG kTagBand = 0x646E624B;    // "Kbnd"
inline constexpr ULONG kTagBuffer = 0x6675624B;  // "Kbuf"
inline constexpr ULONG kTagJob = 0x626F6A4B;     // "Kjob"

// Record flags.
inline constexpr DWORD kFlagDocStarted = 0x01;
inline constexpr DWORD kFlagHeaderWritten = 0x04;
inline constexpr DWORD kFlagContinued = 0x08;
inline constexpr DWORD kFlagBanded = 0x10;
inline constexpr DWORD kFlagCancelled = 0x20;  // ESC "E" went out; no more page data
inline constexpr DWORD kFlagPageOpen = 0x40;   // raster: the page header of this page is out
// Error flags.
inline constexpr DWORD kErrorWrite = 0x02;

enum class Language : int { PCL = 0, GL2 = 1 };

// A byte string of the job information (terminated; `length` without the terminator).
struct JobString {
  BYTE* data;
  DWORD length;
};

// What the private escapes hand over for the job.
struct JobInfo {
  JobString jobName;          // 11000
  JobString outputFile;       // 11001, UTF-16 with a zero character
  FormRecord forms[kMaxFormRecords];  // 11010
  int formCount;
  JobString colorAdjust[2];   // 11011, 11012
  JobString accountId;        // 11020
  JobString userId;           // 11021
  JobString accountJobName;   // 11024
  JobString jobUserName;      // 11025
  DWORD accountSwitch;        // 11026
  JobString computerName;     // 11027
  JobString logUserName;      // 11028
  JobString receptionTime;    // 11029
  JobString portName;         // 11030
  JobString documentName;     // 11031
  OsVersionRecord osVersion;  // 10200
  BOOL hasOsVersion;
  FontSubstRecord* substitutions;  // 10100
  DWORD substitutionCount;
  WORD inchUnits;             // 11100
  BOOL overprint;             // 10000 / 10001
};

// The outside colour module of a raster document: its entry points, the parameter block and
// the state buffer it sized. Loaded at the document start, freed at its end.
using ColorInitFn = int (*)(void* state, WORD const* block);
using ColorTableFn = int (*)(void* state, BYTE* out, int size);
using ColorRowFn = int (*)(int, BYTE* plane3, BYTE* plane2, BYTE* plane1, int, int, int, BYTE const* row, int,
                           int width, int bitsPerPixel, int, int, void* state);
using ColorBlackFn = int (*)(BYTE* black, BYTE const* cyan, BYTE const* magenta, BYTE const* yellow, int bytes);
struct ColorModule {
  HMODULE module;
  ColorInitFn initDitherMode;
  ColorTableFn makeDitherPatternTable;
  ColorRowFn makeDDBitmap;
  ColorBlackFn extractBlackPlane;
  WORD block[14];
  BYTE* state;
};

// The cached graphics state that the HP-GL/2 and text writers compare against.
struct GraphicsState {
  LONG penColor;
  LONG penWidth;
  LONG lineType;
  LONG fillType;
  LONG palette;
  LONG pattern;
  LONG font;
  BOOL clipSet;
};

// What the HP-GL/2 page headers last wrote, so that unchanged settings are not repeated.
// -1: nothing written yet.
struct PageSetupState {
  LONG source;               // PCL paper source
  LONG weight;               // media weight index
  LONG orientation;
  BOOL sizePending;          // the page size must go out with the next front side
  LONG patternTransparency;
  LONG sourceTransparency;
  LONG offsetX;              // the page's cell origin (pcl_offset)
  LONG offsetY;
};

struct PDEV {
  DWORD signature1;

  // Identity.
  HDEV hdev;
  HANDLE printer;
  HMODULE ownModule;           // HP-GL/2 mode: the module loaded again for its resources
  HPALETTE palette;            // the device's default palette
  WCHAR driverPath[260];
  WCHAR modelName[33];

  // Surfaces.
  HSURF surface;               // what GDI draws on
  SURFOBJ* bandObj;            // raster: the band bitmap, locked for our own access
  BYTE* bandBuffer;
  HSURF sheetSurface;          // raster n-up: the sheet the pages are placed on
  SURFOBJ* sheetObj;
  LONG bandWidth;              // raster: size of the band bitmap in pixels
  LONG bandHeight;
  LONG bandStride;
  int bandCount;
  int bandIndex;               // band being drawn
  LONG bandLength;             // rows (or columns, across) of the current band

  // Job settings.
  QVDEVMODE devmode;
  BOOL raster;                 // wResFontSwitch != 0

  // Model.
  ModelRecord* model;
  DevFontObject* fontData;     // HP-GL/2 mode
  int dpi;
  int resOptions;
  DWORD modelCapability;
  WORD modelFinisher;
  int ditherCellWidth;         // the threshold matrix (the halftone cell reported to GDI)
  int ditherCellHeight;
  BYTE* ditherMatrix;
  BYTE* heapBrush;             // the brush record of a realisation without a GDI brush

  // Page geometry, device pixels.
  int paperId;                 // the form the page is measured from
  LONG pageWidth;
  LONG pageHeight;
  LONG printWidth;
  LONG printHeight;
  LONG offsetX;
  LONG offsetY;
  BOOL landscapeSwap;
  LONG scaling;                // thousandths, 1000 = 100 %
  LONG overlapPixels;          // poster tiles
  int posterColumns;
  int posterRows;
  BOOL foldForm;

  // Output.
  BYTE* spool;
  DWORD spoolCount;
  BYTE* command;
  DWORD commandCount;
  DWORD commandSize;
  BYTE* lineBuffer[3];
  char lastPrefix[8];          // WriteCommand's prefix of the previous call
  BOOL lastOpen;
  char cmdPrefix[8];           // the same for the raster command buffer
  BOOL cmdOpen;
  Language language;
  ColorModule color;
  BYTE* greyRow;               // grayscale jobs: the row turned grey before the colour module

  // --- Row encoder state (compress.cpp) ---
  DWORD rowDuplicates;         // plane rows equal to their seed, not written yet
  DWORD rowSeedFree;           // bit per plane: its next row must not lean on its seed
  BYTE* rowScratch;            // the encoder's two result rows
  DWORD rowScratchSize;
  // --- end of row encoder state ---

  // Counters.
  DWORD jobId;
  DWORD pageCount;
  DWORD sheetPages;            // pages placed on the current sheet
  DWORD sheetsSent;            // raster: physical pages (sheet sides) ended so far
  DWORD copies;

  DWORD errorFlags;
  DWORD flags;

  GraphicsState cgs;
  PageSetupState setup;
  JobInfo job;

  // Per-printer settings.
  DWORD banding;
  WCHAR defaultFont[32];
  DWORD charRotate;

  // Document name of DrvStartDoc.
  WCHAR docName[256];

  DWORD signature2;
};

// TRUE when `p` is a record of this module (both signatures in place).
BOOL bValidatePDEV(PDEV const* p);
// The record of a surface: its device (dhpdev), or its driver handle for our own device
// surface. Null when neither is a valid record.
PDEV* PdevOfSurface(SURFOBJ* pso);
// TRUE when the surface is the module's own device surface of `p` (HP-GL/2 mode).
BOOL IsOwnSurface(PDEV const* p, SURFOBJ* pso);

// Frees everything hanging off the record and the record itself.
void FreePdev(PDEV* p);
// Frees the document buffers (spool, command, line buffers).
void FreeDocBuffers(PDEV* p);
// The job information store (escape.cpp): frees every item / moves them to a new record.
void FreeJobInfo(JobInfo* job);
void TakeOverJobInfo(JobInfo* to, JobInfo* from);
// Resets the cached graphics state.
void InitCGS(GraphicsState* cgs);
void CopyCGS(GraphicsState* to, GraphicsState const* from);

}  // namespace keld::render
