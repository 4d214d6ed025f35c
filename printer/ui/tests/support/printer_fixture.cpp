/*
 * Test fixture support that registers printers the way an installer does and resets the shared
 * stores after each test. AddPrinter installs a driver whose name is the model, then creates the
 * printer and keeps its handle. TearDown closes every kept handle and empties both user paper
 * stores before the base teardown runs, so no test sees another's printers or papers. The other
 * helpers write device options, load the model and paper stores, and read back the spooler's
 * default record.
 */
#include "support/printer_fixture.h"

#include <keld/data_layer.h>
#include <keld/device_option.h>
#include <keld/user_paper_store.h>

#include <win32/registry.h>
#include <win32/winspool.h>

namespace keld::ui::test {

void PrinterTest::TearDown() {
  // Printers are closed before the data layer is torn down.
  for (HANDLE printer : printers_) ClosePrinter(printer);
  printers_.clear();
  // Empties the user paper stores so the next test starts without papers left by this one.
  SetUserPaperStore({});
  SetUserLongPaperStore({});
  DataLayerTest::TearDown();
}

HANDLE PrinterTest::AddPrinter(std::u16string const& name, std::u16string const& model, std::u16string const& port) {
  std::u16string driverName = model, renderer = u"KELD_UM.DLL", data = u"KELDDATA.DLL", config = u"KELD_UI.DLL";
  // The fields are the driver version 3, the model as the driver name, no environment, then the
  // rendering, data and configuration modules.
  DRIVER_INFO_2W driver{3, driverName.data(), nullptr, renderer.data(), data.data(), config.data()};
  // Uses EXPECT rather than ASSERT because this function returns a value. On failure it goes on
  // and returns a null handle, which is not kept.
  EXPECT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
  std::u16string printerName = name, portName = port;
  PRINTER_INFO_2W info{};
  info.pPrinterName = printerName.data();
  info.pDriverName = driverName.data();
  info.pPortName = portName.data();
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  EXPECT_NE(printer, nullptr);
  if (printer) printers_.push_back(printer);
  return printer;
}

void PrinterTest::SetDeviceOptions(HANDLE printer, WORD options, WORD sources) {
  // Widened to DWORD because REG_DWORD values are written as 4 bytes.
  DWORD const o = options, s = sources;
  ASSERT_EQ(SetPrinterDataW(printer, kDeviceOptionValue, REG_DWORD, reinterpret_cast<BYTE const*>(&o), 4), 0u);
  ASSERT_EQ(SetPrinterDataW(printer, kSourceOptionValue, REG_DWORD, reinterpret_cast<BYTE const*>(&s), 4), 0u);
}

void PrinterTest::LoadStores(std::u16string const& model) {
  // Loads the model's data before reloading the two user paper stores from KELD.INI.
  GetBinaryFileDataEx(model.c_str(), nullptr, FALSE);
  ReloadUDPInfo();
  ReloadUDLInfo();
}

std::vector<BYTE> PrinterTest::StoredDefault(HANDLE printer) {
  DWORD needed = 0;
  // The first call only reports the needed size. The level 2 info is then read into a buffer of
  // that size.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (!needed || !GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  auto const* dm = reinterpret_cast<PRINTER_INFO_2W const*>(buffer.data())->pDevMode;
  if (!dm) return {};
  auto const* bytes = reinterpret_cast<BYTE const*>(dm);
  // pDevMode points into the buffer, which goes away on return, so the record's public and private
  // bytes are copied out.
  return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
}

}  // namespace keld::ui::test
