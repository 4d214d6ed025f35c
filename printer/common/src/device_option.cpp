// The device-wide settings of a job settings record in the printer data (see device_option.h).
#include "keld/device_option.h"

#include <win32/error.h>
#include <win32/registry.h>
#include <win32/winspool.h>

#include <optional>
#include <type_traits>

namespace keld {
namespace {

// Yields a value only when the stored data is a REG_DWORD of exactly four bytes. A failed read,
// another type or another size gives nothing. Only the low 16 bits are kept, so 0x12345 reads as
// 0x2345.
std::optional<WORD> ReadValue(HANDLE printer, const WCHAR* name) {
  DWORD type = REG_NONE, value = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || needed != sizeof value)
    return std::nullopt;
  return static_cast<WORD>(value);
}

// Stores a four-byte REG_DWORD, the only shape ReadValue accepts.
bool WriteValue(HANDLE printer, const WCHAR* name, WORD field) {
  const DWORD value = field;
  return SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

}  // namespace

int GetDeviceOption(HANDLE printer, QVDEVMODE* dm) {
  if (!dm) return 0;
  QVPRIVATE& p = dm->priv;
  bool complete = true;
  // A missing value leaves its field unchanged; a present one is masked, then cast to the field's
  // own type.
  auto read = [&](const WCHAR* name, auto& field, WORD mask) {
    const std::optional<WORD> value = ReadValue(printer, name);
    if (value) field = static_cast<std::remove_reference_t<decltype(field)>>(*value & mask);
    complete = complete && value.has_value();
  };
  read(kDeviceOptionValue, p.wOptions, kOptionsMask);
  read(kSourceOptionValue, p.wSourceOption, kSourceOptionsMask);
  read(kEnvDocContentsValue, p.wDocContents, 0xFFFF);
  read(kEnvWarningDisplayValue, p.wEnvWarningDlg, 0xFFFF);
  // If any value was missing, all four are written back from the record, and that write's result
  // is returned.
  return complete ? 1 : SetDeviceOption(printer, dm);
}

int SetDeviceOption(HANDLE printer, QVDEVMODE const* dm) {
  if (!dm) return 0;
  const QVPRIVATE& p = dm->priv;
  bool ok = WriteValue(printer, kDeviceOptionValue, p.wOptions);
  // The write comes before && ok, so an earlier failure never skips the later writes.
  ok = WriteValue(printer, kSourceOptionValue, p.wSourceOption) && ok;
  ok = WriteValue(printer, kEnvDocContentsValue, static_cast<WORD>(p.wDocContents)) && ok;
  ok = WriteValue(printer, kEnvWarningDisplayValue, static_cast<WORD>(p.wEnvWarningDlg)) && ok;
  return ok ? 1 : 0;
}

}  // namespace keld
