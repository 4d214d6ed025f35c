// TSerialIo: the serial output and the eight serial inputs.
//
// The output sends the chosen items as one delimited line to its port on a timer of its
// own (a platform PeriodicTimer), so it runs without windows and a slow port never holds
// the user-interface thread. Writes never block: a line the port has no room for is
// dropped whole, and a line the port took only in part has its tail finished before any
// new line goes out (new lines are dropped whole meanwhile), so the far end never sees a
// torn line.
//
// The inputs are polled on the master timer thread every 100 ms (PollSerialInputs). Each
// poll reads at most what was waiting when it began, so a flooding instrument cannot hold
// the tick, and takes every whole line waiting, in order, so a fast instrument builds no
// backlog. A line's numbers go to the input's serial positions; positions beyond the
// line's fields keep their values. A line without any number changes nothing and counts
// as bad. Text before the first line end after an open or an overflow is dropped and
// counted.
//
// A port lost while open (unplugged, the far side of a pseudo-terminal closed) is closed
// and reported once. Messages never come from a timer thread: they are posted to the
// dispatcher's thread. Opening and closing come from the user interface and report on the
// calling thread, after the port locks are released.
//
// Locks: cfgLock_ guards the records; outLock_ the output port and its pending tail;
// inLock_ the input ports, buffers and counters. None is held while another is taken,
// except inLock_ around handing values to the computation (which takes the acquisition
// lock); nothing takes inLock_ under the acquisition lock.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/acquisition/computation.h"
#include "quirlo/acquisition/serial_records.h"
#include "quirlo/acquisition/serial_text.h"
#include "quirlo/platform/dispatcher.h"
#include "quirlo/platform/periodic_timer.h"
#include "quirlo/platform/serial_port.h"
#include "quirlo/platform/ui_service.h"

namespace quirlo::acquisition {

struct TSerialInCounters {
  uint64_t linesTaken = 0;
  uint64_t badLines = 0;
  uint64_t bytesDiscarded = 0;
};

struct TSerialOutCounters {
  uint64_t linesSent = 0;
  uint64_t linesDropped = 0;
};

class TSerialIo {
 public:
  TSerialIo(TAcquisitionState& state, TChannelComputation& computation,
            Dispatcher& dispatcher, UiService& ui);
  ~TSerialIo();  // stops the output timer, closes every port
  TSerialIo(const TSerialIo&) = delete;
  TSerialIo& operator=(const TSerialIo&) = delete;

  // Records.
  TPortSettings PortSettings() const;
  void SetPortSettings(const TPortSettings& r);  // takes effect at the next open
  TSerialOutCfg OutputCfg() const;
  // Applies at once: a new rate restarts a running output timer (unless an interval is
  // set by SetOutputInterval).
  void SetOutputCfg(const TSerialOutCfg& r);
  TSerialInCfg InputCfg(int i) const;  // i = 0..7
  void SetInputCfg(int i, const TSerialInCfg& r);

  // Output port: closes it, then opens OutPort with the record's line settings. "Off" is
  // success. Failures are shown (see the texts in serial_io.cpp) and answer false.
  bool OpenOutputPort();
  void CloseOutputPort();
  bool OutputPortOpen() const;

  // Input i's port from its record; an open port of input i is closed first. Port 0 closes
  // it and is success. A lower input on the same port disables input i (Port = 0).
  bool OpenInputPort(int i);
  void CloseInputPort(int i);
  bool InputPortOpen(int i) const;
  void CloseAllPorts();

  // One line to the output port now (the output timer calls it).
  void SendOutputLine();
  // The output timer: runs at the record's rate until StopOutput.
  void StartOutput();
  void StopOutput();
  void SetOutputInterval(std::chrono::milliseconds interval);  // fast replays
  void RestoreOutputInterval();                                 // back to the rate
  std::chrono::milliseconds CurrentOutputInterval() const;

  // All open inputs, on the master timer thread.
  void PollSerialInputs();

  TSerialInCounters InputCounters(int i) const;
  TSerialOutCounters OutputCounters() const;

 private:
  struct Input {
    SerialPort port;
    int openNumber = 0;
    char lineEnd = '\n';
    char delimiter = ',';
    TLineBuffer buffer;
    std::array<double, kSerialPositions> values{};
    TSerialInCounters counters;
  };

  void RestartOutputTimer();
  void ReportLater(std::string text, std::string caption);
  void Show(const std::string& text, const std::string& caption);
  bool PollInput(Input& in, std::array<double, kSerialPositions>& scratch);

  TAcquisitionState& state_;
  TChannelComputation& computation_;
  Dispatcher& dispatcher_;
  UiService& ui_;

  mutable std::mutex cfgLock_;
  TPortSettings portCfg_ = DefaultPortSettings();
  TSerialOutCfg outCfg_ = DefaultSerialOutCfg();
  TSerialInSet inCfg_ = DefaultSerialInSet();
  std::optional<std::chrono::milliseconds> intervalOverride_;

  mutable std::mutex outLock_;
  SerialPort outPort_;
  int outNumber_ = 0;
  std::string pendingTail_;
  TSerialOutCounters outCounters_;

  mutable std::mutex inLock_;
  std::array<std::unique_ptr<Input>, kSerialInputs> inputs_;

  std::mutex timerLock_;  // Start/Stop of outTimer_ from the user interface
  PeriodicTimer outTimer_;
};

}  // namespace quirlo::acquisition
