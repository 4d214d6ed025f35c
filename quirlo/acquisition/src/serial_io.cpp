/*
 * Drives one serial output port and kSerialInputs serial input ports. A timer calls SendOutputLine
 * at the configured or overridden interval. Each tick formats the selected channel values, and the
 * time if selected, into one line and writes it, finishing a partly written line before any new
 * one. PollSerialInputs drains each open input into its line buffer, parses complete lines and
 * hands the newest values to the channel computation. Settings sit under cfgLock_, the output port
 * under outLock_, the inputs under inLock_ and the timer under timerLock_. Messages are shown only
 * after these locks are released, and a lost port is closed and reported later through the
 * dispatcher.
 */
#include "quirlo/acquisition/serial_io.h"

#include <algorithm>
#include <vector>

#include "quirlo/acquisition/port_open.h"
#include "quirlo/platform/locale_numbers.h"

namespace quirlo::acquisition {

namespace {

constexpr const char* kOutNotFound = "The serial output COM port could not be found.";
constexpr const char* kOutInUse = "The serial output COM port is in use by another application.";
constexpr const char* kInNotFound = "The serial input COM port could not be found.";
constexpr const char* kInInUse = "The serial input COM port is already in use.";

// Valid input indexes run from 0 to kSerialInputs - 1. Every per-input method checks this first
// and returns a neutral result otherwise.
bool IsInput(int i) { return i >= 0 && i < kSerialInputs; }

// Builds the "(COMn, device)" part of a lost-port message from the number the port was opened
// with.
std::string PortName(int com, const SerialPort& port) {
  return "(COM" + std::to_string(com) + ", " + port.DevicePath() + ")";
}

}  // namespace

TSerialIo::TSerialIo(TAcquisitionState& state, TChannelComputation& computation,
                     Dispatcher& dispatcher, UiService& ui)
    : state_(state), computation_(computation), dispatcher_(dispatcher), ui_(ui) {
  // Each input gets its own heap-allocated Input holding port, line buffer, values and counters.
  // Every later access dereferences these pointers, so they must exist before any other method
  // runs.
  for (auto& in : inputs_) in = std::make_unique<Input>();
}

TSerialIo::~TSerialIo() {
  // The timer is stopped before the ports are closed, because its callback captures this and calls
  // SendOutputLine.
  StopOutput();
  CloseAllPorts();
}

TPortSettings TSerialIo::PortSettings() const {
  std::lock_guard lock(cfgLock_);
  // Returns a copy taken under the lock, so a caller never sees a half-written record.
  return portCfg_;
}

void TSerialIo::SetPortSettings(const TPortSettings& r) {
  std::lock_guard lock(cfgLock_);
  portCfg_ = r;
  // Stored values are put in range at once. Out-of-range indexes fall back to the defaults and bad
  // port numbers become 0 (off).
  Sanitize(portCfg_);
}

TSerialOutCfg TSerialIo::OutputCfg() const {
  std::lock_guard lock(cfgLock_);
  return outCfg_;
}

void TSerialIo::SetOutputCfg(const TSerialOutCfg& r) {
  bool rateChanged = false;
  {
    std::lock_guard lock(cfgLock_);
    // Compared against the incoming record before the assignment; only a change of RateIndex
    // touches the timer.
    rateChanged = outCfg_.RateIndex != r.RateIndex;
    outCfg_ = r;
    Sanitize(outCfg_);
  }
  // Called after the lock scope closes, because RestartOutputTimer reads the interval through
  // CurrentOutputInterval, which takes cfgLock_ itself.
  if (rateChanged) RestartOutputTimer();
}

TSerialInCfg TSerialIo::InputCfg(int i) const {
  // An invalid index yields the default record instead of failing.
  if (!IsInput(i)) return DefaultSerialInCfg();
  std::lock_guard lock(cfgLock_);
  return inCfg_[static_cast<std::size_t>(i)];
}

void TSerialIo::SetInputCfg(int i, const TSerialInCfg& r) {
  if (!IsInput(i)) return;
  std::lock_guard lock(cfgLock_);
  TSerialInCfg& cfg = inCfg_[static_cast<std::size_t>(i)];
  cfg = r;
  Sanitize(cfg);
}

void TSerialIo::Show(const std::string& text, const std::string& caption) {
  ui_.MessageBox(text, caption, MsgIcon::Error, MsgButtons::Ok);
}

void TSerialIo::ReportLater(std::string text, std::string caption) {
  // The message may run after this object is gone (a window program's event loop); it
  // needs only the user-interface service, which outlives the dispatcher's work.
  dispatcher_.Post([ui = &ui_, text = std::move(text), caption = std::move(caption)] {
    ui->MessageBox(text, caption, MsgIcon::Error, MsgButtons::Ok);
  });
}

// ---- output ----

bool TSerialIo::OpenOutputPort() {
  // Settings are copied before outLock_ is taken, so cfgLock_ and outLock_ are never held together
  // here.
  const TPortSettings cfg = PortSettings();
  std::optional<TPortOpenMessage> message;
  {
    std::lock_guard lock(outLock_);
    // Any previous port is closed and its unsent tail dropped, even when the new setting is off.
    outPort_.Close();
    outNumber_ = 0;
    pendingTail_.clear();
    // A port number below 1 means off; that counts as success with nothing open.
    if (cfg.OutPort < 1) return true;
    outPort_.SetComNumber(cfg.OutPort);
    ApplyLine(outPort_, OutputLine(cfg));
    // OpenOrMessage gives no message when the port opened; otherwise it gives the text and caption
    // to show.
    message = OpenOrMessage(outPort_, "serial output", cfg.OutPort, kOutNotFound, kOutInUse);
    if (!message) {
      outNumber_ = cfg.OutPort;
      return true;
    }
  }
  // Shown after outLock_ is released, so the lock is not held while the message is up.
  Show(message->text, message->caption);
  return false;
}

void TSerialIo::CloseOutputPort() {
  std::lock_guard lock(outLock_);
  outPort_.Close();
  outNumber_ = 0;
  pendingTail_.clear();
}

bool TSerialIo::OutputPortOpen() const {
  std::lock_guard lock(outLock_);
  return outPort_.IsOpen();
}

void TSerialIo::SendOutputLine() {
  const TRunFlags& flags = state_.RunFlags;
  const bool replay = flags.ReplayActive.load();
  if (replay && flags.ReplayComplete.load()) return;  // a replay has ended: silence
  // The timer runs whether or not a port is set ("Off" by default): without one, the tick
  // builds no line (no snapshot, no clock, no formatting).
  if (!OutputPortOpen()) return;
  const TSerialOutCfg cfg = OutputCfg();
  // n counts selection items up to the first end marker; 0 means nothing is selected and the tick
  // ends.
  const int n = SelectionLength(cfg);
  if (n == 0) return;
  const TSelection items = SelectionOf(cfg);
  // The time is formatted only if one of the first n items asks for it.
  const bool hasTime = std::find(items.begin(), items.begin() + n, kTimeItem) != items.begin() + n;
  const std::string timeText =
      !hasTime ? std::string() : replay ? TimeOfDayText(state_.ReplayTime.load()) : CurrentTimeText();
  const std::string line = BuildOutputLine(cfg, state_.ChannelValue.Snapshot(), timeText,
                                           LocaleDecimalSeparator());

  std::string lost;
  {
    std::lock_guard lock(outLock_);
    // Checked again under the lock, since the port can close between OutputPortOpen and here.
    if (!outPort_.IsOpen()) return;
    bool sent = false;
    // A line the port took only in part is finished first; until then new lines are
    // dropped whole.
    if (!pendingTail_.empty()) {
      // PutBlock returns how many bytes the port took, and only those are removed from the tail.
      pendingTail_.erase(0, outPort_.PutBlock(pendingTail_.data(), pendingTail_.size()));
    }
    // A new line goes out only whole: no tail may remain and at least line.size() bytes must be
    // free. Example: 10 bytes free and a 14-byte line mean the line is dropped.
    if (pendingTail_.empty() && outPort_.OutBuffFree() >= line.size()) {
      const std::size_t put = outPort_.PutBlock(line.data(), line.size());
      if (put > 0) {
        sent = true;
        // If the port took fewer bytes than the line holds, the rest becomes the tail for the next
        // tick; a full write leaves it empty.
        pendingTail_ = line.substr(put);
      }
    }
    // Every tick that gets this far counts exactly one line, as sent or as dropped. A write that
    // took 0 bytes counts as dropped.
    ++(sent ? outCounters_.linesSent : outCounters_.linesDropped);
    // A lost line closes the port and clears its number and tail, leaving the same state as
    // CloseOutputPort.
    if (outPort_.LineLost()) {
      lost = "The serial output lost its port " + PortName(outNumber_, outPort_) + ": " +
             outPort_.LastError() + ". The port has been closed.";
      outPort_.Close();
      outNumber_ = 0;
      pendingTail_.clear();
    }
  }
  // Posted through the dispatcher after outLock_ is released.
  if (!lost.empty()) ReportLater(std::move(lost), kPortLostCaption);
}

std::chrono::milliseconds TSerialIo::CurrentOutputInterval() const {
  std::lock_guard lock(cfgLock_);
  // An override from SetOutputInterval wins over the configured rate until RestoreOutputInterval
  // clears it.
  return intervalOverride_ ? *intervalOverride_ : OutputInterval(outCfg_);
}

void TSerialIo::StartOutput() {
  std::lock_guard lock(timerLock_);
  // Starting a running timer does nothing, so repeated calls keep one timer.
  if (outTimer_.IsRunning()) return;
  outTimer_.Start(CurrentOutputInterval(), [this] { SendOutputLine(); });
}

void TSerialIo::StopOutput() {
  std::lock_guard lock(timerLock_);
  outTimer_.Stop();
}

void TSerialIo::RestartOutputTimer() {
  std::lock_guard lock(timerLock_);
  // Only a running timer is restarted; a settings change never starts output on its own.
  if (!outTimer_.IsRunning()) return;
  outTimer_.Stop();
  outTimer_.Start(CurrentOutputInterval(), [this] { SendOutputLine(); });
}

void TSerialIo::SetOutputInterval(std::chrono::milliseconds interval) {
  // Intervals below 1 ms are ignored and the current interval stays.
  if (interval.count() < 1) return;
  {
    std::lock_guard lock(cfgLock_);
    intervalOverride_ = interval;
  }
  RestartOutputTimer();
}

void TSerialIo::RestoreOutputInterval() {
  {
    std::lock_guard lock(cfgLock_);
    intervalOverride_.reset();
  }
  RestartOutputTimer();
}

TSerialOutCounters TSerialIo::OutputCounters() const {
  std::lock_guard lock(outLock_);
  return outCounters_;
}

// ---- inputs ----

bool TSerialIo::OpenInputPort(int i) {
  if (!IsInput(i)) return false;
  const TSerialInCfg cfg = InputCfg(i);
  // The 1-based number used in messages: index 0 is serial input 1.
  const std::string number = std::to_string(i + 1);
  // The input is closed first, even when its new port is off or clashes.
  CloseInputPort(i);
  if (cfg.Port < 1) return true;
  bool clash = false;
  {
    std::lock_guard lock(cfgLock_);
    // Only lower-numbered inputs are checked, against their configured ports, whether opened or
    // not. Example: inputs 1 and 3 both set to COM4; opening input 3 finds input 1, so input 3's
    // port is set to 0.
    clash = std::any_of(inCfg_.begin(), inCfg_.begin() + i,
                        [&](const TSerialInCfg& lower) { return lower.Port == cfg.Port; });
    if (clash) inCfg_[static_cast<std::size_t>(i)].Port = 0;  // the higher input gives way
  }
  if (clash) {
    Show("The port you have chosen for serial input " + number + ", COM port " +
             std::to_string(cfg.Port) + ", is already in use. Serial input " + number +
             " will be disabled.",
         kPortInUseCaption);
    return false;
  }
  std::optional<TPortOpenMessage> message;
  {
    std::lock_guard lock(inLock_);
    Input& in = *inputs_[static_cast<std::size_t>(i)];
    in.port.SetComNumber(cfg.Port);
    ApplyLine(in.port, InputLine(cfg));
    message = OpenOrMessage(in.port, "serial input " + number, cfg.Port, kInNotFound, kInInUse);
    if (!message) {
      in.openNumber = cfg.Port;
      // Line end and delimiter are cached in the Input, so PollInput need not read the config.
      in.lineEnd = LineEndFor(cfg.TerminatorIndex);
      in.delimiter = kDelimiterChars[cfg.DelimiterIndex];
      // Empties the buffer and sets its resync flag, so nothing buffered before this opening is
      // parsed.
      in.buffer.Restart();
      return true;
    }
  }
  Show(message->text, message->caption);
  return false;
}

void TSerialIo::CloseInputPort(int i) {
  if (!IsInput(i)) return;
  std::lock_guard lock(inLock_);
  Input& in = *inputs_[static_cast<std::size_t>(i)];
  in.port.Close();
  in.openNumber = 0;
}

bool TSerialIo::InputPortOpen(int i) const {
  if (!IsInput(i)) return false;
  std::lock_guard lock(inLock_);
  return inputs_[static_cast<std::size_t>(i)]->port.IsOpen();
}

void TSerialIo::CloseAllPorts() {
  CloseOutputPort();
  for (int i = 0; i < kSerialInputs; ++i) CloseInputPort(i);
}

TSerialInCounters TSerialIo::InputCounters(int i) const {
  if (!IsInput(i)) return {};
  std::lock_guard lock(inLock_);
  const Input& in = *inputs_[static_cast<std::size_t>(i)];
  TSerialInCounters c = in.counters;
  // Discarded bytes are counted by the line buffer itself and merged into the returned copy here.
  c.bytesDiscarded = in.buffer.BytesDiscarded();
  return c;
}

bool TSerialIo::PollInput(Input& in, std::array<double, kSerialPositions>& scratch) {
  bool took = false;
  // Only what was waiting when the poll began: a flooding instrument cannot hold the tick.
  std::size_t budget = in.port.InBuffUsed();
  while (budget > 0) {
    if (in.buffer.Room() == 0) in.buffer.Overflow();  // a "line" longer than the buffer
    // Reads at most the smaller of the free room and the remaining budget, straight into the
    // buffer's end.
    const std::size_t n = in.port.GetBlock(in.buffer.End(), std::min(in.buffer.Room(), budget));
    // A read of 0 bytes ends the poll, so a port that reports data it does not deliver cannot keep
    // the loop running.
    if (n == 0) break;
    budget -= n;
    in.buffer.Added(n);
    in.buffer.TakeLines(in.lineEnd, [&](std::string_view line) {
      const TParsedLine parsed = ParseSerialLine(line, in.delimiter, scratch);
      // A line with no number at all is counted as bad and leaves the stored values as they were.
      if (!parsed.anyNumber) {
        ++in.counters.badLines;
        return;
      }
      // Only the positions the line holds are replaced; later ones keep older values. Example:
      // stored 1, 2, 3 and the line "7,8" give 7, 8, 3.
      std::copy_n(scratch.begin(), parsed.count, in.values.begin());
      ++in.counters.linesTaken;
      // took becomes true once any good line arrived in this poll.
      took = true;
    });
  }
  return took;
}

void TSerialIo::PollSerialInputs() {
  std::vector<std::string> lost;
  // One scratch array serves every input, since each parse writes the positions that are then
  // copied.
  std::array<double, kSerialPositions> scratch{};
  {
    std::lock_guard lock(inLock_);
    for (int i = 0; i < kSerialInputs; ++i) {
      Input& in = *inputs_[static_cast<std::size_t>(i)];
      if (!in.port.IsOpen()) continue;
      if (PollInput(in, scratch)) {
        // Values go to the computation once per input per poll, after all its lines, so only the
        // newest value of each position counts.
        computation_.SetSerialValues(i, in.values.data(), kSerialPositions);
      }
      // Checked after reading, so data already buffered is still used before the port closes.
      if (in.port.LineLost()) {
        lost.push_back("Serial input " + std::to_string(i + 1) + " lost its port " +
                       PortName(in.openNumber, in.port) + ": " + in.port.LastError() +
                       ". The port has been closed.");
        in.port.Close();
        in.openNumber = 0;
      }
    }
  }
  // Reports are posted after inLock_ is released, one per lost input.
  for (std::string& text : lost) ReportLater(std::move(text), kPortLostCaption);
}

}  // namespace quirlo::acquisition
