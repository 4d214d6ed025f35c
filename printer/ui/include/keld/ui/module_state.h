// KELD_UI's per-process state: its own module handle, the driver folder it lives in, and the
// lock that serialises work on the data layer.
//
// The data layer keeps per-process tables (the shared model block, the paper, source and
// paper-type names, the user paper stores) that the spooler and the printing application may
// reach from several threads at once: capability queries, property sheets and document events
// of different printers and device contexts. Every entry point holds the module lock while it
// reads or changes those tables. The lock is never held while a dialog runs (the dialog may
// itself call back into the module), nor while an escape is sent to the rendering module.
#pragma once

#include <win32/base.h>

#include <mutex>
#include <string>

namespace keld::ui {

// Module attach: keeps the handle, takes the configuration role, flushes the profile cache of
// "KELD.INI" and loads the user paper stores when they are not loaded yet.
void AttachModule(HINSTANCE instance);
// Module detach: frees the shared model block.
void DetachModule();

// The module's handle (null before AttachModule: tests that link the core directly).
HINSTANCE ModuleInstance();

// Loads the paper names of the module's own resources into the data layer once (module lock
// held by the caller).
void EnsureOwnPaperNames();

// The lock around data-layer work (recursive: an entry point may call another).
std::recursive_mutex& ModuleLock();
using ModuleGuard = std::lock_guard<std::recursive_mutex>;

// The driver folder (ending in a separator), where the data files and language modules lie.
std::u16string DriverDirectory();

// The profile file of the machine-wide store (string 2102) and the family name (string 2115).
inline constexpr char16_t kProfileFileName[] = u"KELD.INI";
inline constexpr char16_t kFamilyName[] = u"ZEV QUORVANTA Color";

}  // namespace keld::ui
