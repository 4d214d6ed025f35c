/*
 * Follows the GDI document events of each device context and keeps a job record per context in a
 * map keyed by HDC. The before-create and before-reset events hand the engine a freshly built
 * record through a thread-local slot. The matching after-events store the record the engine
 * actually used. Document and page events then send escapes: the OS version, job information and
 * font substitution table on the first page, an output file when printing to file, and the unit
 * escape after StartDoc. Delete-DC drops the entry. In this file, the map lock g_dcLock and the
 * module lock are always taken one after the other and never nested.
 */
#include "keld/ui/document_events.h"

#include "keld/ui/job_record.h"
#include "keld/ui/language.h"
#include "keld/ui/module_state.h"
#include "keld/ui/os_version.h"
#include "keld/ui/stores.h"
#include "keld/ui/string_module.h"

#include <keld/data_layer.h>
#include <keld/device_option.h>
#include <keld/paper_tables.h>
#include <keld/user_paper_store.h>

#include <win32/error.h>
#include <win32/root.h>
#include <win32/sysinfo.h>
#include <win32/text.h>
#include <win32/userui.h>
#include <win32/wingdi.h>
#include <win32/winspool.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace keld::ui {
namespace {

inline constexpr UINT kHeldJobDialog = 1400;     // held-job name and number (dialog module)
inline constexpr UINT kEnvDiskShort = 10201;     // environment check texts (string module)
inline constexpr UINT kEnvMemoryShort = 10202;
inline constexpr UINT kEnvAdvice = 10204;
// Compared case-insensitively with the printer's port, so a printer already set to this port gets
// no file dialog.
inline constexpr char16_t kFilePort[] = u"FILE:";
inline constexpr char16_t kColorAdjustFile1[] = u"CAUCPNT.DAT";
inline constexpr char16_t kColorAdjustFile2[] = u"CAUCPNV.DAT";

// What one device context carries between events.
struct DcState {
  QVDEVMODE record{};
  bool fontTableDue = true;  // first page after the context was created or reset
  int pagesSent = 0;         // pages started in the current document
};

// Guards every access to the map returned by Dcs().
std::mutex g_dcLock;
std::map<HDC, DcState>& Dcs() {
  static std::map<HDC, DcState> dcs;
  return dcs;
}

// The record handed out by the create-before and reset-before events of this thread. It stays
// valid until the thread's next event, by which the engine has copied it, and serves only the
// after-event that follows it: a before-event that fails leaves none, so the after-event never
// takes the record of an earlier context (of another printer, perhaps).
thread_local std::unique_ptr<QVDEVMODE> t_handedOut;

// Returns the port name when `port` is set and the printer name otherwise. The result is empty
// when printer information cannot be read or the field is null.
std::u16string PrinterField(HANDLE printer, bool port) {
  std::vector<BYTE> const buffer = ReadPrinterInfo2(printer);
  if (buffer.empty()) return {};
  auto const* info = reinterpret_cast<PRINTER_INFO_2W const*>(buffer.data());
  LPCWSTR text = port ? info->pPortName : info->pPrinterName;
  return text ? std::u16string(win32::wview(text)) : std::u16string();
}

// Create-before and reset-before: the defaults, the caller's record, the device options.
int HandOutRecord(HANDLE printer, DEVMODEW const* caller, void* out, ULONG outSize) {
  t_handedOut.reset();
  auto record = std::make_unique<QVDEVMODE>();
  {
    ModuleGuard guard(ModuleLock());
    // The user paper stores are reloaded before the record is built, so the new context sees the
    // current user papers.
    ReloadUDPInfo();
    ReloadUDLInfo();
    if (!BuildPrinterRecord(printer, PrinterField(printer, false).c_str(), caller, PrinterDefault::WithoutCaller,
                            record.get()))
      return DOCUMENTEVENT_FAILURE;
  }
  t_handedOut = std::move(record);
  // The engine receives a pointer into the thread's record, never a copy, and only when the output
  // space can hold a pointer.
  if (out && outSize >= sizeof(PDEVMODEW)) *static_cast<PDEVMODEW*>(out) = &t_handedOut->dm;
  return DOCUMENTEVENT_SUCCESS;
}

// Create-after and reset-after: the record the engine used becomes the context's job record.
int TakeRecord(HANDLE printer, HDC dc, void* in, ULONG inSize) {
  // The input, when large enough, holds a pointer to the devmode the engine actually used; it may
  // be null.
  DEVMODEW const* used = (in && inSize >= sizeof(PDEVMODEW)) ? *static_cast<PDEVMODEW*>(in) : nullptr;
  // Taking the slot here frees the handed-out record when this function returns, so no later
  // after-event can reuse it.
  std::unique_ptr<QVDEVMODE> const handedOut = std::move(t_handedOut);
  QVDEVMODE record{};
  {
    ModuleGuard guard(ModuleLock());
    if (handedOut)
      record = *handedOut;
    else if (!BuildDefaultRecord(printer, PrinterField(printer, false).c_str(), &record))
      return DOCUMENTEVENT_FAILURE;
    // If the engine used the very record handed out, it is already complete. Otherwise the used
    // devmode is merged on top, sized from its own header; a null or short one gives 0 bytes, and
    // the merge does nothing.
    bool const ownRecord = handedOut && used == &handedOut->dm;
    if (!ownRecord) MergeCallerRecord(record, used, CallerRecordBytes(used));
    GetDeviceOption(printer, &record);
  }
  std::lock_guard guard(g_dcLock);
  // operator[] creates the entry on first use. A reset replaces the record and makes the font
  // table due again, but keeps the page count.
  DcState& state = Dcs()[dc];
  state.record = record;
  state.fontTableDue = true;
  return DOCUMENTEVENT_SUCCESS;
}

// The escape returns no output, and an empty payload is passed as a null pointer; the result is
// not checked.
void Send(HDC dc, EscapeCall const& call) {
  ExtEscape(dc, call.escape, call.inputSize,
            call.data.empty() ? nullptr : reinterpret_cast<LPCSTR>(call.data.data()), 0, nullptr);
}

// Returns the whole file from the system directory as bytes, or an empty vector when it cannot be
// opened.
std::vector<BYTE> ReadSystemFile(char16_t const* name) {
  std::ifstream file(win32::system_dir() / win32::to_utf8(name), std::ios::binary);
  if (!file) return {};
  return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

JobTime ToJobTime(SYSTEMTIME const& t) {
  return JobTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// What the job information escapes carry, gathered from the spooler's job and the record.
JobInfo GatherJob(HANDLE printer, DWORD jobId, QVDEVMODE const& record) {
  JobInfo job;
  DWORD needed = 0;
  // The first call only asks for the size; the buffer is made at least one JOB_INFO_1W, so the
  // cast below never reads past it.
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(JOB_INFO_1W)));
  SYSTEMTIME submitted{};
  if (needed && GetJobW(printer, jobId, 1, buffer.data(), DWORD(buffer.size()), &needed)) {
    auto const* info = reinterpret_cast<JOB_INFO_1W const*>(buffer.data());
    job.jobRead = true;
    if (info->pDocument) job.document = win32::wview(info->pDocument);
    if (info->pUserName) job.jobUser = win32::wview(info->pUserName);
    if (info->pMachineName) job.machine = win32::wview(info->pMachineName);
    // The spooler's submit time is converted to local time. When the job cannot be read, the
    // current local time is used instead.
    SystemTimeToLocalTime(&info->Submitted, &submitted);
  } else {
    GetLocalTime(&submitted);
  }
  WCHAR name[260] = {};
  DWORD size = 260;
  // GetUserNameW and GetComputerNameW write the length back into `size`, so it is reset to the
  // buffer length before each call. They fill only fields the job left empty.
  if (job.jobUser.empty() && GetUserNameW(name, &size)) job.jobUser = name;
  size = 260;
  if (job.machine.empty() && GetComputerNameW(name, &size)) job.machine = name;
  job.submitted = ToJobTime(submitted);
  job.port = PrinterField(printer, true);
  job.jobName = win32::wview_bounded(record.priv.szJobName);
  ModuleGuard guard(ModuleLock());
  ModelRecord const* info = RecordModel(record);
  job.ansiLog = info && (info->dwCapability & kCapJapan);
  // The colour-adjust files are read only for colour printing with user colour adjustment; a
  // missing file leaves its data empty.
  if (record.priv.wUserColorAdjust && record.priv.wColorPrint == 1) {
    job.colorAdjust1 = ReadSystemFile(kColorAdjustFile1);
    job.colorAdjust2 = ReadSystemFile(kColorAdjustFile2);
  }
  if (record.priv.wOverlayMode != 0) {
    // Overlay ids end at the first 0. An overlay that cannot be fetched is skipped. Overlay mode 2
    // forces every form's page rule to the first page.
    for (DWORD id : record.priv.dwOverlayID) {
      if (id == 0) break;
      FormRecord form{};
      if (!FetchOverlay(&form, id)) continue;
      if (record.priv.wOverlayMode == 2) form.sPageRule = kFormRuleFirstPage;
      job.forms.push_back(form);
    }
  }
  return job;
}

// The model's substitution table, stored with its defaults first when the store has none.
std::vector<FontSubstRecord> SubstitutionTable(HANDLE printer, QVDEVMODE const& record) {
  ModuleGuard guard(ModuleLock());
  std::vector<FontSubstRecord> table;
  WMK_FetchTTFontSub(record.priv.szModelName, nullptr, table);
  // The table is fetched a second time only when it was empty and saving the model defaults
  // succeeded.
  if (table.empty() && SaveDefaultTTFontSub(printer, RecordModel(record)))
    WMK_FetchTTFontSub(record.priv.szModelName, nullptr, table);
  return table;
}

// The held-job dialog of the dialog module; without a user interface it is not shown.
void ShowHeldJobDialog(QVDEVMODE& record) {
  HMODULE dialogs = nullptr;
  {
    // The module lock covers only the loading of the dialog module; the dialog call and the free
    // run without it.
    ModuleGuard guard(ModuleLock());
    dialogs = LoadDialogModule(record.priv.szModelName);
  }
  ResLanguageDialogBoxParam(ModuleInstance(), dialogs, kHeldJobDialog, nullptr, nullptr,
                            reinterpret_cast<LPARAM>(&record));
  if (dialogs) ResFreeLanguageDLL(dialogs);
}

void RunEnvironmentCheck(QVDEVMODE const& record) {
  ULARGE_INTEGER freeDisk{};
  // Free space is measured on the spool directory, falling back to the current drive when that
  // path fails.
  std::u16string const spool = win32::to_utf16((win32::machine_root() / "spool" / "printers").string());
  if (!GetDiskFreeSpaceExW(spool.c_str(), &freeDisk, nullptr, nullptr))
    GetDiskFreeSpaceExW(nullptr, &freeDisk, nullptr, nullptr);
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatusEx(&memory);
  // Available physical memory plus available page file, in megabytes: 3 GiB plus 1 GiB gives 4096.
  ULONGLONG const freeMemory = (memory.ullAvailPhys + memory.ullAvailPageFile) >> 20;
  EnvShortfall const shortfall = CheckPcEnv(record, freeDisk.QuadPart >> 20, freeMemory);
  if (!shortfall.disk && !shortfall.memory) return;
  std::u16string text;
  {
    ModuleGuard guard(ModuleLock());
    StringModule strings(record.priv.szModelName);
    // Each shortfall adds its own line, and the advice text always ends the message.
    if (shortfall.disk) text += strings.Load(kEnvDiskShort) + u"\r\n";
    if (shortfall.memory) text += strings.Load(kEnvMemoryShort) + u"\r\n";
    text += strings.Load(kEnvAdvice);
  }
  MessageBoxW(nullptr, text.c_str(), kFamilyName, MB_OK | MB_ICONINFORMATION);
}

// The state is copied under the lock before the counters change. The copy's pagesSent of 0
// therefore marks the document's first page, and its fontTableDue tells whether this is the first
// page since the context was created or reset. An unknown context gets nothing and succeeds.
int StartPage(HANDLE printer, HDC dc) {
  DcState state;
  {
    std::lock_guard guard(g_dcLock);
    auto it = Dcs().find(dc);
    if (it == Dcs().end()) return DOCUMENTEVENT_SUCCESS;
    state = it->second;
    it->second.pagesSent++;
    it->second.fontTableDue = false;
  }
  QVDEVMODE const& record = state.record;
  std::u16string port;  // the printer's port, read with the job on the document's first page
  if (state.pagesSent == 0) {
    Send(dc, OsVersionEscape(SystemVersion()));
    DWORD jobId = 0;
    // The job id stays 0 when the escape fails; GatherJob then falls back to the current time and
    // the process's user.
    ExtEscape(dc, kEscGetJobId, 0, nullptr, sizeof jobId, reinterpret_cast<LPSTR>(&jobId));
    JobInfo const job = GatherJob(printer, jobId, record);
    port = job.port;
    for (auto const& call : BuildJobEscapes(job)) Send(dc, call);
  }
  if (state.fontTableDue && record.priv.wFontSubst == 1) Send(dc, FontSubstitutionEscape(SubstitutionTable(printer, record)));
  // Only the document's first page asks for a file. Cancelling the dialog fails the page event.
  if (state.pagesSent == 0 && record.priv.wPrintToFile == 1 && !win32::equal_nocase(port, kFilePort)) {
    WCHAR file[MAX_PATH] = {};
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    // Pairs of description and pattern, ending with a double null. The one-based index 2 selects
    // the .prn entry, which matches the default extension.
    request.lpstrFilter = u"All Files (*.*)\0*.*\0Print Files (*.prn)\0*.prn\0";
    request.nFilterIndex = 2;
    request.lpstrFile = file;
    request.nMaxFile = MAX_PATH;
    request.lpstrDefExt = u"prn";
    request.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameW(&request)) return DOCUMENTEVENT_FAILURE;
    Send(dc, OutputFileEscape(file));
  }
  return DOCUMENTEVENT_SUCCESS;
}

