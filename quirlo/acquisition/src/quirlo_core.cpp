#include "quirlo/acquisition/quirlo_core.h"

#include "quirlo/acquisition/number_text.h"

namespace quirlo::acquisition {

namespace {
constexpr const char* kAppTitle = "QUIRLO";
}

QuirloCore::QuirloCore(Dispatcher& dispatcher, UiService& ui, TCoreOptions options)
    : dispatcher_(dispatcher), ui_(ui), options_(options) {
  mcb_.SetDelimiter(&state_.Delimiter);
  FollowDelimiter(&state_.Delimiter);  // numbers on screen follow the recording's delimiter
  calibration_.SetBoxCommands({[this](uint8_t mask) { mcb_.SendQuadratureMask(mask); },
                               [this](int index) { mcb_.ResetCount(index); }});
  SetComputationHooks({});
}

QuirloCore::~QuirloCore() {
  UnfollowDelimiter(&state_.Delimiter);
  try {
    Shutdown();
  } catch (...) {
    // A destructor reports nothing further: Shutdown's own steps do not throw.
  }
}

void QuirloCore::SetComputationHooks(TComputationHooks hooks) {
  if (!hooks.resetTotal) {
    hooks.resetTotal = [this](int index) { calibration_.ResetTotal(index); };
  }
  if (!hooks.evaluateMath) {
    // Called by the step under the acquisition lock: the time is this step's, the totals
    // are those of the steps before it.
    hooks.evaluateMath = [this](int channel, const TChannelValueArray& working) {
      const TChannelState& st = state_.State;
      return math_.Evaluate(channel, TMathInputs{working, st.ElapsedTime, st.Integral});
    };
  }
  if (!hooks.expressionUsesTimeOrTotal) {
    hooks.expressionUsesTimeOrTotal = [this](int channel) {
      return math_.UsesTimeOrTotal(channel);
    };
  }
  computation_.SetHooks(std::move(hooks));
}

namespace {
bool IsChannel(int i) { return i >= 0 && i < kChannelCount; }
}  // namespace

std::string QuirloCore::ChannelName(int i) {
  if (!IsChannel(i)) return {};
  std::lock_guard lock(state_.AcquisitionLock);
  return FieldText(state_.Table[i].Name);
}

double QuirloCore::ElapsedTimeValue() {
  std::lock_guard lock(state_.AcquisitionLock);
  return state_.State.ElapsedTime;
}

double QuirloCore::IntegralOf(int i) {
  if (!IsChannel(i)) return 0.0;
  std::lock_guard lock(state_.AcquisitionLock);
  return state_.State.Integral[i];
}

bool QuirloCore::IsTotal(int i) {
  if (!IsChannel(i)) return false;
  std::lock_guard lock(state_.AcquisitionLock);
  return state_.Table[i].SourceKind == static_cast<int32_t>(TSourceKind::Total);
}

bool QuirloCore::IsAnalog(int i) {
  if (!IsChannel(i)) return false;
  std::lock_guard lock(state_.AcquisitionLock);
  return state_.Table[i].SourceKind == static_cast<int32_t>(TSourceKind::Analog);
}

bool QuirloCore::UsesTimeOrTotal(int i) const { return math_.UsesTimeOrTotal(i); }

void QuirloCore::ZeroChannel(int i) {
  if (!IsChannel(i)) return;
  // Source and tare under one hold of the lock: a source change cannot slip in between
  // and have another input zeroed.
  std::lock_guard lock(state_.AcquisitionLock);
  const TChannelDef& def = state_.Table[i];
  if (def.SourceKind != static_cast<int32_t>(TSourceKind::Analog)) return;
  calibration_.ZeroAnalogInput(def.SourceIndex);
}

std::filesystem::path QuirloCore::DataFolder() const { return saver_.FolderPath(kDataFolder); }

void QuirloCore::Startup(const SplashFn& splash) {
  if (started_) return;
  auto show = [&](const char* text) {
    if (splash) splash(text);
  };

  // Main window: the delimiter, then the "Data" folder, without which the program does
  // not start (SettingsFolderError carries "Cannot create <path>").
  TiniSettings ini;
  state_.Delimiter.Set(ReadDelimiter(ini));
  delimiterRead_ = true;
  saver_.EnsureFolder(kDataFolder);

  // Data channel assignment: the channel table. A folder that cannot be created is
  // reported and start-up goes on with the defaults, which are then not saved over
  // whatever the user had.
  show("Restoring channel settings...");
  try {
    TChannelTable table = DefaultChannelTable();
    LoadChannelTable(saver_, table);
    {
      std::lock_guard lock(state_.AcquisitionLock);
      state_.Table = table;
    }
    tableLoaded_ = true;
  } catch (const SettingsFolderError& e) {
    ui_.MessageBox(e.what(), kAppTitle, MsgIcon::Error, MsgButtons::Ok);
  }
  show("Backing up channel settings...");
  computation_.ReloadTable();
  StartIdleTimer();

  // Acquisition box link.
  mcb_.OpenPort(options_.daqPort.value_or(kDefaultDaqPort));

  // Math expression editor: the expressions of the math channels. Load reads the file
  // into a table of its own and hands it over in one piece (compiled once), so a failed
  // read leaves the empty table as it is.
  show("Restoring math settings...");
  try {
    math_.Load(saver_);
    mathLoaded_ = true;
  } catch (const SettingsFolderError& e) {
    ui_.MessageBox(e.what(), kAppTitle, MsgIcon::Error, MsgButtons::Ok);
  }
  show("Backing up math settings...");

  // Digital, frequency and analog input setups with their filters. The frequency
  // records' quadrature mask goes to the box just opened.
  for (const std::string& error : calibration_.Load(saver_, splash)) {
    ui_.MessageBox(error, kAppTitle, MsgIcon::Error, MsgButtons::Ok);
  }
  inputsLoaded_ = true;
  try {
    filters_.Load(saver_);
    filtersLoaded_ = true;
  } catch (const SettingsFolderError& e) {
    ui_.MessageBox(e.what(), kAppTitle, MsgIcon::Error, MsgButtons::Ok);
  }
  started_ = true;
}

void QuirloCore::StartIdleTimer() {
  NoMCBTimer_.Start(kIdlePeriod, [this] {
    // The first analog frame ends the idle period for good.
    if (!computation_.IdleTick()) NoMCBTimer_.Stop();
  });
}

void QuirloCore::StartMasterTimer() {
  if (timer_) return;
  TTimerHooks hooks = timerHooks_;
  hooks.pollBox = [this] { mcb_.Poll(); };
  timer_ = std::make_unique<TTimerModule>(dispatcher_, std::move(hooks));
  timer_->Start();
}

void QuirloCore::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (delimiterRead_) {
    TiniSettings ini;
    WriteDelimiter(ini, state_.Delimiter.Get());
  }
  NoMCBTimer_.Stop();
  // The demonstration's names are never saved: the user's own go back first.
  computation_.RestoreDemoNames();
  if (tableLoaded_) {
    TChannelTable table;
    {
      std::lock_guard lock(state_.AcquisitionLock);
      table = state_.Table;
    }
    SaveChannelTable(saver_, table);
  }
  // The math editor goes with its table; math channels read 0 from the next step on.
  if (mathLoaded_) math_.Save(saver_);
  computation_.DetachMath();
  // The input setups and their filters save their records as they go; frames that still
  // arrive are no longer filtered or handed on. Calibration kinds whose folder failed at
  // start-up are not saved over (the stage keeps track).
  filters_.StopFiltering();
  if (inputsLoaded_) calibration_.Save(saver_);
  if (filtersLoaded_) filters_.Save(saver_);
  mcb_.ClosePort();
  if (mcb_.SimulatorOn()) mcb_.StopSimulator();
  if (timer_) timer_->Stop();
}

void QuirloCore::SetSimulator(bool on) {
  if (on) {
    mcb_.StartSimulator();
  } else {
    mcb_.StopSimulator();
  }
}

int QuirloCore::ClockTick(const std::string& clockCaption) {
  const int percent = cpu_.Sample();
  state_.StatusText.Set(TStatusTexts::Cpu, "CPU " + std::to_string(percent) + "%");
  state_.StatusText.Set(TStatusTexts::Clock, clockCaption);
  return percent;
}

void QuirloCore::ResumeAcquisition() {
  state_.RunFlags.ReplayActive.store(false);
  state_.RunFlags.ReplayComplete.store(false);
}

}  // namespace quirlo::acquisition
