// Small rules of the job settings record shared by the defaults, the merge and the pages.
#include "keld/devmode_rules.h"

#include "keld/data_layer.h"
#include "keld/model_files.h"
#include "keld/model_layout.h"

#include <win32/files.h>
#include <win32/handles.h>
#include <win32/text.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace keld {
namespace {

constexpr NupLayout kNupTable[] = {
    {1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3}, {8, 2, 4}, {9, 3, 3}, {16, 4, 4},
};

// The model name of a private part as a terminated string: the field may arrive without its
// terminator, and only its 32 units belong to it.
std::u16string ModelNameOf(QVPRIVATE const& priv) {
  return std::u16string(win32::wview_bounded(priv.szModelName));
}

std::u16string_view Trimmed(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A file of the data directory named by a data-file value. The value names a file in that
// directory; a folder part in it is dropped, so a value cannot reach a file elsewhere.
std::u16string DataDirectoryFile(std::u16string_view value) {
  value = Trimmed(value);
  const std::size_t slash = value.find_last_of(u"/\\:");
  if (slash != std::u16string_view::npos) value.remove_prefix(slash + 1);
  if (value.empty() || value == u"." || value == u"..") return {};
  return GetDataDirectory() + std::u16string(value);
}

// A key of the model's custom file, else of its model file.
std::optional<std::u16string> ModelValue(std::u16string_view model, std::u16string_view section,
                                         std::u16string_view key) {
  for (const char16_t* fileKey : {u"CustomFile", u"DefaultFile"}) {
    const std::u16string file = DataFileName(model, fileKey, true);
    if (file.empty()) continue;
    if (auto value = ReadProfileValue(file, section, key)) return value;
  }
  return std::nullopt;
}

void ClearBlock(BYTE (&block)[kCCMBlockBytes], SHORT& lengthField) {
  std::memset(block, 0, sizeof block);
  lengthField = 0;
}

// Stores `length` data bytes (at most kCCMMaxData) followed by their check byte.
void StoreBlock(BYTE (&block)[kCCMBlockBytes], SHORT& lengthField, BYTE const* data, std::size_t length) {
  ClearBlock(block, lengthField);
  length = std::min<std::size_t>(length, kCCMMaxData);
  if (length == 0) return;
  std::memcpy(block, data, length);
  block[length] = CCMCheckByte(block, length);
  lengthField = static_cast<SHORT>(length);
}

// Reads at most kCCMMaxData bytes of a file of the data directory into a block.
void LoadBlockFile(BYTE (&block)[kCCMBlockBytes], SHORT& lengthField, std::u16string_view fileName) {
  ClearBlock(block, lengthField);
  const std::u16string path = DataDirectoryFile(fileName);
  if (path.empty()) return;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  BYTE data[kCCMMaxData];
  DWORD got = 0;
  const BOOL ok = ReadFile(file, data, sizeof data, &got, nullptr);
  CloseHandle(file);
  if (ok) StoreBlock(block, lengthField, data, got);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A block given as hexadecimal text, two digits per byte. A character that is not a digit, or
// a lone last digit, makes the block empty.
void LoadBlockHex(BYTE (&block)[kCCMBlockBytes], SHORT& lengthField, std::optional<std::u16string> const& text) {
  ClearBlock(block, lengthField);
  if (!text) return;
  const std::u16string_view hex = Trimmed(*text);
  if (hex.size() % 2 != 0) return;
  BYTE data[kCCMMaxData];
  std::size_t n = 0;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]);
    const int lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return;
    if (n < std::size(data)) data[n++] = static_cast<BYTE>(hi * 16 + lo);
  }
  StoreBlock(block, lengthField, data, n);
}

void ClearBlocks(QVPRIVATE& priv) {
  ClearBlock(priv.abCCMData1, priv.wCCMData1Len);
  ClearBlock(priv.abCCMData2, priv.wCCMData2Len);
}

// The file-table word that a [COLORMATCHING] value names: the first of these found in it.
std::optional<std::u16string_view> ColorMatchingWord(std::u16string_view value) {
  static constexpr std::u16string_view kWords[] = {u"Natural", u"Light", u"DigitalCamera", u"sRGB", u"Vivid"};
  const std::u16string lower = win32::lower_ascii(value);
  for (const auto word : kWords) {
    if (lower.find(win32::lower_ascii(word)) != std::u16string::npos) return word;
  }
  return std::nullopt;
}

void LoadPresetBlock(std::u16string_view model, std::u16string_view key, BYTE (&block)[kCCMBlockBytes],
                     SHORT& lengthField) {
  ClearBlock(block, lengthField);
  const auto value = ModelValue(model, u"COLORMATCHING", key);
  if (!value) return;
  const auto word = ColorMatchingWord(*value);
  if (!word) return;
  const auto file = ModelValue(model, u"COLORMATCHING_FILE", *word);
  if (file) LoadBlockFile(block, lengthField, *file);
}

}  // namespace

NupLayout NupLayoutOf(DWORD multipage) {
  return multipage < std::size(kNupTable) ? kNupTable[multipage] : kNupTable[0];
}

void SetNupLayout(QVPRIVATE* priv) {
  if (!priv) return;
  const NupLayout layout = NupLayoutOf(priv->dwMultipage);
  priv->dwNupPages = layout.pages;
  priv->dwNupColumns = layout.columns;
  priv->dwNupRows = layout.rows;
}

SHORT ZoomPresetIndex(int scale) {
  for (SHORT i = 0; i < kZoomOtherIndex; ++i) {
    if (kZoomPresets[i] == scale) return i;
  }
  return kZoomOtherIndex;
}

LONG PosterPiecesOf(DWORD enlarge) {
  switch (enlarge) {
    case 1: return 4;
    case 2: return 9;
    case 3: return kPosterCustomGrid;
    default: return 2;
  }
}

