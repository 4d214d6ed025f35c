// A machine root with the KELD data set installed, the model caches built once in the
// configuration role (as installing a printer does), and one printer per model whose port is a
// file in the root. This process's copy of the data layer then serves the renderer, as
// KELD_UM's own copy does.
//
// Tests either call the Drv entry points of keld_render directly (device creation, escapes,
// output routines) or print through the engine (CreateDCW … EndDoc) with the recording
// driver module KELDUMREC, which is KELD_UM with job commands and band sending that write
// readable markers ("[HDR]", "[BAND y n hash]", "[PAGE]", "[END]").
#pragma once

#include <enable.h>
#include <output.h>
#include <pdev.h>

#include <keld/data_layer.h>
#include <keld/data_role.h>
#include <keld/data_set.h>
#include <keld/model_files.h>
#include <support/machine_root.h>

#include <win32/error.h>
#include <win32/text.h>
#include <win32/wingdi.h>
#include <win32/winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace keld::render::test {

inline constexpr char16_t kModel2100[] = u"Zozarad CP-2100";
inline constexpr char16_t kModel3300[] = u"Zozarad CP-3300D";
inline constexpr char16_t kModel4500[] = u"Zozarad CP-4500A3";
inline constexpr char16_t kModel2600[] = u"Zozarad CP-2600M";  // monochrome
inline constexpr char16_t const* kModels[] = {kModel2100, kModel3300, kModel4500, kModel2600};

class RenderTest : public win32::test::MachineRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs a printer named `name` for `model` with the given driver module ("KELD_UM.DLL"
  // or the recording "KELDUMREC.DLL") and its port at <root>/<name>.prn.
  HANDLE AddPrinter(std::u16string const& name, std::u16string const& model, char16_t const* driverFile = u"KELD_UM.DLL");
  std::filesystem::path PortFile(std::u16string const& name) const;

  // The model's default job settings with changes applied by the caller.
  QVDEVMODE Defaults(HANDLE printer) const;

  // DrvEnablePDEV of keld_render on an open printer.
  PDEV* Enable(HANDLE printer, DEVMODEW* devmode, GDIINFO* caps = nullptr, DEVINFO* info = nullptr);

  std::filesystem::path const& driver() const { return driver_; }

 private:
  std::filesystem::path driver_;
  std::vector<HANDLE> printers_;
};

// A raster device of the CP-3300D with a document started on a printer whose port is the
// file <root>/<name>.prn; Delivered() ends the document and reads what reached the port.
class RasterDocumentTest : public RenderTest {
 protected:
  explicit RasterDocumentTest(std::u16string name) : name_(std::move(name)) {}
  void SetUp() override {
    RenderTest::SetUp();
    printer_ = AddPrinter(name_, kModel3300);
    p_ = Enable(printer_, nullptr);
    ASSERT_NE(p_, nullptr);
    DOC_INFO_1W doc{nullptr, nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(p_);
    p_->raster = TRUE;  // a raster document needs no surface to start
    ASSERT_TRUE(DrvStartDoc(&so, nullptr, 1));
  }
  void TearDown() override {
    if (p_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(p_));
    RenderTest::TearDown();
  }
  std::string Delivered() {
    EXPECT_TRUE(FlushBuffer(p_));
    EndDocPrinter(printer_);
    return win32::test::MachineRoot::read_file(PortFile(name_));
  }

  HANDLE printer_ = nullptr;
  PDEV* p_ = nullptr;

 private:
  std::u16string name_;
};

// Decoded PJL lines or commands: whether one is there, and how many start with `prefix`.
using Lines = std::vector<std::string>;
inline bool Contains(Lines const& lines, std::string const& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
inline std::size_t CountPrefix(Lines const& lines, std::string const& prefix) {
  return std::size_t(std::count_if(lines.begin(), lines.end(), [&](auto const& l) { return l.rfind(prefix, 0) == 0; }));
}

// A surface that names a device, as the engine's surfaces of the device do.
inline SURFOBJ SurfaceOf(PDEV* p) {
  SURFOBJ so{};
  so.dhpdev = reinterpret_cast<DHPDEV>(p);
  return so;
}

}  // namespace keld::render::test