int StartDocPost(HDC dc) {
  QVDEVMODE record{};
  // An unknown context succeeds without sending anything.
  if (!DcJobRecord(dc, &record)) return DOCUMENTEVENT_SUCCESS;
  if (HeldJobDialogDue(record)) ShowHeldJobDialog(record);
  if (record.priv.wEnvWarningDlg != 0) RunEnvironmentCheck(record);
  bool inch = false;
  {
    ModuleGuard guard(ModuleLock());
    ModelRecord const* info = RecordModel(record);
    // Only a user paper can switch to inches: its stored unit, when nonzero, selects inch units.
    // Every other case sends the metric form, and the unit escape is always sent.
    if (info && SearchPaper(info, record.dm.dmPaperSize) == kPaperIsUser) {
      // A paper outside the custom-size limits in force answers with the sign bit set; the
      // unit is written all the same (an unknown paper writes nothing and leaves 0).
      SHORT unit = 0;
      GetUDPInfo(info, kUdUnit | kUdAll, &unit, record.dm.dmPaperSize);
      inch = unit != 0;
    }
  }
  Send(dc, InchUnitsEscape(inch));
  return DOCUMENTEVENT_SUCCESS;
}

}  // namespace

// `record` may be null, so callers can just test whether the context is known.
bool DcJobRecord(HDC dc, QVDEVMODE* record) {
  std::lock_guard guard(g_dcLock);
  auto it = Dcs().find(dc);
  if (it == Dcs().end()) return false;
  if (record) *record = it->second.record;
  return true;
}

