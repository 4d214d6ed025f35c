// The interval record: the record interval chosen in the interval dialog and the database
// option, kept by TSaver as folder "rbuffer", file "record_buffer.txt".
//
// Layout (4 bytes, little-endian): one int32 holding the interval in milliseconds, with bit 31
// set when the database option is on. 1000 ms with the database is E8 03 00 80. A missing file
// means 1000 ms without database; a stored interval outside 10 ms .. 1 h means 1000 ms (the
// option bit is still honoured).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quirlo::recording {

inline constexpr const char* kIntervalFolder = "rbuffer";
inline constexpr const char* kIntervalFile = "record_buffer.txt";
inline constexpr int kDefaultIntervalMs = 1000;
inline constexpr int kMinIntervalMs = 10;
inline constexpr int kMaxIntervalMs = 3600000;

struct TIntervalRecord {
  int IntervalMs = kDefaultIntervalMs;
  bool MakeDatabase = false;
  friend bool operator==(const TIntervalRecord&, const TIntervalRecord&) = default;
};

std::int32_t EncodeIntervalRecord(const TIntervalRecord& record);
TIntervalRecord DecodeIntervalRecord(std::int32_t stored);
int ValidIntervalMs(long long ms);  // ms inside 10 ms .. 1 h, else 1000

// The "Recording Interval" choices of the dialog.
struct TIntervalChoice {
  std::string_view caption;
  int ms;
};
inline constexpr std::array<TIntervalChoice, 19> kIntervalChoices{{
    {"50 ms", 50},           {"100 ms", 100},          {"200 ms", 200},
    {"250 ms", 250},         {"500 ms", 500},          {"1 second", 1000},
    {"2 seconds", 2000},     {"3 seconds", 3000},      {"4 seconds", 4000},
    {"5 seconds", 5000},     {"10 seconds", 10000},    {"20 seconds", 20000},
    {"30 seconds", 30000},   {"1 minute", 60000},      {"2 minutes", 120000},
    {"5 minutes", 300000},   {"10 minutes", 600000},   {"30 minutes", 1800000},
    {"1 Hour", 3600000},
}};

// Index of the choice nearest to ms (ties to the shorter interval).
int NearestIntervalChoice(int ms);

}  // namespace quirlo::recording
