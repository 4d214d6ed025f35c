/*
 * Answers the print system's device-capability queries for one printer by building its job record
 * and reading the model's paper, source and size-limit tables. ListPapers gathers the model's
 * built-in papers and then the user papers; ListBins gathers the paper sources and then the
 * paper-type sources. AnswerCapability packs either list into the caller's buffer in the layout
 * the capability asks for, and returns the number of entries. With a null output it returns only
 * the count, so callers can size their buffer first. DeviceCapabilities holds the module lock for
 * the whole query, because the model record it passes on points into the shared data layer.
 */
#include "keld/ui/capabilities.h"

#include "keld/ui/job_record.h"
#include "keld/ui/module_state.h"
#include "keld/ui/os_version.h"
#include "keld/ui/string_module.h"

#include <keld/data_layer.h>
#include <keld/masks.h>
#include <keld/paper_tables.h>
#include <keld/user_paper_store.h>

#include <win32/error.h>
#include <win32/text.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace keld::ui {
namespace {

// Returned for any capability this code does not answer, and for EMF or collation queries on
// systems that do not offer them.
inline constexpr DWORD kUnsupported = 0xFFFFFFFFu;

// Papers of models with capability EnvMode that take their names from the string module.
struct EnvModeName {
  int paperId;
  UINT stringId;
};
// Each pair maps a paper id to a string-module number. The string replaces the table name only
// when the model has kCapEnvMode and the loaded text is not empty.
inline constexpr EnvModeName kEnvModeNames[] = {{73, 336}, {74, 337}, {91, 338}, {271, 339}};

template <std::size_t N>
void SetName(WCHAR (&field)[N], std::u16string_view text) {
  // The field's length N bounds the copy, so a longer text is cut rather than written past the
  // fixed-size name.
  win32::copy_truncated(text, field, N);
}

// The papers of one user store (GetUDPInfo: user papers, GetUDLInfo: user long papers, whose
// sizes come as `Sized` records): the count first, then exactly that many.
template <class Sized>
void AppendUserPapers(std::vector<PaperEntry>& papers, ModelRecord const* info,
                      LONG (*store)(ModelRecord const*, DWORD, void*, int), DWORD sizeRequest) {
  // The count query passes no buffer; zero or a negative result adds no user papers.
  LONG const count = store(info, kUdCount | kUdAll, nullptr, 0);
  if (count <= 0) return;
  std::vector<UdIdName> named(count);
  std::vector<Sized> sized(count);
  // Both fetches must return exactly the first count; if either differs, nothing is appended, so
  // the list never pairs names with the wrong sizes.
  if (store(info, kUdIdName | kUdAll, named.data(), 0) != count ||
      store(info, sizeRequest | kUdAll, sized.data(), 0) != count)
    return;
  for (LONG i = 0; i < count; ++i) {
    PaperEntry entry{};
    // The id is narrowed to a WORD because DC_PAPERS reports each paper as a WORD.
    entry.id = WORD(sized[i].id);
    entry.width = sized[i].width;
    entry.length = sized[i].length;
    SetName(entry.name, win32::wview_bounded(named[i].name));
    papers.push_back(entry);
  }
}

// Packs an extent with the length in the high word and the width in the low word, each cut to 16
// bits: width 100 and length 148 give 0x00940064.
DWORD MakeExtent(LONG width, LONG length) {
  return (DWORD(WORD(length)) << 16) | WORD(width);
}

}  // namespace

