// A machine root with the data set installed (DataLayerTest) and printers of the family added
// to it, as an installer registers them: the model is the driver name, KELD_UM renders and
// KELD_UI configures. Printers added here are closed and the stores forgotten afterwards.
#pragma once

#include <support/data_layer_fixture.h>

#include <keld/qvdevmode.h>

#include <win32/base.h>

#include <string>
#include <vector>

namespace keld::ui::test {

using keld::test::kModel2100;
using keld::test::kModel2600;
using keld::test::kModel3300;
using keld::test::kModel4500;

class PrinterTest : public keld::test::DataLayerTest {
 protected:
  void TearDown() override;

  // Installs the model's driver (once) and a printer on `port`; returns an open handle.
  HANDLE AddPrinter(std::u16string const& name, std::u16string const& model, std::u16string const& port = u"LPT1:");
  // Writes the device options the printer's records take ("DeviceOption", "SourceOption").
  void SetDeviceOptions(HANDLE printer, WORD options, WORD sources);
  // Loads the model and the user paper stores of KELD.INI, as the module's attach does.
  void LoadStores(std::u16string const& model);
  // The printer's default record as the spooler keeps it (empty when it has none).
  std::vector<BYTE> StoredDefault(HANDLE printer);

 private:
  std::vector<HANDLE> printers_;
};

}  // namespace keld::ui::test
