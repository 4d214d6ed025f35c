/*
 * Sets up and tears down the render tests' machine root and printers. SetUp installs the data set
 * into the root, copies the recording module beside it, and in the configuration role loads each
 * model's data once, then switches to the rendering role. AddPrinter registers a driver named
 * after the model and a printer whose port is a file in the root. It keeps the printer's handle so
 * that TearDown can close it before freeing the shared block and resetting the role and data
 * directory. Enable calls DrvEnablePDEV and uses local capability buffers when the caller passes
 * none.
 */
#include "render_fixture.h"

#include <keld/devmode_defaults.h>

namespace keld::render::test {

void RenderTest::SetUp() {
  std::error_code ec;
  driver_ = install_data_set(root().path(), ec);
  ASSERT_FALSE(ec) << ec.message();
  // overwrite_existing keeps a copy left in the same root by an earlier run from failing the copy.
  std::filesystem::copy_file(KELD_RECORDING_MODULE, driver_ / "libKELDUMREC.so",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  SetDataDirectory(win32::to_utf16(driver_.string()));
  SetDataRole(DataRole::Configuration);
  FreeSharedBlock();
  for (char16_t const* model : kModels) {
    GetBinaryFileDataEx(model, nullptr, TRUE);
    // A null model record for any of kModels fails the setup, so every test can rely on all four
    // models having been loaded.
    ASSERT_NE(GetPrinterInfo(model), nullptr);
  }
  FreeSharedBlock();
  SetDataRole(DataRole::Rendering);
}

void RenderTest::TearDown() {
  for (HANDLE printer : printers_) ClosePrinter(printer);
  FreeSharedBlock();
  SetDataRole(DataRole::Configuration);
  SetDataDirectory(u"");
}

std::filesystem::path RenderTest::PortFile(std::u16string const& name) const {
  return root().path() / (win32::to_utf8(name) + ".prn");
}

HANDLE RenderTest::AddPrinter(std::u16string const& name, std::u16string const& model, char16_t const* driverFile) {
  std::u16string modelCopy = model, path = driverFile, data = u"KELDDATA.DLL", config = u"KELD_UI.DLL";
  // The driver's name is the model, so the recording module registers under it too (the
  // last registration of a model wins).
  DRIVER_INFO_2W info{3, modelCopy.data(), nullptr, path.data(), data.data(), config.data()};
  EXPECT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  std::u16string printerName = name, port = win32::to_utf16(PortFile(name).string());
  PRINTER_INFO_2W printer{};
  printer.pPrinterName = printerName.data();
  printer.pDriverName = modelCopy.data();
  printer.pPortName = port.data();
  HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
  EXPECT_NE(handle, nullptr) << GetLastError();
  // Only an added printer is remembered, and TearDown closes each remembered handle.
  if (handle) printers_.push_back(handle);
  return handle;
}

QVDEVMODE RenderTest::Defaults(HANDLE printer) const {
  QVDEVMODE dm{};
  SetDefaultQVDEVMODE(&dm, u"test", printer);
  return dm;
}

PDEV* RenderTest::Enable(HANDLE printer, DEVMODEW* devmode, GDIINFO* caps, DEVINFO* info) {
  GDIINFO localCaps{};
  DEVINFO localInfo{};
  HSURF patterns[6] = {};
  std::u16string device = u"test";
  DHPDEV p = DrvEnablePDEV(devmode, nullptr, 6, patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(caps ? caps : &localCaps),
                           sizeof(DEVINFO), info ? info : &localInfo, nullptr, device.data(), printer);
  return reinterpret_cast<PDEV*>(p);
}

}  // namespace keld::render::test