// A row is skipped when its id is zero or negative or is the custom envelope. With the finisher
// installed, a row is also skipped when none of source bits 0, 17 or 18 is in its source mask.
// User papers are never filtered. Returns an empty list without a model.
std::vector<PaperEntry> ListPapers(ModelRecord const* info, QVDEVMODE const& record, StringModule const* strings) {
  std::vector<PaperEntry> papers;
  if (!info) return papers;
  bool const finisher = record.priv.wOptions & kOptionFinisher;
  DWORD const bins = BinMaskBit(0) | BinMaskBit(17) | BinMaskBit(18);
  // The row count is clamped to kModelPaperListSize, so a larger count in the model table cannot
  // index past the list.
  for (int row = 0; row < int(std::min<DWORD>(info->paperList.dwCount, kModelPaperListSize)); ++row) {
    PaperEntry entry{};
    WCHAR name[CCHPAPERNAME] = {};
    int const type = GetInternlPaperType(info, row);
    LONG width = 0, length = 0;
    // Type 1 rows take the user paper size and type 16 rows the SLP size from the record; every
    // other row takes its size from the model table.
    if (type == 1) {
      width = record.priv.wUserPaperWidth;
      length = record.priv.wUserPaperLength;
    } else if (type == 16) {
      width = record.priv.wSLP_PaperWidth;
      length = record.priv.wSLP_PaperLength;
    } else {
      PaperExtent size{};
      GetInternlPaper1Par10mmSize(info, row, &size);
      width = size.width;
      length = size.length;
    }
    int const id = GetInternlPaperNameAndID(info, row, name, CCHPAPERNAME, width, length);
    if (id <= 0 || id == kCustomEnvelopeId) continue;
    if (finisher && !(GetInternlPaperfSource(info, row) & bins)) continue;
    entry.id = WORD(id);
    entry.width = width;
    entry.length = length;
    SetName(entry.name, name);
    // When several overrides match, the last one loaded wins; an empty string keeps the table
    // name.
    if (strings && (info->dwCapability & kCapEnvMode)) {
      for (auto const& env : kEnvModeNames) {
        if (env.paperId != id) continue;
        std::u16string const text = strings->Load(env.stringId);
        if (!text.empty()) SetName(entry.name, text);
      }
    }
    papers.push_back(entry);
  }
  // User papers follow the built-in ones, with the long user papers last, in the order DC_PAPERS,
  // DC_PAPERSIZE and DC_PAPERNAMES all share.
  AppendUserPapers<UdIdSize>(papers, info, GetUDPInfo, kUdIdSize);
  AppendUserPapers<UdIdSizeLong>(papers, info, GetUDLInfo, kUdIdSizeLong);
  return papers;
}

// The low byte of wSourceOption is the installed tray count and bit 0x100 gates source 258. With a
// count of 2, sources 259 and 260 are listed, but 261 and 262 are not. Ids outside 258–262 are
// always listed. Names are read only when `names` is set.
std::vector<BinEntry> ListBins(ModelRecord const* info, QVDEVMODE const& record, bool names) {
  std::vector<BinEntry> bins;
  if (!info) return bins;
  WORD const options = record.priv.wSourceOption;
  int const trays = options & 0xFF;
  auto installed = [&](int id) {
    switch (id) {
      case 258: return (options & 0x100) != 0;
      case 259: return trays >= 1;
      case 260: return trays >= 2;
      case 261: return trays >= 3;
      case 262: return trays >= 4;
      default: return true;
    }
  };
  int const sources = int(std::min<DWORD>(info->sourceList.dwCount, kModelListSize));
  auto add = [&](int id, int row, bool paperType) {
    BinEntry entry{};
    entry.id = WORD(id);
    if (names) {
      WCHAR text[64] = {};
      if (paperType)
        GetPaperTypeName(info, row, text, 64);
      else
        GetPaperSourceName(info, row, text, 64);
      SetName(entry.name, text);
    }
    bins.push_back(entry);
  };
  // Pass 0 keeps only source 7 and pass 1 keeps every other source, so source 7, when present,
  // always comes first. Sources with id 0 are dropped in both passes.
  for (int pass = 0; pass < 2; ++pass) {
    for (int row = 0; row < sources; ++row) {
      int const id = int(GetSourceID(info, row) & 0xFFFF);
      if (id == 0 || (pass == 0) != (id == 7) || !installed(id)) continue;
      add(id, row, false);
    }
  }
  int const types = int(std::min<DWORD>(info->paperTypeList.dwCount, kModelListSize));
  for (int row = 0; row < types; ++row) {
    // Paper-type sources are read from source rows 256 onwards, one per paper-type row, and only
    // ids of at least kFirstPaperTypeSource are listed.
    int const id = int(GetSourceID(info, 256 + row) & 0xFFFF);
    if (id >= kFirstPaperTypeSource) add(id, row, true);
  }
  return bins;
}

