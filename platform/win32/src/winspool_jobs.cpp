// Print jobs of the spooler: StartDocPrinterW, WritePrinter, EndDocPrinter, AbortPrinter.
//
// A job lives in its spool file <root>/spool/printers/<id>.SPL, written through the layer's
// file calls. Ids come from a counter file in that folder; the spool file is created with
// CREATE_NEW, so two processes on one root never share an id even if they race on the counter.
// The job table is keyed by printer handle and guarded by one lock; the file writes of one
// job are serialised by the job's own lock, so jobs on separate handles run in parallel.
#include "spool_jobs.h"
#include "win32/error.h"
#include "win32/files.h"
#include "win32/root.h"
#include "win32/text.h"
#include "win32/winspool.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct Job {
  std::mutex lock;
  DWORD id = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::u16string spool_path;
  std::u16string output;   // the job's own output file, empty for the printer's port
  bool failed = false;
  // What GetJobW tells about the job.
  std::u16string printer_name, machine, user, document, datatype;
  SYSTEMTIME submitted{};
};

std::mutex table_lock;
std::map<HANDLE, std::shared_ptr<Job>> jobs;

// Remaining writes before the injected failure (1: the next one fails); 0: no guard.
thread_local long writes_until_failure = 0;
thread_local long refused_writes = 0;

BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

std::shared_ptr<Job> job_of(HANDLE printer) {
  std::lock_guard<std::mutex> guard(table_lock);
  auto const it = jobs.find(printer);
  return it == jobs.end() ? nullptr : it->second;
}

std::shared_ptr<Job> take_job(HANDLE printer) {
  std::lock_guard<std::mutex> guard(table_lock);
  auto const it = jobs.find(printer);
  if (it == jobs.end()) return nullptr;
  auto job = it->second;
  jobs.erase(it);
  return job;
}

std::u16string spool_folder() { return u"\\spool\\printers"; }

// The next job id of the machine root: the counter file holds the last id handed out.
DWORD next_job_id() {
  static std::mutex counter_lock;
  std::lock_guard<std::mutex> guard(counter_lock);
  std::u16string const name = spool_folder() + u"\\JOBID";
  DWORD last = 0;
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  char text[16] = {};
  DWORD got = 0;
  ReadFile(file, text, sizeof text - 1, &got, nullptr);
  std::from_chars(text, text + got, last);
  DWORD const id = last >= 99999 ? 1 : last + 1;
  char out[16];
  int const n = std::snprintf(out, sizeof out, "%u", id);
  DWORD written = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  BOOL const ok = WriteFile(file, out, static_cast<DWORD>(n), &written, nullptr) && SetEndOfFile(file);
  CloseHandle(file);
  return ok ? id : 0;
}

std::u16string spool_name(DWORD id) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05u", id);
  return spool_folder() + u"\\" + win32::to_utf16(digits) + u".SPL";
}

// A port that names a file or device by path (it has a folder part) receives the job.
bool port_is_path(std::u16string_view port) {
  return port.find_first_of(u"/\\") != std::u16string_view::npos;
}

// One text of the printer's PRINTER_INFO_2W (empty when the printer cannot be read).
std::u16string printer_text(HANDLE printer, LPWSTR PRINTER_INFO_2W::*field) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::unique_ptr<BYTE[]> buffer(new BYTE[needed]);
  if (!GetPrinterW(printer, 2, buffer.get(), needed, &needed)) return {};
  auto const* info = reinterpret_cast<PRINTER_INFO_2W const*>(buffer.get());
  return info->*field ? std::u16string(win32::wview(info->*field)) : std::u16string();
}

std::u16string port_of(HANDLE printer) { return printer_text(printer, &PRINTER_INFO_2W::pPortName); }

std::u16string name_from(BOOL (*call)(LPWSTR, LPDWORD)) {
  WCHAR name[260] = {};
  DWORD size = 260;
  return call(name, &size) ? std::u16string(name) : std::u16string();
}

void describe_job(HANDLE printer, DOC_INFO_1W const* info, Job& job) {
  job.printer_name = printer_text(printer, &PRINTER_INFO_2W::pPrinterName);
  job.machine = name_from(GetComputerNameW);
  job.user = name_from(GetUserNameW);
  if (info->pDocName) job.document = win32::wview(info->pDocName);
  job.datatype = info->pDatatype ? std::u16string(win32::wview(info->pDatatype)) : std::u16string(u"RAW");
  GetSystemTime(&job.submitted);
}

// The open job with this id, whatever handle started it.
std::shared_ptr<Job> job_by_id(DWORD id) {
  std::lock_guard<std::mutex> guard(table_lock);
  for (auto const& [handle, job] : jobs)
    if (job->id == id) return job;
  return nullptr;
}

void close_file(Job& job) {
  if (job.file != INVALID_HANDLE_VALUE) CloseHandle(job.file);
  job.file = INVALID_HANDLE_VALUE;
}

}  // namespace

namespace win32::spool {

void drop_job(HANDLE printer) {
  if (auto job = take_job(printer)) {
    std::lock_guard<std::mutex> guard(job->lock);
    close_file(*job);
    DeleteFileW(job->spool_path.c_str());
  }
}

}  // namespace win32::spool

