// The string language module of a model, loaded for the length of one call.
//
// Its name comes from the index file ("StringResDLL" in the model's section, then in
// [General]), else "KELDS%s.DLL"; it is loaded from the driver folder for the user's language.
// While it is loaded the data layer's paper, source and paper-type names are its texts.
#pragma once

#include <win32/base.h>

#include <string>

namespace keld::ui {

class StringModule {
 public:
  // Loads the module and the names of the model's lists from it (module lock held by the
  // caller). A module that does not load leaves the names as they were.
  explicit StringModule(LPCWSTR modelName);
  ~StringModule();
  StringModule(StringModule const&) = delete;
  StringModule& operator=(StringModule const&) = delete;

  HMODULE handle() const { return module_; }
  // String `id` of the module; empty when the module or the string is missing.
  std::u16string Load(UINT id) const;

 private:
  HMODULE module_ = nullptr;
};

// The dialog language module of a model ("DialogResDLL", else "KELDR%s.DLL"), or null; free
// it with ResFreeLanguageDLL.
HMODULE LoadDialogModule(LPCWSTR modelName);

}  // namespace keld::ui