// Bit 0 of dwJobKeyFlags is required. Job type 2 always shows the dialog; job type 1 shows it only
// for more than one copy with application collation or dmCollate other than 1. For example, type 1
// with 3 copies, dmCollate 1 and no application collation shows nothing.
bool HeldJobDialogDue(QVDEVMODE const& record) {
  QVPRIVATE const& p = record.priv;
  if (!(p.dwJobKeyFlags & 1)) return false;
  if (p.wJobType == 2) return true;
  return p.wJobType == 1 && record.dm.dmCopies > 1 && ((p.wDetailFlags & kDetailAppCollate) || record.dm.dmCollate != 1);
}

EnvShortfall CheckPcEnv(QVDEVMODE const& record, ULONGLONG freeDiskMB, ULONGLONG freeMemoryMB) {
  QVPRIVATE const& p = record.priv;
  // wDocContents 1 selects the DTP thresholds; any other value selects the general ones. A
  // negative threshold counts as 0, so it never reports a shortfall. For example, a 200 MB disk
  // threshold with 150 MB free reports a disk shortfall.
  bool const dtp = p.wDocContents == 1;
  long const disk = dtp ? p.wFreeHdd_DTP32 : p.wFreeHdd_General32;
  long const memory = dtp ? p.wFreeMem_DTP32 : p.wFreeMem_General32;
  EnvShortfall shortfall;
  shortfall.disk = freeDiskMB < ULONGLONG(std::max(disk, 0L));
  shortfall.memory = freeMemoryMB < ULONGLONG(std::max(memory, 0L));
  return shortfall;
}

