/*
 * Builds the job record a printer prints with, in a fixed order. First come the model defaults and
 * version stamps; then the printer's stored default, when its size and versions match exactly;
 * then the caller's devmode; then the device options. Finally the model's finisher flag is set
 * from the result. Each later step overrides the earlier ones, so caller fields win over the
 * stored default. Every builder holds the module lock, because the model records are shared
 * tables.
 */
#include "keld/ui/job_record.h"

#include "keld/ui/module_state.h"

#include <keld/data_layer.h>
#include <keld/device_option.h>
#include <keld/devmode_convert.h>
#include <keld/devmode_defaults.h>
#include <keld/devmode_merge.h>

#include <win32/error.h>
#include <win32/winspool.h>

#include <algorithm>
#include <cstring>

namespace keld::ui {
namespace {

// Treats the run of version fields from wCommonVer onwards as one VersionRecord; the static_assert
// checks that the span through wReserved35E is exactly its size.
VersionRecord* Stamps(QVDEVMODE& record) { return reinterpret_cast<VersionRecord*>(&record.priv.wCommonVer); }
static_assert(offsetof(QVPRIVATE, wReserved35E) + sizeof(SHORT) - offsetof(QVPRIVATE, wCommonVer) ==
              sizeof(VersionRecord));

}  // namespace

void MergeCallerRecord(QVDEVMODE& record, void const* input, std::size_t bytes) {
  if (!input || bytes == 0) return;
  // The caller's bytes are copied first, so the merge works on a private buffer and never on the
  // caller's memory.
  std::vector<BYTE> copy(static_cast<BYTE const*>(input), static_cast<BYTE const*>(input) + bytes);
  MergeEnvironment(&record, copy.data(), copy.size());
}

std::size_t CallerRecordBytes(DEVMODEW const* dm) {
  // Returns 0 for a null devmode or one whose header is too short. Otherwise it returns dmSize
  // plus dmDriverExtra, capped at this driver's record size; for example, a dmSize of 220 with 100
  // extra bytes gives 320 when under the cap.
  if (!dm || dm->dmSize < kDevmodeHeaderBytes) return 0;
  return std::min<std::size_t>(std::size_t(dm->dmSize) + dm->dmDriverExtra, kQVDevmodeSize);
}

int BuildDefaultRecord(HANDLE printer, LPCWSTR printerName, QVDEVMODE* record) {
  ModuleGuard guard(ModuleLock());
  QVDEVMODE built{};
  // A null printer name is treated as empty. On failure the output is left untouched, and the last
  // error is set to ERROR_INVALID_PRINTER_NAME.
  if (!record || !SetDefaultQVDEVMODE(&built, printerName ? printerName : u"", printer)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return 0;
  }
  GetBinaryFileData(built.priv.szModelName, Stamps(built));
  EnsureOwnPaperNames();
  *record = built;
  return 1;
}

std::vector<BYTE> ReadPrinterInfo2(HANDLE printer) {
  DWORD needed = 0;
  // The first call only asks for the size; a result smaller than the structure means nothing
  // usable.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  return buffer;
}

std::vector<BYTE> CurrentPrinterDefault(HANDLE printer, QVDEVMODE const& current) {
  std::vector<BYTE> const buffer = ReadPrinterInfo2(printer);
  if (buffer.empty()) return {};
  auto const* info = reinterpret_cast<PRINTER_INFO_2W const*>(buffer.data());
  auto const* dm = info->pDevMode;
  if (!dm) return {};
  // The record lies in the buffer; its size fields must describe exactly this driver's record
  // and that record must fit what the spooler returned.
  auto const* begin = reinterpret_cast<BYTE const*>(dm);
  // Room is counted from the devmode to the end of the spooler's buffer, since the devmode need
  // not start at the buffer's front.
  std::size_t const room = buffer.size() - std::size_t(begin - buffer.data());
  if (room < kDevmodeHeaderBytes || std::size_t(dm->dmSize) + dm->dmDriverExtra != kQVDevmodeSize ||
      room < kQVDevmodeSize)
    return {};
  QVDEVMODE stored;
  std::memcpy(&stored, begin, sizeof stored);
  // A stored default written with other version stamps is dropped, so its bytes are never read
  // with a different layout.
  if (stored.priv.wCommonVer != current.priv.wCommonVer || stored.priv.wRegionVer != current.priv.wRegionVer ||
      stored.priv.wModelVer != current.priv.wModelVer || stored.priv.wCustomVer != current.priv.wCustomVer)
    return {};
  return std::vector<BYTE>(begin, begin + kQVDevmodeSize);
}

int BuildPrinterRecord(HANDLE printer, LPCWSTR printerName, DEVMODEW const* caller, PrinterDefault mode,
                       QVDEVMODE* record) {
  ModuleGuard guard(ModuleLock());
  QVDEVMODE built{};
  if (!BuildDefaultRecord(printer, printerName, &built)) return 0;
  std::size_t const callerBytes = CallerRecordBytes(caller);
  // Always merges the stored default even when the caller passed a devmode; other modes merge it
  // only when the caller passed none.
  if (mode == PrinterDefault::Always || callerBytes == 0) {
    std::vector<BYTE> const stored = CurrentPrinterDefault(printer, built);
    MergeCallerRecord(built, stored.data(), stored.size());
  }
  MergeCallerRecord(built, caller, callerBytes);
  GetDeviceOption(printer, &built);
  // The device options may install or remove the finisher after the merge; the model's
  // finisher flag, which chooses the custom-size limits of A3 models, follows the final record.
  if (ModelRecord* info = RecordModel(built)) {
    if (built.priv.wOptions & kOptionFinisher)
      info->wFinisherType |= kFinisherInstalled;
    else
      info->wFinisherType &= WORD(~kFinisherInstalled);
  }
  *record = built;
  return 1;
}

// Looks the model up by the record's model name; the result may be null, and callers check it.
ModelRecord* RecordModel(QVDEVMODE const& record) { return GetPrinterInfo(record.priv.szModelName); }

}  // namespace keld::ui
