// Settings records of the serial ports: which port the box and the serial output use and
// the output's line settings ("port/ports.txt", 24 bytes), what the serial output sends
// ("serial/serial.txt", 503 bytes), and the eight serial inputs ("serial input/serial
// in.txt", 8 x 410 bytes). Each file is the little-endian memory image of its record.
//
// The indexes stored in the records choose from the fixed tables below (data bits, stop
// bits, parity, baud, delimiter, terminator, output rate). A file may hold anything, so
// loading puts an index outside its table back to its default and a port number outside
// 0..32 to 0 ("Off").
#pragma once

#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "quirlo/platform/serial_port.h"
#include "quirlo/store/saver.h"

namespace quirlo::acquisition {

static_assert(std::endian::native == std::endian::little,
              "serial settings files are the little-endian memory image of their records");

inline constexpr int kMaxComPort = 32;
inline constexpr int kSelectionSize = 25;  // time + 24 channels
inline constexpr int kSelectionEnd = -1;
inline constexpr int kTimeItem = 0;
inline constexpr std::size_t kSerialReservedSize = 400;

#pragma pack(push, 1)
struct TPortSettings {
  int32_t DaqPort;        // box port: 0 "Off", n = COMn
  int32_t OutPort;        // serial output port, same coding
  int32_t DataBitsIndex;  // 0..3 = 5..8 data bits (output only)
  int32_t StopBitsIndex;  // 0..1 = 1..2 stop bits (output only)
  int32_t ParityIndex;    // kParityNames (output only)
  int32_t BaudIndex;      // kBaudRates (output only)
};

struct TSerialOutCfg {
  int32_t Selection[kSelectionSize];  // 0 time, 1..24 channel; ends at the first -1
  uint8_t DelimiterIndex;             // kDelimiterChars
  uint8_t TerminatorIndex;            // kTerminators
  uint8_t RateIndex;                  // kOutputRates
  uint8_t Reserved[kSerialReservedSize];
};

struct TSerialInCfg {
  int32_t Port;  // 0 "Off", n = COMn
  uint8_t BaudIndex;
  uint8_t DataBitsIndex;
  uint8_t ParityIndex;
  uint8_t StopBitsIndex;
  uint8_t DelimiterIndex;
  uint8_t TerminatorIndex;
  uint8_t Reserved[kSerialReservedSize];
};
#pragma pack(pop)

static_assert(sizeof(TPortSettings) == 24);
static_assert(offsetof(TPortSettings, OutPort) == 4);
static_assert(offsetof(TPortSettings, DataBitsIndex) == 8);
static_assert(offsetof(TPortSettings, StopBitsIndex) == 12);
static_assert(offsetof(TPortSettings, ParityIndex) == 16);
static_assert(offsetof(TPortSettings, BaudIndex) == 20);
static_assert(sizeof(TSerialOutCfg) == 503);
static_assert(offsetof(TSerialOutCfg, DelimiterIndex) == 100);
static_assert(offsetof(TSerialOutCfg, TerminatorIndex) == 101);
static_assert(offsetof(TSerialOutCfg, RateIndex) == 102);
static_assert(offsetof(TSerialOutCfg, Reserved) == 103);
static_assert(sizeof(TSerialInCfg) == 410);
static_assert(offsetof(TSerialInCfg, BaudIndex) == 4);
static_assert(offsetof(TSerialInCfg, DataBitsIndex) == 5);
static_assert(offsetof(TSerialInCfg, ParityIndex) == 6);
static_assert(offsetof(TSerialInCfg, StopBitsIndex) == 7);
static_assert(offsetof(TSerialInCfg, DelimiterIndex) == 8);
static_assert(offsetof(TSerialInCfg, TerminatorIndex) == 9);
static_assert(offsetof(TSerialInCfg, Reserved) == 10);

using TSerialInSet = std::array<TSerialInCfg, 8>;
static_assert(sizeof(TSerialInSet) == 3280);

// Files.
inline constexpr const char* kPortFolder = "port";
inline constexpr const char* kPortFile = "ports.txt";
inline constexpr const char* kSerialOutFolder = "serial";
inline constexpr const char* kSerialOutFile = "serial.txt";
inline constexpr const char* kSerialInFolder = "serial input";
inline constexpr const char* kSerialInFile = "serial in.txt";

// The choice tables, in index order, with the texts the dialogs list.
inline constexpr std::array<int, 6> kBaudRates = {4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr std::array<const char*, 5> kParityNames = {"None", "Odd", "Even", "Mark",
                                                            "Space"};
inline constexpr std::array<char, 5> kDelimiterChars = {',', '.', ';', ':', ' '};
inline constexpr std::array<const char*, 5> kDelimiterNames = {" Comma", " Period",
                                                               " SemiColon", " Colon",
                                                               " Space"};
inline constexpr std::array<const char*, 4> kTerminators = {"\n", "\r", "\r\n", "\n\r"};
inline constexpr std::array<const char*, 4> kTerminatorNames = {"     LF", "     CR",
                                                                " CRLF", " LFCR"};
inline constexpr std::array<int, 15> kOutputRatesMs = {
    50, 100, 200, 250, 500, 1000, 5000, 10000, 15000, 60000, 300000, 600000, 900000,
    1800000, 3600000};
inline constexpr std::array<const char*, 15> kOutputRateNames = {
    "   50 ms",       " 100 ms",       " 200 ms",       " 250 ms",   " 500 ms",
    "     1 second",  "     5 seconds", "   10 seconds", "   15 seconds", "     1 min",
    "     5 min",     "   10 min",     "   15 min",     "   30 min",  "     1 hour"};
inline constexpr int kDataBitsBase = 5;  // index 0 = 5 data bits
inline constexpr int kStopBitsBase = 1;  // index 0 = 1 stop bit

TPortSettings DefaultPortSettings();
TSerialOutCfg DefaultSerialOutCfg();
TSerialInCfg DefaultSerialInCfg();
TSerialInSet DefaultSerialInSet();

// Out-of-table values back to their defaults (see the file comment).
void Sanitize(TPortSettings& r);
void Sanitize(TSerialOutCfg& r);
void Sanitize(TSerialInCfg& r);

// Load: defaults first, the file over them, then Sanitize. A missing file leaves the
// defaults. Throws SettingsFolderError. Save: false on failure.
LoadResult LoadPortSettings(TSaver& saver, TPortSettings& r);
LoadResult LoadSerialOutCfg(TSaver& saver, TSerialOutCfg& r);
LoadResult LoadSerialInSet(TSaver& saver, TSerialInSet& set);
bool SavePortSettings(TSaver& saver, const TPortSettings& r);
bool SaveSerialOutCfg(TSaver& saver, const TSerialOutCfg& r);
bool SaveSerialInSet(TSaver& saver, const TSerialInSet& set);

// The line settings an index set stands for.
struct TLineSettings {
  int baud = 9600;
  int dataBits = 8;
  int stopBits = 1;
  Parity parity = Parity::None;
};
TLineSettings OutputLine(const TPortSettings& r);
TLineSettings InputLine(const TSerialInCfg& r);
// Applies them to a (closed) port; false when the port refuses one.
bool ApplyLine(SerialPort& port, const TLineSettings& line);

// The selection as aligned ints, and back. A packed record's fields may sit at any
// address, so code takes copies of them instead of pointers or references into them.
using TSelection = std::array<int32_t, kSelectionSize>;
TSelection SelectionOf(const TSerialOutCfg& r);
void SetSelection(TSerialOutCfg& r, const TSelection& items);
// Items of the selection up to the first -1.
int SelectionLength(const TSerialOutCfg& r);
std::chrono::milliseconds OutputInterval(const TSerialOutCfg& r);

}  // namespace quirlo::acquisition
