// KELD_UM for the tests that print through the engine: the same driver, with job commands and
// band sending that write readable markers, so a test sees from the job's bytes which pages,
// bands and job ends went out:
//   "[HDR]\n"          before the first band of the job (the job header)
//   "<y>:<hash>\n"     one line per pixel row sent, y on the page, hash of the row's pixels
//   "[PAGE]\n"         a page end;  "[END]\n"  the job end
#include <output.h>
#include <seams.h>

#include <keld/data_role.h>

#include <win32/module.h>

extern "C" BOOL DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

using namespace keld::render;

BOOL Header(PDEV* p) {
  if (p->flags & kFlagHeaderWritten) return TRUE;
  p->flags |= kFlagHeaderWritten;
  return WriteString(p, "[HDR]\n");
}

BOOL SendBand(PDEV* p, SURFOBJ* band, POINTL origin, LONG rows) {
  if (!Header(p)) return FALSE;
  auto const* bits = static_cast<BYTE const*>(band->pvScan0);
  for (LONG y = 0; y < rows && y < band->sizlBitmap.cy; ++y) {
    unsigned long long hash = 1469598103934665603ull;
    BYTE const* row = bits + y * band->lDelta;
    for (LONG i = 0; i < band->sizlBitmap.cx * 3; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
    char line[48];
    int const n = SPRINTF(line, sizeof line, "%d:%X%X\n", int(origin.y + y), unsigned(hash >> 32), unsigned(hash));
    if (!WriteBuffer(p, line, DWORD(n))) return FALSE;
  }
  return TRUE;
}

BOOL PageEnd(PDEV* p) { return WriteString(p, "[PAGE]\n"); }
BOOL DocEnd(PDEV* p) { return WriteString(p, "[END]\n"); }

constexpr JobCommands kRecording{PageEnd, DocEnd, Header, Header, Header, Header, PageEnd, DocEnd};

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetJobCommands(&kRecording);
    SetBandSender(SendBand);
  }
  return DllEntryPoint(instance, reason, reserved);
}
