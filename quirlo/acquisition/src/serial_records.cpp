/*
 * Holds the defaults, range checks, loading and saving of the serial port records, and turns those
 * records into line settings and output selections. Every loaded record, like every record stored
 * through TSerialIo, goes through Sanitize. Sanitize replaces each out-of-range index with its
 * default and each bad port number with 0 (off). Loading starts from the defaults, lets the saver
 * fill in what the file holds, then sanitizes; saving writes the record as it stands. Selection
 * helpers copy with memcpy because the records' fields are unaligned.
 */
#include "quirlo/acquisition/serial_records.h"

#include <cstring>

#include "quirlo/acquisition/channel_table.h"

namespace quirlo::acquisition {

namespace {

// Values, not references: the records' fields are unaligned.
template <class Index, std::size_t N, class T>
Index InTable(Index index, const std::array<T, N>&, Index fallback) {
  // N, the table's size, is the valid range: index -1 or N both give the fallback.
  return index < 0 || static_cast<std::size_t>(index) >= N ? fallback : index;
}

template <class Index>
Index InRange(Index index, int count, Index fallback) {
  // count gives the range when no table holds the choices: 0 to count - 1.
  return index < 0 || index >= count ? fallback : index;
}

// Numbers below 0 or above kMaxComPort become 0, the off setting.
int32_t PortOrOff(int32_t port) { return port < 0 || port > kMaxComPort ? 0 : port; }

template <class Record>
LoadResult LoadOver(TSaver& saver, const char* folder, const char* file, Record& r,
                    const Record& defaults) {
  // The saver writes into a copy that starts from the defaults, and r takes that copy whatever the
  // result.
  Record loaded = defaults;
  const LoadResult result = saver.Load(folder, file, loaded);
  r = loaded;
  return result;
}

}  // namespace

TPortSettings DefaultPortSettings() { return {3, 0, 3, 0, 0, 4}; }

TSerialOutCfg DefaultSerialOutCfg() {
  TSerialOutCfg r{};
  TSelection none;
  // Every slot holds the end marker, so the default selection has length 0 and no line is sent.
  none.fill(kSelectionEnd);
  SetSelection(r, none);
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
  r.DaqPort = PortOrOff(r.DaqPort);
  r.OutPort = PortOrOff(r.OutPort);
  r.DataBitsIndex = InRange(r.DataBitsIndex, 4, d.DataBitsIndex);
  r.StopBitsIndex = InRange(r.StopBitsIndex, 2, d.StopBitsIndex);
  r.ParityIndex = InTable(r.ParityIndex, kParityNames, d.ParityIndex);
  r.BaudIndex = InTable(r.BaudIndex, kBaudRates, d.BaudIndex);
}

void Sanitize(TSerialOutCfg& r) {
  const TSerialOutCfg d = DefaultSerialOutCfg();
  TSelection items = SelectionOf(r);
  bool ended = false;
  for (int32_t& item : items) {
    // The first item outside kTimeItem..kChannelCount ends the selection: it and every later slot
    // become the end marker, so a selection stays a gap-free prefix.
    if (item < kTimeItem || item > kChannelCount) ended = true;
    if (ended) item = kSelectionEnd;
  }
  SetSelection(r, items);
  r.DelimiterIndex = InTable(r.DelimiterIndex, kDelimiterChars, d.DelimiterIndex);
  r.TerminatorIndex = InTable(r.TerminatorIndex, kTerminators, d.TerminatorIndex);
  r.RateIndex = InTable(r.RateIndex, kOutputRatesMs, d.RateIndex);
}

void Sanitize(TSerialInCfg& r) {
  const TSerialInCfg d = DefaultSerialInCfg();
  r.Port = PortOrOff(r.Port);
  r.BaudIndex = InTable(r.BaudIndex, kBaudRates, d.BaudIndex);
  r.DataBitsIndex = InRange(r.DataBitsIndex, 4, d.DataBitsIndex);
  r.ParityIndex = InTable(r.ParityIndex, kParityNames, d.ParityIndex);
  r.StopBitsIndex = InRange(r.StopBitsIndex, 2, d.StopBitsIndex);
  r.DelimiterIndex = InTable(r.DelimiterIndex, kDelimiterChars, d.DelimiterIndex);
  r.TerminatorIndex = InTable(r.TerminatorIndex, kTerminators, d.TerminatorIndex);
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
  // result.bytes / sizeof(TSerialInCfg) counts whole records read. Example: a file of two and a
  // half records gives 2, so records 2 onwards are reset, the half-read one included.
  for (std::size_t i = result.bytes / sizeof(TSerialInCfg); i < set.size(); ++i) {
    set[i] = defaults[i];
  }
  // Sanitize runs after the reset, so the restored defaults pass the same checks.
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

namespace {
// The output's and the inputs' records name their line settings alike; `s` is a copy, so
// it can be put in range here.
template <class Record>
TLineSettings LineOf(Record s) {
  // The copy is sanitized so each index stays inside its table. The data and stop bit counts are
  // each index plus its base.
  Sanitize(s);
  return {kBaudRates[s.BaudIndex], s.DataBitsIndex + kDataBitsBase,
          s.StopBitsIndex + kStopBitsBase, static_cast<Parity>(s.ParityIndex)};
}
}  // namespace

TLineSettings OutputLine(const TPortSettings& r) { return LineOf(r); }
TLineSettings InputLine(const TSerialInCfg& r) { return LineOf(r); }

bool ApplyLine(SerialPort& port, const TLineSettings& line) {
  return port.SetBaud(line.baud) && port.SetDataBits(line.dataBits) &&
         port.SetStopBits(line.stopBits) && port.SetParity(line.parity);
}

TSelection SelectionOf(const TSerialOutCfg& r) {
  TSelection items;
  // Copies the raw Selection array whole rather than taking references into the record's unaligned
  // fields.
  std::memcpy(items.data(), r.Selection, sizeof r.Selection);
  return items;
}

void SetSelection(TSerialOutCfg& r, const TSelection& items) {
  std::memcpy(r.Selection, items.data(), sizeof r.Selection);
}

int SelectionLength(const TSerialOutCfg& r) {
  int n = 0;
  while (n < kSelectionSize && r.Selection[n] != kSelectionEnd) ++n;
  return n;
}

std::chrono::milliseconds OutputInterval(const TSerialOutCfg& r) {
  TSerialOutCfg s = r;
  // The copy is sanitized so an out-of-range RateIndex yields the default rate rather than a read
  // outside kOutputRatesMs.
  Sanitize(s);
  return std::chrono::milliseconds(kOutputRatesMs[s.RateIndex]);
}

}  // namespace quirlo::acquisition