extern "C" {

DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE doc_info) {
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return 0;
  }
  if (!doc_info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD needed = 0;
  // The handle must name an open printer that still exists.
  if (!GetPrinterW(printer, 2, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0;
  if (job_of(printer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto const* info = reinterpret_cast<DOC_INFO_1W const*>(doc_info);
  auto job = std::make_shared<Job>();
  if (info->pOutputFile && *info->pOutputFile) job->output = win32::wview(info->pOutputFile);
  describe_job(printer, info, *job);
  std::error_code ec;
  std::filesystem::create_directories(win32::native_path(spool_folder()), ec);
  // A spool file left by another process under the same id makes us take the next one.
  for (int attempt = 0; attempt < 100 && job->file == INVALID_HANDLE_VALUE; ++attempt) {
    DWORD const id = next_job_id();
    if (!id) break;
    std::u16string const name = spool_name(id);
    job->file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (job->file != INVALID_HANDLE_VALUE) {
      job->id = id;
      job->spool_path = name;
    } else if (GetLastError() != ERROR_FILE_EXISTS) {
      return 0;
    }
  }
  if (job->file == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_CANTWRITE);
    return 0;
  }
  std::lock_guard<std::mutex> guard(table_lock);
  jobs[printer] = job;
  return job->id;
}

BOOL StartPagePrinter(HANDLE printer) { return job_of(printer) ? TRUE : fail(ERROR_SPL_NO_STARTDOC); }

BOOL EndPagePrinter(HANDLE printer) { return job_of(printer) ? TRUE : fail(ERROR_SPL_NO_STARTDOC); }

BOOL WritePrinter(HANDLE printer, LPVOID data, DWORD count, LPDWORD written) {
  if (written) *written = 0;
  auto job = job_of(printer);
  if (!job) return fail(ERROR_SPL_NO_STARTDOC);
  if (!data && count) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(job->lock);
  if (job->failed) return fail(ERROR_PRINT_CANCELLED);
  if (writes_until_failure > 0 && --writes_until_failure == 0) {
    ++refused_writes;
    job->failed = true;
    return fail(ERROR_DISK_FULL);
  }
  DWORD done = 0;
  if (!WriteFile(job->file, data, count, &done, nullptr) || done != count) {
    DWORD const error = GetLastError();
    job->failed = true;
    return fail(error ? error : ERROR_WRITE_FAULT);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL EndDocPrinter(HANDLE printer) {
  auto job = take_job(printer);
  if (!job) return fail(ERROR_SPL_NO_STARTDOC);
  std::lock_guard<std::mutex> guard(job->lock);
  close_file(*job);
  if (job->failed) {
    // A stream with a hole is never delivered; the spool file goes too.
    DeleteFileW(job->spool_path.c_str());
    return fail(ERROR_PRINT_CANCELLED);
  }
  std::u16string target = job->output;
  if (target.empty()) {
    std::u16string const port = port_of(printer);
    if (port_is_path(port)) target = port;
  }
  if (target.empty()) return TRUE;  // no place to deliver to: the job stays in the spool folder
  if (!CopyFileW(job->spool_path.c_str(), target.c_str(), FALSE)) return FALSE;
  DeleteFileW(job->spool_path.c_str());
  return TRUE;
}

BOOL AbortPrinter(HANDLE printer) {
  if (!job_of(printer)) return fail(ERROR_SPL_NO_STARTDOC);
  win32::spool::drop_job(printer);
  return TRUE;
}

}  // extern "C"

namespace win32 {

bool spool_job_failed(HANDLE printer) {
  auto job = job_of(printer);
  if (!job) return false;
  std::lock_guard<std::mutex> guard(job->lock);
  return job->failed;
}

SpoolWriteFailure::SpoolWriteFailure(long nth) {
  writes_until_failure = nth < 1 ? 1 : nth;
  refused_writes = 0;
}

SpoolWriteFailure::~SpoolWriteFailure() { writes_until_failure = 0; }

long SpoolWriteFailure::refused() const { return refused_writes; }

}  // namespace win32

extern "C" BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (level != 1) return fail(ERROR_INVALID_LEVEL);
  DWORD probe = 0;
  if (!GetPrinterW(printer, 2, nullptr, 0, &probe) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return FALSE;
  // Only a job of this printer: the ids count across printers.
  auto job = job_by_id(jobId);
  if (!job || job->printer_name != printer_text(printer, &PRINTER_INFO_2W::pPrinterName))
    return fail(ERROR_INVALID_PARAMETER);
  std::u16string const texts[] = {job->printer_name, job->machine, job->user, job->document, job->datatype};
  DWORD total = sizeof(JOB_INFO_1W);
  for (auto const& t : texts) total += DWORD((t.size() + 1) * sizeof(WCHAR));
  if (needed) *needed = total;
  if (!buffer || size < total) return fail(ERROR_INSUFFICIENT_BUFFER);
  JOB_INFO_1W info{};
  info.JobId = job->id;
  info.Submitted = job->submitted;
  auto* strings = reinterpret_cast<WCHAR*>(buffer + sizeof(JOB_INFO_1W));
  LPWSTR* fields[] = {&info.pPrinterName, &info.pMachineName, &info.pUserName, &info.pDocument, &info.pDatatype};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    *fields[i] = strings;
    std::copy(texts[i].begin(), texts[i].end(), strings);
    strings += texts[i].size();
    *strings++ = 0;
  }
  std::memcpy(buffer, &info, sizeof info);
  return TRUE;
}
