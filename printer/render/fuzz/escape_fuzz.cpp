// Escapes taken from the input, then a one-page job, on a device of keld_render. The input is
// a sequence of records: an escape number (16 bits: below 200 taken as it is, for the standard
// escapes; above, mapped onto the private range 10000-11199), a size (16 bits) and that many
// bytes. Whatever the escapes carry, they are stored bounded, the job runs, and every
// allocation is freed.
#include "../tests/support/render_fixture.h"

#include <page.h>

#include <cstdint>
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
  }
  PDEV* Device() { return Enable(printer, nullptr); }
  void Done() { TearDown(); }
};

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
  DrvStartPage(&so);
  DrvEndDoc(&so, 0);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
  return 0;
}
