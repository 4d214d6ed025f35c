// Printer escapes: the standard ones an application may send (query, copy count,
// pass-through) and the private ones by which KELD_UI hands the job information over at the
// start of each job.
//
// Every escape takes its input as the caller sized it and reads no byte beyond: a string is
// the input's bytes (up to the first zero, at most kMaxJobString) with a terminator added; a
// record must have its exact size. The store holds at most four form records; a fifth is
// refused. An item whose storage cannot be had is left empty and the escape answers 0.
#include "output.h"
#include "pdev.h"

#include <algorithm>
#include <cstring>

namespace keld::render {

namespace {

inline constexpr DWORD kMaxJobString = 4096;       // bytes of one job-information string
inline constexpr DWORD kMaxBlock = 65536;          // bytes of a colour-adjustment block
inline constexpr DWORD kMaxSubstitutions = 1024;   // records of the substitution table

void Clear(JobString& s) {
  if (s.data) EngFreeMem(s.data);
  s = JobString{};
}

// Stores `size` bytes plus a terminator of `zeros` zero bytes; false when memory runs out.
bool Store(JobString& s, void const* data, DWORD size, DWORD zeros) {
  Clear(s);
  auto* copy = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, size + zeros, kTagJob));
  if (!copy) return false;
  if (size) std::memcpy(copy, data, size);
  s = JobString{copy, size};
  return true;
}

// A byte string of the input: up to its first zero byte, at most kMaxJobString bytes.
bool StoreBytes(JobString& s, void const* in, ULONG size) {
  auto const* bytes = static_cast<BYTE const*>(in);
  DWORD const limit = std::min<DWORD>(size, kMaxJobString);
  DWORD const length = DWORD(std::find(bytes, bytes + limit, BYTE(0)) - bytes);
  return Store(s, in, length, 1);
}

// A UTF-16 string: whole characters up to the first zero one.
bool StoreWide(JobString& s, void const* in, ULONG size) {
  auto const* bytes = static_cast<BYTE const*>(in);
  DWORD const limit = std::min<DWORD>(size, kMaxJobString) & ~1u;
  DWORD length = 0;
  while (length < limit && (bytes[length] || bytes[length + 1])) length += 2;
  return Store(s, in, length, 2);
}

JobString* StringOf(JobInfo& job, ULONG escape) {
  switch (escape) {
    case kEscJobName: return &job.jobName;
    case kEscAccountId: return &job.accountId;
    case kEscAccountUser: return &job.userId;
    case kEscAccountJobName: return &job.accountJobName;
    case kEscJobUserName: return &job.jobUserName;
    case kEscComputerName: return &job.computerName;
    case kEscLogUserName: return &job.logUserName;
    case kEscReceptionTime: return &job.receptionTime;
    case kEscPortName: return &job.portName;
    case kEscDocumentName: return &job.documentName;
    default: return nullptr;
  }
}

bool Supported(ULONG escape) {
  switch (escape) {
    case kEscQueryEscSupport: case kEscSetCopyCount: case kEscPassThrough:
    case kEscOverprintOn: case kEscOverprintOff: case kEscFontSubstitution: case kEscOsVersion:
    case kEscJobName: case kEscOutputFile: case kEscFormRecord: case kEscColorAdjust1: case kEscColorAdjust2:
    case kEscAccountId: case kEscAccountUser: case kEscGetJobId: case kEscAccountJobName:
    case kEscJobUserName: case kEscAccountSwitch: case kEscComputerName: case kEscLogUserName:
    case kEscReceptionTime: case kEscPortName: case kEscDocumentName: case kEscInchUnits:
      return true;
    default:
      return false;
  }
}

ULONG SetCopyCount(PDEV* p, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!pvIn || cjIn < sizeof(DWORD)) return 0;
  DWORD count;
  std::memcpy(&count, pvIn, sizeof count);
  p->copies = count == 0 ? 1 : std::min<DWORD>(count, 99);
  if (pvOut && cjOut >= sizeof(DWORD)) std::memcpy(pvOut, &p->copies, sizeof(DWORD));
  return 1;
}

ULONG PassThrough(PDEV* p, ULONG cjIn, PVOID pvIn) {
  if (!pvIn || cjIn < 2) return 0;
  WORD count;
  std::memcpy(&count, pvIn, sizeof count);
  if (cjIn < 2u + count) return 0;
  return WriteBuffer(p, static_cast<BYTE const*>(pvIn) + 2, count) ? 1 : 0;
}

ULONG Substitutions(PDEV* p, ULONG cjIn, PVOID pvIn) {
  if (!pvIn || cjIn == 0) return 0;
  JobInfo& job = p->job;
  if (job.substitutions) EngFreeMem(job.substitutions);
  job.substitutions = nullptr;
  job.substitutionCount = 0;
  DWORD const count = std::min<DWORD>(cjIn / sizeof(FontSubstRecord), kMaxSubstitutions);
  if (count == 0) return 1;
  auto* table = static_cast<FontSubstRecord*>(EngAllocMem(0, count * sizeof(FontSubstRecord), kTagJob));
  if (!table) return 0;
  std::memcpy(table, pvIn, count * sizeof(FontSubstRecord));
  job.substitutions = table;
  job.substitutionCount = count;
  return 1;
}

