/*
 * Registers one owner per settings part with the manager. Each owner pairs a function that copies
 * live state into a TSettingsFile with one that applies a file's records back and returns a
 * string. Some owners also carry a refresh callback. The closures refer to core's calibration,
 * filters, acquisition state, computation, math and serial objects and to the recorder, so all of
 * these must outlive the manager's use of the owners. TStoredRecordOwner keeps a fixed-size byte
 * block that TSaver loads and saves. Its Owner copies that block to and from a byte offset inside
 * TSettingsFile, and an apply marks the block changed so that Save writes it.
 */
#include "quirlo/recording/settings_owners.h"

#include <cstring>

#include "quirlo/recording/interval_record.h"

namespace quirlo::recording {

using namespace quirlo::acquisition;

namespace {

// Runs an optional callback. An empty std::function is skipped, so a refresh member left unset
// costs nothing instead of throwing bad_function_call.
void Call(const std::function<void()>& fn) {
  if (fn) fn();
}

}  // namespace

void WireCoreSettingsOwners(TSettingsManager& manager, QuirloCore& core,
                            TRecordBufferForm& recorder, TCoreSettingsRefresh refresh) {
  // The lambdas below use the objects these references name, not copies.
  TInputCalibration& cal = core.Calibration();
  TInputFilters& filters = core.Filters();
  TAcquisitionState& state = core.State();
  // a-c: each input kind with its filters. The filter objects are rebuilt from the
  // records; the other kinds' filters are handed back as they are.
  manager.SetOwner(TSettingsPart::Analog, {[&](TSettingsFile& f) {
                                             f.AnalogCal = cal.AnalogRecords();
                                             f.AnalogFilters = filters.AnalogRecords();
                                           },
                                           [&](const TSettingsFile& f) {
                                             cal.SetAnalogRecords(f.AnalogCal);
                                             // SetRecords always takes all three filter sets
                                             // together, so changing one kind still rebuilds every
                                             // filter object.
                                             filters.SetRecords(f.AnalogFilters,
                                                                filters.RateRecords(),
                                                                filters.DigitalRecords());
                                             // Every apply in this file returns an empty string;
                                             // none of them reports a message.
                                             return std::string();
                                           },
                                           refresh.analogDialog});
  // Same shape as the analog owner: calibration first, then the filters rebuilt with only the rate
  // set taken from the file.
  manager.SetOwner(TSettingsPart::Rate,
                   {[&](TSettingsFile& f) {
                      f.RateCal = cal.RateRecords();
                      f.RateFilters = filters.RateRecords();
                    },
                    [&](const TSettingsFile& f) {
                      cal.SetRateRecords(f.RateCal);  // sends the quadrature mask
                      filters.SetRecords(filters.AnalogRecords(), f.RateFilters,
                                         filters.DigitalRecords());
                      return std::string();
                    },
                    refresh.rateDialog});
  // Same shape again, with only the digital calibration and filters taken from the file.
  manager.SetOwner(TSettingsPart::Digital, {[&](TSettingsFile& f) {
                                              f.DigitalCal = cal.DigitalRecords();
                                              f.DigitalFilters = filters.DigitalRecords();
                                            },
                                            [&](const TSettingsFile& f) {
                                              cal.SetDigitalRecords(f.DigitalCal);
                                              filters.SetRecords(filters.AnalogRecords(),
                                                                 filters.RateRecords(),
                                                                 f.DigitalFilters);
                                              return std::string();
                                            },
                                            refresh.digitalDialog});
  // d: the table and a fresh channel state in the same hold; names and units go out
  // (ReloadTable) once the lock is released.
  manager.SetOwner(TSettingsPart::Channels,
                   {[&](TSettingsFile& f) { f.Channels = core.Computation().TableToSave(); },
                    [&](const TSettingsFile& f) {
                      // The demonstration shows its own names on the first channels and
                      // keeps the user's aside: it takes the new table's instead.
                      TCoiledTubingDemo& demo = core.Computation().Demo();
                      // The flag is read before SwitchOff changes it, so the demonstration is
                      // turned back on only if it was running when the apply began.
                      const bool demoOn = demo.IsOn();
                      if (demoOn) demo.SwitchOff(state.Table);
                      // The whole channel table is replaced; no entries of the old table are
                      // merged in.
                      state.Table = f.Channels;
                      if (demoOn) demo.SwitchOn(state.Table);
                      // Restart runs only after the new table is in place, so the fresh state is
                      // built for the table actually in use.
                      state.State.Restart();
                      return std::string();
                    },
                    [&core, refresh] {
                      // The reload runs before refresh.channels, so that callback sees the new
                      // names and units; Call skips the callback if it was never set.
                      core.Computation().ReloadTable();
                      Call(refresh.channels);
                    }});
  // The math table is swapped whole; its only refresh is refresh.math.
  manager.SetOwner(TSettingsPart::Math, {[&](TSettingsFile& f) { f.Math = core.Math().Table(); },
                                         [&](const TSettingsFile& f) {
                                           core.Math().SetTable(f.Math);
                                           return std::string();
                                         },
                                         refresh.math});
  // h: the record, not the interval in use (a fast replay runs at 10 ms).
  manager.SetOwner(TSettingsPart::RecordInterval,
                   {[&](TSettingsFile& f) {
                      // The record is stored in its 32-bit encoded form. The interval tests show
                      // 1000 ms with the database option encoding to 0x800003E8.
                      f.RecordInterval = EncodeIntervalRecord(recorder.IntervalRecord());
                    },
                    [&](const TSettingsFile& f) {
                      // Decoding maps an out-of-range stored interval to 1000 ms and keeps the
                      // option bit, so a bad file gives the default interval rather than a
                      // failure.
                      recorder.SetIntervalRecord(DecodeIntervalRecord(f.RecordInterval));
                      return std::string();
                    },
                    {}});
  TSerialIo& serial = core.Serial();
  manager.SetOwner(TSettingsPart::SerialOut,
                   {[&](TSettingsFile& f) { f.SerialOut = serial.OutputCfg(); },
                    [&](const TSettingsFile& f) {
                      serial.SetOutputCfg(f.SerialOut);
                      return std::string();
                    },
                    {}});
  manager.SetOwner(TSettingsPart::Ports,
                   {[&](TSettingsFile& f) { f.Ports = serial.PortSettings(); },
                    [&](const TSettingsFile& f) {
                      serial.SetPortSettings(f.Ports);
                      // The output port is opened right after its settings are set, so it opens
                      // with the values just applied.
                      serial.OpenOutputPort();
                      return std::string();
                    },
                    {}});
  manager.SetOwner(TSettingsPart::SerialIn, {[&](TSettingsFile& f) {
                                               // Exactly kSerialInputs slots of f.SerialIn are
                                               // filled, one per input index.
                                               for (int i = 0; i < kSerialInputs; ++i)
                                                 f.SerialIn[i] = serial.InputCfg(i);
                                             },
                                             [&](const TSettingsFile& f) {
                                               // All records first: an input yields to a lower one
                                               // on the same port.
                                               for (int i = 0; i < kSerialInputs; ++i)
                                                 serial.SetInputCfg(i, f.SerialIn[i]);
                                               // The second pass opens ports only after every input
                                               // has its new record, so each open can see the
                                               // configuration of all the lower inputs.
                                               for (int i = 0; i < kSerialInputs; ++i)
                                                 serial.OpenInputPort(i);
                                               return std::string();
                                             },
                                             {}});
}

// The block's size is fixed here; Load, Save and both copies in Owner always move exactly
// bytes_.size() bytes.
TStoredRecordOwner::TStoredRecordOwner(TSaver& saver, std::string folder, std::string file,
                                       std::size_t size)
    : saver_(saver), folder_(std::move(folder)), file_(std::move(file)), bytes_(size) {}

// Fills the block from folder_/file_; this code does not check whether the load succeeded.
void TStoredRecordOwner::Load() { saver_.Load(folder_, file_, bytes_.data(), bytes_.size()); }

bool TStoredRecordOwner::Save() {
  // changed_ is set only by the apply function from Owner. Before any apply, Save reports success
  // without writing anything.
  if (!changed_) return true;
  return saver_.Save(folder_, file_, bytes_.data(), bytes_.size());
}

// offset is the byte position of this record inside TSettingsFile, and offset + bytes_.size() must
// not exceed the struct's size. For example, offset 16 with a 4-byte block copies bytes 16 to 19.
TSettingsOwner TStoredRecordOwner::Owner(std::size_t offset) {
  // Both functions capture this, so the owner object must outlive every use the manager makes of
  // the returned owner.
  return {[this, offset](TSettingsFile& f) {
            std::memcpy(reinterpret_cast<unsigned char*>(&f) + offset, bytes_.data(),
                        bytes_.size());
          },
          [this, offset](const TSettingsFile& f) {
            std::memcpy(bytes_.data(), reinterpret_cast<const unsigned char*>(&f) + offset,
                        bytes_.size());
            // Any apply marks the block dirty, even one that copies identical bytes.
            changed_ = true;
            return std::string();
          },
          {}};
}

}  // namespace quirlo::recording
