// Enabling the driver and its devices.
//
// The module's three exported entry points are thin: they call EnableDriver, QueryDriverInfo
// and DisableDriver here, so that tests drive the same code without loading the module.
// DrvEnablePDEV builds the device record (model data, job settings merged and normalised,
// page geometry) and fills the engine's device capabilities and device information for the
// device's mode; the rest of the table is reached through the DRVFN table.
#pragma once

#include "pdev.h"

namespace keld::render {

inline constexpr ULONG kDriverFunctionCount = 30;

BOOL QueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed);
BOOL EnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
void DisableDriver();
// The function table handed out by EnableDriver (30 entries).
DRVFN const* DriverFunctions();

// The merged job settings normalised for rendering (proof print, grayscale, booklet,
// poster, continuous form, custom and user papers, scaling). Sets p->scaling.
void NormaliseDevmode(PDEV* p);
// Reads "Banding", "DefaultFont" and "CharRotate" from the printer's data.
void GetRegData(PDEV* p);
// The device capabilities and information of the device's mode.
void FillDevCaps(PDEV const* p, GDIINFO* caps);
BOOL FillDevInfo(PDEV* p, DEVINFO* info);

// Page geometry of the record's job settings (units.cpp).
BOOL SetFormMetrics(PDEV* p);

}  // namespace keld::render