ULONG Escape(PDEV* p, ULONG escape, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  JobInfo& job = p->job;
  switch (escape) {
    case kEscSetCopyCount: return SetCopyCount(p, cjIn, pvIn, cjOut, pvOut);
    case kEscPassThrough: return PassThrough(p, cjIn, pvIn);
    case kEscOverprintOn: job.overprint = TRUE; return 1;
    case kEscOverprintOff: job.overprint = FALSE; return 1;
    case kEscFontSubstitution: return Substitutions(p, cjIn, pvIn);
    case kEscOsVersion:
      if (!pvIn || cjIn != sizeof(OsVersionRecord)) return 0;
      std::memcpy(&job.osVersion, pvIn, sizeof job.osVersion);
      job.osVersion.szCSDVersion[sizeof job.osVersion.szCSDVersion - 1] = 0;
      job.hasOsVersion = TRUE;
      return 1;
    case kEscOutputFile:
      if (!pvIn || cjIn == 0) return 0;
      return StoreWide(job.outputFile, pvIn, cjIn) ? 1 : 0;
    case kEscFormRecord:
      if (!pvIn || cjIn < sizeof(FormRecord) || job.formCount >= kMaxFormRecords) return 0;
      std::memcpy(&job.forms[job.formCount++], pvIn, sizeof(FormRecord));
      return 1;
    case kEscColorAdjust1:
    case kEscColorAdjust2: {
      if (!pvIn || cjIn == 0) return 0;
      JobString& block = job.colorAdjust[escape - kEscColorAdjust1];
      return Store(block, pvIn, std::min<DWORD>(cjIn, kMaxBlock), 0) ? 1 : 0;
    }
    case kEscAccountId:
    case kEscAccountUser:
      if ((cjIn == 0) != (pvIn == nullptr)) return 0;
      if (cjIn == 0) {
        Clear(*StringOf(job, escape));
        return 1;
      }
      return StoreBytes(*StringOf(job, escape), pvIn, cjIn) ? 1 : 0;
    case kEscGetJobId:
      if (!pvOut || cjOut < sizeof(DWORD)) return 0;
      std::memcpy(pvOut, &p->jobId, sizeof(DWORD));
      return 1;
    case kEscAccountJobName:
    case kEscJobUserName:
    case kEscJobName:
      if (!pvIn || cjIn == 0) return 0;
      return StoreBytes(*StringOf(job, escape), pvIn, cjIn) ? 1 : 0;
    case kEscAccountSwitch: job.accountSwitch = cjIn; return 1;
    case kEscComputerName:
    case kEscLogUserName:
    case kEscReceptionTime:
    case kEscPortName:
    case kEscDocumentName: {
      JobString& s = *StringOf(job, escape);
      Clear(s);
      if (!pvIn || cjIn == 0) return 0;
      return StoreBytes(s, pvIn, cjIn) ? 1 : 0;
    }
    case kEscInchUnits: job.inchUnits = WORD(cjIn & 0xFFFF); return 1;
    default: return 0;
  }
}

}  // namespace

void FreeJobInfo(JobInfo* job) {
  for (JobString* s : {&job->jobName, &job->outputFile, &job->colorAdjust[0], &job->colorAdjust[1], &job->accountId,
                       &job->userId, &job->accountJobName, &job->jobUserName, &job->computerName, &job->logUserName,
                       &job->receptionTime, &job->portName, &job->documentName})
    Clear(*s);
  if (job->substitutions) EngFreeMem(job->substitutions);
  *job = JobInfo{};
}

// What a new device takes over from the old one on a reset: the job name, the output file
// name, the colour-adjustment blocks, the form records and the substitution table. They move;
// the old device keeps none of them.
void TakeOverJobInfo(JobInfo* to, JobInfo* from) {
  auto move = [](JobString& a, JobString& b) {
    Clear(a);
    a = b;
    b = JobString{};
  };
  move(to->jobName, from->jobName);
  move(to->outputFile, from->outputFile);
  move(to->colorAdjust[0], from->colorAdjust[0]);
  move(to->colorAdjust[1], from->colorAdjust[1]);
  std::memcpy(to->forms, from->forms, sizeof to->forms);
  to->formCount = from->formCount;
  from->formCount = 0;
  if (to->substitutions) EngFreeMem(to->substitutions);
  to->substitutions = from->substitutions;
  to->substitutionCount = from->substitutionCount;
  from->substitutions = nullptr;
  from->substitutionCount = 0;
}

}  // namespace keld::render

using namespace keld;
using namespace keld::render;

extern "C" ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (iEsc == ULONG(kEscQueryEscSupport)) {
    if (!pvIn || cjIn < sizeof(DWORD)) return 0;
    DWORD asked;
    std::memcpy(&asked, pvIn, sizeof asked);
    return Supported(asked) ? 1 : 0;
  }
  PDEV* p = PdevOfSurface(pso);
  if (!p) return 0;
  return Escape(p, iEsc, cjIn, pvIn, cjOut, pvOut);
}

extern "C" ULONG DrvDrawEscape(SURFOBJ*, ULONG iEsc, CLIPOBJ*, RECTL*, ULONG cjIn, PVOID pvIn) {
  if (iEsc != ULONG(kEscQueryEscSupport) || !pvIn || cjIn < sizeof(DWORD)) return 0;
  DWORD asked;
  std::memcpy(&asked, pvIn, sizeof asked);
  return asked == DWORD(kEscQueryEscSupport) ? 1 : 0;
}
