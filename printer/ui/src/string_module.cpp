#include "keld/ui/string_module.h"

#include "keld/ui/language.h"
#include "keld/ui/module_state.h"

#include <keld/model_files.h>
#include <keld/paper_tables.h>

namespace keld::ui {

inline constexpr int kStringModuleFileNumber = 11;  // "StringResDLL" of the index file

StringModule::StringModule(LPCWSTR modelName) {
  WCHAR name[MAX_PATH] = {};
  if (GetDriverUseFileName(kStringModuleFileNumber, nullptr, modelName, name, MAX_PATH) == 0) name[0] = 0;
  std::u16string path = DriverDirectory() + (name[0] ? std::u16string(name) : std::u16string(kDefaultStringModule));
  module_ = ResLoadLanguageDLL(path.c_str());
  if (!module_ && name[0]) {
    path = DriverDirectory() + kDefaultStringModule;
    module_ = ResLoadLanguageDLL(path.c_str());
  }
  if (module_) {
    InitInternlPaperName(module_);
    InitPaperSourceName(module_);
    InitPaperTypeName(module_);
  }
}

StringModule::~StringModule() {
  if (!module_) return;
  // The paper names stay in the common table; the module itself must not outlive its users.
  InitInternlPaperName(ModuleInstance());
  FreePaperNames();
  ResFreeLanguageDLL(module_);
}

std::u16string StringModule::Load(UINT id) const {
  WCHAR text[256] = {};
  if (!module_ || ResLoadString(module_, id, text, 256) <= 0) return {};
  return text;
}

}  // namespace keld::ui
