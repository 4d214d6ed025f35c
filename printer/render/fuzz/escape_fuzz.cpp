// Escapes taken from the input, then a one-page job, on a device of keld_render. The input is
// a sequence of records: an escape number (16 bits: below 200 taken as it is, for the standard
// escapes; above, mapped onto the private range 10000-11199), a size (16 bits) and that many
// bytes. Whatever the escapes carry, they are stored bounded, the job runs, and every
// allocation is freed; the raster job header made from them stays whole PJL lines.
#include "../tests/support/render_fixture.h"

#include <colormj.h>
#include <page.h>
#include <r_zevpcl.h>

#include <pcl_decode.h>

#include <win32/module.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace keld;
using namespace keld::render;

// One machine root with the data set for the whole run.
struct Setup : test::RenderTest {
  void TestBody() override {}
  HANDLE printer = nullptr;
  Setup() {
    SetUp();
    printer = AddPrinter(u"fuzz", test::kModel3300);
    // Every raster job loads the colour module and frees it at its end. Held here for the whole
    // run, it stays mapped: the fuzzer's coverage counters of an unloaded module would dangle.
    colorModule = LoadLibraryW(kColorModulePreferred);
    if (!colorModule) colorModule = LoadLibraryW(kColorModuleName);
  }
  HMODULE colorModule = nullptr;
  PDEV* Device() { return Enable(printer, nullptr); }
  void Done() { TearDown(); }
};

// The raster job header, made from whatever the escapes left, must read as a UEL, whole PJL
// lines (no CR or ESC inside, quotes in pairs) up to ENTER LANGUAGE, then PCL: text from a job,
// user, document or computer name can neither break a line nor smuggle in a command.
void CheckJobHeader(PDEV const* p) {
  std::string const header = RasDocHeaderBytes(p);
  pcl::Stream const s = pcl::Decode(header);
  auto fail = [&](char const* what) {
    std::fprintf(stderr, "job header: %s\n", what);
    std::fwrite(header.data(), 1, header.size(), stderr);
    std::abort();
  };
  std::size_t at = 0;
  if (s.tokens.empty() || s.tokens[at++].kind != pcl::TokenKind::Uel) fail("no UEL first");
  for (; at < s.tokens.size() && s.tokens[at].kind == pcl::TokenKind::Pjl; ++at) {
    pcl::Token const& line = s.tokens[at];
    if (!line.complete || line.text.rfind("@PJL ", 0) != 0) fail("a PJL line is not whole");
    int quotes = 0;
    for (char c : line.text) {
      if (c == '\r' || c == 0x1b) fail("CR or ESC in a PJL line");
      quotes += c == '"';
    }
    if (quotes % 2) fail("unpaired quotes in a PJL line");
  }
  if (at < 2 || s.tokens[at - 1].text != "@PJL ENTER LANGUAGE=PCL") fail("PJL does not end with ENTER LANGUAGE");
  for (; at < s.tokens.size(); ++at)
    if (s.tokens[at].kind != pcl::TokenKind::Pcl) fail("something other than PCL after the PJL lines");
  if (!s.errors.empty()) fail(s.errors[0].c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // Made once; torn down at exit so that its machine root goes with it.
  static Setup* setup = [] {
    auto* made = new Setup;
    std::atexit([] {
      setup->Done();
      delete setup;
    });
    return made;
  }();
  PDEV* p = setup->Device();
  if (!p) return 0;
  p->raster = TRUE;
  SURFOBJ so = test::SurfaceOf(p);
  DrvStartDoc(&so, const_cast<char16_t*>(u"fuzz"), 1);
  std::size_t at = 0;
  while (at + 4 <= size) {
    std::uint16_t number, length;
    std::memcpy(&number, data + at, 2);
    std::memcpy(&length, data + at + 2, 2);
    at += 4;
    length = std::uint16_t(std::min<std::size_t>(length, size - at));
    ULONG const escape = number < 200 ? number : 10000u + number % 1200u;
    std::vector<std::uint8_t> in(data + at, data + at + length);  // exact size: reads past it are caught
    std::uint8_t out[8];
    DrvEscape(&so, escape, length, length ? in.data() : nullptr, sizeof out, out);
    at += length;
  }
  CheckJobHeader(p);
  DrvStartPage(&so);
  DrvEndDoc(&so, 0);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
  return 0;
}
