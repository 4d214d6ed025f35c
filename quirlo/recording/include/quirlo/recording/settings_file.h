// The complete settings file: every settings record of the program in one file, so the
// user can save a whole set-up under a name ("Saved Settings/<name>.cfg"), a recording can
// keep the set-up it was made with ("<recording>.rcf"), and a replay can put the live
// set-up aside ("temp.rcf") and bring it back.
//
// Layout (165577 bytes, packed, no gaps, no version number): the records exactly as their
// own settings files hold them, in the order below. The tool bar layout is not part of it.
// The main chart record and the two display refresh intervals belong to the presentation,
// which sits above this layer, so they are kept here as raw bytes of the same size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "quirlo/acquisition/calibration_records.h"
#include "quirlo/acquisition/channel_table.h"
#include "quirlo/acquisition/filter_records.h"
#include "quirlo/acquisition/math_expressions.h"
#include "quirlo/acquisition/serial_records.h"

namespace quirlo::recording {

inline constexpr std::size_t kChartRecordSize = 11132;  // the main chart's settings record

#pragma pack(push, 1)
struct TSettingsFile {
  acquisition::TAnalogCalSet AnalogCal;            // a
  acquisition::TRateCalSet RateCal;                // b
  acquisition::TDigitalCalSet DigitalCal;          // c
  acquisition::TAnalogFilterFile AnalogFilters;    // a
  acquisition::TRateFilterFile RateFilters;        // b
  acquisition::TDigitalFilterFile DigitalFilters;  // c
  acquisition::TChannelTable Channels;             // d
  acquisition::TMathTable Math;                    // e
  std::array<unsigned char, kChartRecordSize> Chart;  // f
  std::int32_t GraphIntervalMs;                    // g
  std::int32_t ReadoutIntervalMs;                  // g
  std::int32_t RecordInterval;                     // h: the interval record as stored
  acquisition::TSerialOutCfg SerialOut;            // i
  acquisition::TPortSettings Ports;                // j
  acquisition::TSerialInSet SerialIn;              // k
};
#pragma pack(pop)

static_assert(sizeof(TSettingsFile) == 165577);
static_assert(offsetof(TSettingsFile, AnalogCal) == 0);
static_assert(offsetof(TSettingsFile, RateCal) == 3912);
static_assert(offsetof(TSettingsFile, DigitalCal) == 4164);
static_assert(offsetof(TSettingsFile, AnalogFilters) == 4428);
static_assert(offsetof(TSettingsFile, RateFilters) == 56116);
static_assert(offsetof(TSettingsFile, DigitalFilters) == 94930);
static_assert(offsetof(TSettingsFile, Channels) == 146474);
static_assert(offsetof(TSettingsFile, Math) == 148706);
static_assert(offsetof(TSettingsFile, Chart) == 150626);
static_assert(offsetof(TSettingsFile, GraphIntervalMs) == 161758);
static_assert(offsetof(TSettingsFile, ReadoutIntervalMs) == 161762);
static_assert(offsetof(TSettingsFile, RecordInterval) == 161766);
static_assert(offsetof(TSettingsFile, SerialOut) == 161770);
static_assert(offsetof(TSettingsFile, Ports) == 162273);
static_assert(offsetof(TSettingsFile, SerialIn) == 162297);

}  // namespace quirlo::recording