DWORD AnswerCapability(ModelRecord const* info, QVDEVMODE const& record, WORD capability, void* output) {
  DEVMODEW const& dm = record.dm;
  switch (capability) {
    case DC_FIELDS: return dm.dmFields;
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES: {
      std::unique_ptr<StringModule> strings;
      // The string module is loaded only when names are actually written, so count-only queries
      // avoid loading it.
      if (capability == DC_PAPERNAMES && output) strings = std::make_unique<StringModule>(record.priv.szModelName);
      auto const papers = ListPapers(info, record, strings.get());
      if (output) {
        auto* out = static_cast<BYTE*>(output);
        // DC_PAPERS writes one WORD per paper and DC_PAPERSIZE two LONGs (width, then length).
        // DC_PAPERNAMES writes the whole fixed-size name field per paper. memcpy allows an
        // unaligned output buffer.
        for (std::size_t i = 0; i < papers.size(); ++i) {
          if (capability == DC_PAPERS) {
            WORD const id = papers[i].id;
            std::memcpy(out + i * sizeof id, &id, sizeof id);
          } else if (capability == DC_PAPERSIZE) {
            LONG const size[2] = {papers[i].width, papers[i].length};
            std::memcpy(out + i * sizeof size, size, sizeof size);
          } else {
            std::memcpy(out + i * sizeof papers[i].name, papers[i].name, sizeof papers[i].name);
          }
        }
      }
      return DWORD(papers.size());
    }
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
      FreeSizeLimits const* limits = GetFreePaperInfo(info);
      // A model without free-size limits, or with no model at all, answers 0.
      if (!limits) return 0;
      return capability == DC_MINEXTENT ? MakeExtent(limits->wMinWidthMM, limits->wMinLengthMM)
                                        : MakeExtent(limits->wMaxWidthMM, limits->wMaxLengthMM);
    }
    case DC_BINS:
    case DC_BINNAMES: {
      std::unique_ptr<StringModule> strings;
      // As with papers, bin names are fetched only when there is a buffer to receive them.
      bool const names = capability == DC_BINNAMES && output;
      if (names) strings = std::make_unique<StringModule>(record.priv.szModelName);
      auto const bins = ListBins(info, record, names);
      if (output) {
        auto* out = static_cast<BYTE*>(output);
        for (std::size_t i = 0; i < bins.size(); ++i) {
          if (capability == DC_BINS)
            std::memcpy(out + i * sizeof(WORD), &bins[i].id, sizeof(WORD));
          else
            std::memcpy(out + i * sizeof bins[i].name, bins[i].name, sizeof bins[i].name);
        }
      }
      return DWORD(bins.size());
    }
    case DC_DUPLEX: return (record.priv.wOptions & kOptionDuplex) ? 1 : 0;
    case DC_SIZE: return dm.dmSize;
    case DC_EXTRA: return dm.dmDriverExtra;
    case DC_VERSION: return dm.dmSpecVersion;
    case DC_DRIVER: return dm.dmDriverVersion;
    case DC_FILEDEPENDENCIES:
      // Clears one entry of file-dependency text in the output and reports that there are none.
      if (output) std::memset(output, 0, CCHFILEDEPENDENCY * sizeof(WCHAR));
      return 0;
    case DC_TRUETYPE: return (info && (info->dwCapability & kCapResidentFont)) ? 15 : 1;
    // wLandDirect chooses between the two rotation angles: nonzero gives 90, zero gives 270.
    case DC_ORIENTATION: return record.priv.wLandDirect ? 90 : 270;
    case DC_COPIES: return 999;
    case DC_EMF_COMPLIANT: return SystemVersion().dwMajorVersion >= 4 ? 1 : kUnsupported;
    case DC_COLLATE: return IsWindowsNT4() ? kUnsupported : 1;
    case DC_PRINTRATE:
    // Both rate queries report the model's pages per minute, or 0 without a model.
    case DC_PRINTRATEPPM: return info ? info->wPPM : 0;
    case DC_PRINTRATEUNIT:
    case DC_COLORDEVICE: return 1;
    case DC_STAPLE: return (record.priv.wOptions & kOptionFinisher) ? 1 : 0;
    case DC_NUP: return 0;
    default: return kUnsupported;
  }
}

// Returns 0 when no record can be built. WithoutCaller merges the printer's stored default only
// when the caller passes no usable record of its own.
DWORD DeviceCapabilities(HANDLE printer, LPCWSTR deviceName, WORD capability, void* output,
                         DEVMODEW const* devmode) {
  ModuleGuard guard(ModuleLock());
  QVDEVMODE record{};
  if (!BuildPrinterRecord(printer, deviceName, devmode, PrinterDefault::WithoutCaller, &record)) return 0;
  return AnswerCapability(RecordModel(record), record, capability, output);
}

}  // namespace keld::ui
