// A small module that links the data layer, as each printer module does, and exports only a
// few calls that let a test look at this module's copy of the layer: its role and its block.
#include "keld/data_layer.h"
#include "keld/data_role.h"
#include "keld/model_files.h"

#include <win32/text.h>

#define LAYER_EXPORT extern "C" __attribute__((visibility("default")))

LAYER_EXPORT void LayerSetRendering(int rendering) {
  keld::SetDataRole(rendering ? keld::DataRole::Rendering : keld::DataRole::Configuration);
}

LAYER_EXPORT int LayerIsRendering() { return keld::GetDataRole() == keld::DataRole::Rendering; }

// Points this copy at a driver folder and loads a model; 1 when the model's entry is loaded.
LAYER_EXPORT int LayerLoadModel(LPCWSTR driverFolder, LPCWSTR model) {
  keld::SetDataDirectory(win32::wview(driverFolder));
  keld::GetBinaryFileDataEx(model, nullptr, TRUE);
  return keld::GetUDDetailTBL(model) != nullptr;
}

LAYER_EXPORT int LayerHasModel(LPCWSTR model) { return keld::GetUDDetailTBL(model) != nullptr; }

LAYER_EXPORT void LayerFree() {
  keld::FreeSharedBlock();
  keld::SetDataDirectory(u"");
}
