#include "quirlo/acquisition/serial_records.h"

#include <cstring>

#include "quirlo/acquisition/channel_table.h"

namespace quirlo::acquisition {

namespace {

template <class Index, std::size_t N, class T>
void KeepInTable(Index& index, const std::array<T, N>&, Index fallback) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) index = fallback;
}

template <class Index>
void KeepInRange(Index& index, int count, Index fallback) {
  if (index < 0 || index >= count) index = fallback;
}

void KeepPort(int32_t& port) {
  if (port < 0 || port > kMaxComPort) port = 0;
}

template <class Record>
LoadResult LoadOver(TSaver& saver, const char* folder, const char* file, Record& r,
                    const Record& defaults) {
  Record loaded = defaults;
  const LoadResult result = saver.Load(folder, file, loaded);
  r = loaded;
  return result;
}

}  // namespace

TPortSettings DefaultPortSettings() { return {3, 0, 3, 0, 0, 4}; }

TSerialOutCfg DefaultSerialOutCfg() {
  TSerialOutCfg r{};
  for (int32_t& item : r.Selection) item = kSelectionEnd;
  r.DelimiterIndex = 0;
  r.TerminatorIndex = 2;
  r.RateIndex = 5;
  return r;
}

TSerialInCfg DefaultSerialInCfg() {
  TSerialInCfg r{};
  r.Port = 0;
  r.BaudIndex = 2;
  r.DataBitsIndex = 3;
  r.ParityIndex = 0;
  r.StopBitsIndex = 1;
  r.DelimiterIndex = 0;
  r.TerminatorIndex = 2;
  return r;
}

TSerialInSet DefaultSerialInSet() {
  TSerialInSet set;
  set.fill(DefaultSerialInCfg());
  return set;
}

void Sanitize(TPortSettings& r) {
  const TPortSettings d = DefaultPortSettings();
  KeepPort(r.DaqPort);
  KeepPort(r.OutPort);
  KeepInRange(r.DataBitsIndex, 4, d.DataBitsIndex);
  KeepInRange(r.StopBitsIndex, 2, d.StopBitsIndex);
  KeepInTable(r.ParityIndex, kParityNames, d.ParityIndex);
  KeepInTable(r.BaudIndex, kBaudRates, d.BaudIndex);
}

void Sanitize(TSerialOutCfg& r) {
  const TSerialOutCfg d = DefaultSerialOutCfg();
  bool ended = false;
  for (int32_t& item : r.Selection) {
    if (item < kTimeItem || item > kChannelCount) ended = true;
    if (ended) item = kSelectionEnd;
  }
  KeepInTable(r.DelimiterIndex, kDelimiterChars, d.DelimiterIndex);
  KeepInTable(r.TerminatorIndex, kTerminators, d.TerminatorIndex);
  KeepInTable(r.RateIndex, kOutputRatesMs, d.RateIndex);
}

void Sanitize(TSerialInCfg& r) {
  const TSerialInCfg d = DefaultSerialInCfg();
  KeepPort(r.Port);
  KeepInTable(r.BaudIndex, kBaudRates, d.BaudIndex);
  KeepInRange(r.DataBitsIndex, 4, d.DataBitsIndex);
  KeepInTable(r.ParityIndex, kParityNames, d.ParityIndex);
  KeepInRange(r.StopBitsIndex, 2, d.StopBitsIndex);
  KeepInTable(r.DelimiterIndex, kDelimiterChars, d.DelimiterIndex);
  KeepInTable(r.TerminatorIndex, kTerminators, d.TerminatorIndex);
}

LoadResult LoadPortSettings(TSaver& saver, TPortSettings& r) {
  const LoadResult result = LoadOver(saver, kPortFolder, kPortFile, r, DefaultPortSettings());
  Sanitize(r);
  return result;
}

LoadResult LoadSerialOutCfg(TSaver& saver, TSerialOutCfg& r) {
  const LoadResult result =
      LoadOver(saver, kSerialOutFolder, kSerialOutFile, r, DefaultSerialOutCfg());
  Sanitize(r);
  return result;
}

LoadResult LoadSerialInSet(TSaver& saver, TSerialInSet& set) {
  const LoadResult result =
      LoadOver(saver, kSerialInFolder, kSerialInFile, set, DefaultSerialInSet());
  // A file that ends inside a record leaves that record at its defaults, never with half
  // a port number.
  const TSerialInSet defaults = DefaultSerialInSet();
  for (std::size_t i = result.bytes / sizeof(TSerialInCfg); i < set.size(); ++i) {
    set[i] = defaults[i];
  }
  for (TSerialInCfg& r : set) Sanitize(r);
  return result;
}

bool SavePortSettings(TSaver& saver, const TPortSettings& r) {
  return saver.Save(kPortFolder, kPortFile, r);
}
bool SaveSerialOutCfg(TSaver& saver, const TSerialOutCfg& r) {
  return saver.Save(kSerialOutFolder, kSerialOutFile, r);
}
bool SaveSerialInSet(TSaver& saver, const TSerialInSet& set) {
  return saver.Save(kSerialInFolder, kSerialInFile, set);
}

TLineSettings OutputLine(const TPortSettings& r) {
  TPortSettings s = r;
  Sanitize(s);
  return {kBaudRates[s.BaudIndex], s.DataBitsIndex + kDataBitsBase,
          s.StopBitsIndex + kStopBitsBase, static_cast<Parity>(s.ParityIndex)};
}

TLineSettings InputLine(const TSerialInCfg& r) {
  TSerialInCfg s = r;
  Sanitize(s);
  return {kBaudRates[s.BaudIndex], s.DataBitsIndex + kDataBitsBase,
          s.StopBitsIndex + kStopBitsBase, static_cast<Parity>(s.ParityIndex)};
}

bool ApplyLine(SerialPort& port, const TLineSettings& line) {
  return port.SetBaud(line.baud) && port.SetDataBits(line.dataBits) &&
         port.SetStopBits(line.stopBits) && port.SetParity(line.parity);
}

int SelectionLength(const TSerialOutCfg& r) {
  int n = 0;
  while (n < kSelectionSize && r.Selection[n] != kSelectionEnd) ++n;
  return n;
}

std::chrono::milliseconds OutputInterval(const TSerialOutCfg& r) {
  TSerialOutCfg s = r;
  Sanitize(s);
  return std::chrono::milliseconds(kOutputRatesMs[s.RateIndex]);
}

}  // namespace quirlo::acquisition