int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out) {
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE: {
      // The before-create input is used only when it is large enough for the full structure; its
      // devmode pointer may still be null.
      auto const* create = (in && inSize >= sizeof(DOCEVENT_CREATEDCPRE)) ? static_cast<DOCEVENT_CREATEDCPRE*>(in)
                                                                          : nullptr;
      return HandOutRecord(printer, create ? create->pdm : nullptr, out, outSize);
    }
    case DOCUMENTEVENT_RESETDCPRE: {
      DEVMODEW const* caller = (in && inSize >= sizeof(PDEVMODEW)) ? *static_cast<PDEVMODEW*>(in) : nullptr;
      return HandOutRecord(printer, caller, out, outSize);
    }
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST: return TakeRecord(printer, dc, in, inSize);
    case DOCUMENTEVENT_STARTDOC: {
      std::lock_guard guard(g_dcLock);
      // Restarting the page count makes the next StartPage send the first-page escapes.
      if (auto it = Dcs().find(dc); it != Dcs().end()) it->second.pagesSent = 0;
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_STARTDOCPOST: return StartDocPost(dc);
    case DOCUMENTEVENT_STARTPAGE: return StartPage(printer, dc);
    case DOCUMENTEVENT_ENDPAGE: return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDDOC:
    case DOCUMENTEVENT_ABORTDOC: {
      // The document's switches end with it; the context keeps its record for the next one.
      std::lock_guard guard(g_dcLock);
      if (auto it = Dcs().find(dc); it != Dcs().end()) {
        it->second.pagesSent = 0;
        it->second.fontTableDue = false;
      }
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_DELETEDC: {
      std::lock_guard guard(g_dcLock);
      // Erasing an unknown context is a no-op.
      Dcs().erase(dc);
      return DOCUMENTEVENT_SUCCESS;
    }
    default: return DOCUMENTEVENT_SUCCESS;  // events this driver does not follow need nothing
  }
}

}  // namespace keld::ui
