#include "keld/ui/string_module.h"

#include "keld/ui/language.h"
#include "keld/ui/module_state.h"

#include <keld/model_files.h>
#include <keld/paper_tables.h>

namespace keld::ui {

namespace {

inline constexpr int kStringModuleFileNumber = 11;  // "StringResDLL" of the index file
inline constexpr int kDialogModuleFileNumber = 12;  // "DialogResDLL"

// The module the index file names for the model, else the default name, from the driver folder.
HMODULE LoadLanguageModule(LPCWSTR modelName, int fileNumber, char16_t const* defaultName) {
  WCHAR name[MAX_PATH] = {};
  if (GetDriverUseFileName(fileNumber, nullptr, modelName, name, MAX_PATH) == 0) name[0] = 0;
  HMODULE module = nullptr;
  if (name[0]) module = ResLoadLanguageDLL((DriverDirectory() + name).c_str());
  if (!module) module = ResLoadLanguageDLL((DriverDirectory() + defaultName).c_str());
  return module;
}

}  // namespace

HMODULE LoadDialogModule(LPCWSTR modelName) {
  return LoadLanguageModule(modelName, kDialogModuleFileNumber, kDefaultDialogModule);
}

StringModule::StringModule(LPCWSTR modelName) {
  module_ = LoadLanguageModule(modelName, kStringModuleFileNumber, kDefaultStringModule);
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