LONG SLPDotsToMil(LONG dots) {
  const std::int64_t mil = (std::int64_t{dots} * 10000 + 3000) / 6000;
  return static_cast<LONG>(std::clamp<std::int64_t>(mil, std::numeric_limits<LONG>::min(),
                                                    std::numeric_limits<LONG>::max()));
}

void MargeScreen_Black(QVPRIVATE* priv) {
  if (!priv) return;
  const SHORT code = priv->wColorModeCode;
  WORD flags = priv->wBlackFinish;
  // Colour halftone choice 2 with colour matching prints black with the colour screen. The
  // flag is or-ed in: a black finish that already asks for the screen keeps asking for it.
  if (code == 0 && priv->wHalftone == 2) flags |= kBlackFinishScreen;
  if (flags & kBlackFinishScreen) {
    if ((flags & 0x000F) == 1) flags = static_cast<WORD>((flags & ~0x000F) | 2);
    priv->wScreenBlack = 1;
  } else {
    priv->wScreenBlack = 0;
  }
  if (priv->wColorPrint == 1 && code == 0) {
    if (flags & 0x0001) {
      priv->wBlackGeneration = 1;
      priv->wBlackMode = 1;
    } else if (flags & 0x0004) {
      priv->wBlackGeneration = 0;
      priv->wBlackMode = 3;
    } else if (flags & 0x0002) {
      priv->wBlackGeneration = 1;
      priv->wBlackMode = 0;
    } else {
      priv->wBlackMode = 0;
    }
  } else {
    const std::u16string model = ModelNameOf(*priv);
    DefaultsTable const* table = model.empty() ? nullptr : GetUIDefauleTBL(model.c_str());
    const SHORT finish = table ? table->UDBlackFinish : SHORT{0};
    if (table && finish == 2) {
      priv->wBlackGeneration = 0;
      priv->wBlackMode = 3;
    } else if (table && finish == 1) {
      priv->wBlackGeneration = 1;
      priv->wBlackMode = 0;
    } else {
      priv->wBlackGeneration = 1;
      priv->wBlackMode = 1;
    }
  }
  if (flags & kBlackFinishOverGen2) {
    priv->wBlackGeneration = 2;
  } else if (flags & kBlackFinishOverGen0) {
    priv->wBlackGeneration = 0;
  }
}

void SetCollateStatus(DEVMODEW* dm, QVPRIVATE* priv, SHORT const* defaultCollate) {
  if (!dm || !priv) return;
  dm->dmFields |= DM_COLLATE;
  if (defaultCollate) {
    const SHORT on = *defaultCollate == 1 ? 1 : 0;
    dm->dmCollate = on;
    priv->wCollate = on;
  } else {
    dm->dmCollate = priv->wCollate;
  }
}

BYTE CCMCheckByte(BYTE const* data, std::size_t length) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += data[i];
  return static_cast<BYTE>(0x55u - sum);
}

void SetCCMParam_Natural(QVPRIVATE* priv) {
  if (!priv) return;
  ClearBlocks(*priv);
  struct PresetKeys {
    std::u16string_view nt;
    std::u16string_view nv;
  };
  static constexpr PresetKeys kKeys[] = {
      {u"StdMonitor_NT", u"StdMonitor_NV"},         {u"Vivid_NT", u"Vivid_NV"},
      {u"HighBrightness_NT", u"HighBrightness_NV"}, {u"DigitalCamera_NT", u"DigitalCamera_NV"},
      {u"sRGB_NT", u"sRGB_NV"},                     {u"Auto_NT", u"Auto_NV"},
  };
  const SHORT option = priv->wColorAdjustOpt;
  if (option < 0 || option >= static_cast<SHORT>(std::size(kKeys))) return;
  const std::u16string model = ModelNameOf(*priv);
  if (model.empty()) return;
  LoadPresetBlock(model, kKeys[option].nt, priv->abCCMData1, priv->wCCMData1Len);
  LoadPresetBlock(model, kKeys[option].nv, priv->abCCMData2, priv->wCCMData2Len);
}

void SetCCMParam_UserDefined(QVPRIVATE* priv) {
  if (!priv) return;
  ClearBlocks(*priv);
  const std::u16string model = ModelNameOf(*priv);
  if (model.empty()) return;
  const std::u16string cap = GetCAPFileName(model);
  if (cap.empty()) return;
  const auto section = ReadProfileValue(cap, u"Capability", model);
  if (!section || Trimmed(*section).empty()) return;
  const auto infoName = ReadProfileValue(cap, Trimmed(*section), u"CCMInfoFile");
  const std::u16string info = infoName ? DataDirectoryFile(*infoName) : std::u16string();
  if (info.empty()) return;
  const std::u16string_view set = priv->wGammaSwitch == 1 ? u"Gamma" : u"Color";
  const std::u16string level = win32::to_utf16(std::to_string(priv->wColorDensityLevel));
  LoadBlockHex(priv->abCCMData1, priv->wCCMData1Len, ReadProfileValue(info, set, u"CCMNT" + level));
  LoadBlockHex(priv->abCCMData2, priv->wCCMData2Len, ReadProfileValue(info, set, u"CCMNV" + level));
}

void SetCCMParam(QVPRIVATE* priv) {
  if (!priv) return;
  if (priv->wColorPrint == 0 || priv->wColorModeCode != 0) {
    ClearBlocks(*priv);
    return;
  }
  switch (priv->wColorAdjust) {
    case 1: SetCCMParam_Natural(priv); break;
    case 3: SetCCMParam_UserDefined(priv); break;
    default: ClearBlocks(*priv); break;
  }
}

}  // namespace keld
