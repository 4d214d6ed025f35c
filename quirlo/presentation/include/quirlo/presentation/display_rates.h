// The display refresh rates: their stored record and the timers dialog without widgets.
//
// The user picks the graph and the digital refresh interval from two fixed lists. The
// choice is kept in an 8-byte record ("dbuffer/display_buffer.txt"), restored when the
// dialog is created and saved when it goes. A stored interval that is on neither list (a
// replay's fast-forward rate, a hand-edited file) selects no item but is still applied, so
// 75 ms runs the graph timer at 75 ms.
//
// An interval below 1 ms would make a timer fire on every pass of the event loop and spin
// the user-interface thread; one above an hour freezes the displays for good. Such stored
// values are taken for damage and replaced by the default of their field.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "quirlo/platform/ui_service.h"

namespace quirlo {
class TSaver;
}

namespace quirlo::presentation {

class TDisplayBufferLogic;

// The record's memory image is the file: little-endian, no padding, no version.
static_assert(std::endian::native == std::endian::little,
              "the display rates are stored as their little-endian memory image");
#pragma pack(push, 1)
struct TDisplayRates {
  int32_t GraphInterval;    // ms
  int32_t DigitalInterval;  // ms
};
#pragma pack(pop)

static_assert(sizeof(TDisplayRates) == 8);
static_assert(offsetof(TDisplayRates, GraphInterval) == 0);
static_assert(offsetof(TDisplayRates, DigitalInterval) == 4);

inline constexpr const char* kDisplayRatesFolder = "dbuffer";
inline constexpr const char* kDisplayRatesFile = "display_buffer.txt";
inline constexpr const char* kDisplayTimersCaption = "QUIRLO - Display Timers";
inline constexpr const char* kDisplayTimersHeader = "Change The Display Refresh Rates";
inline constexpr const char* kDisplayTimersLine =
    "These settings determine how quickly the display is refreshed.  Choose slower refresh "
    "rates to conserve CPU usage.";
inline constexpr const char* kGraphRateCaption = "Graph Refresh Rate";
inline constexpr const char* kDigitalRateCaption = "Digital Display Refresh Rate";
inline constexpr const char* kRestoringDisplayText = "Restoring display settings...";
inline constexpr const char* kBackingUpDisplayText = "Backing up display settings...";

// Stored intervals outside this range fall back to the default of their field.
inline constexpr int32_t kMinRefreshInterval = 1;          // ms
inline constexpr int32_t kMaxRefreshInterval = 3'600'000;  // ms, one hour

struct TRateItem {
  int32_t ms;
  const char* text;
};

// The graph offers 50 ms on top of the digital display's intervals.
inline constexpr std::array<TRateItem, 10> kGraphRateItems{{
    {50, "50 ms"},
    {100, "100 ms"},
    {200, "200 ms"},
    {250, "250 ms"},
    {500, "500 ms"},
    {1000, "1 second"},
    {2000, "2 second"},
    {3000, "3 second"},
    {4000, "4 second"},
    {5000, "5 second"},
}};
inline constexpr std::span<const TRateItem, 9> kDigitalRateItems =
    std::span(kGraphRateItems).subspan<1>();

// The item whose interval is `ms`, or -1.
int RateItemIndex(std::span<const TRateItem> items, int32_t ms);

// The record as it is used: fields outside the sane range replaced by their defaults.
TDisplayRates SaneRates(TDisplayRates rates);

// The timers dialog ("QUIRLO - Display Timers") without its widgets. The selections are
// item indices of the two lists, -1 for none.
class TDisplayRatesLogic {
 public:
  using StatusFn = std::function<void(const std::string& text)>;

  TDisplayRatesLogic(TDisplayBufferLogic& hub, TSaver& saver, UiService& ui);

  // Restores the record (defaults 100 and 1000 ms when there is no file; a short file keeps
  // the defaults of what it lacks), reporting on `status`, then runs ApplyRates. A settings
  // folder that cannot be created is reported to the user; the defaults apply.
  void Load(const StatusFn& status);
  // Writes the record; false when it could not be written.
  bool Save();

  // Selects the items that match the record (an unmatched value leaves its group as it
  // was) and sets both rates on the hub.
  void ApplyRates();
  // Stores the selected intervals and sets them on the hub. A group without a selection
  // keeps the record's interval.
  void OKClick();

  int GraphSelection() const { return graphItem_; }
  int DigitalSelection() const { return digitalItem_; }
  // A click on an item (indices beyond the list are ignored).
  void SelectGraph(int item);
  void SelectDigital(int item);

  // The settings manager writes complete settings files' intervals here, then calls the
  // hub's RestoreRates, so the dialog's radio groups follow as well.
  TDisplayRates& Record() { return record_; }

 private:
  TDisplayBufferLogic& hub_;
  TSaver& saver_;
  UiService& ui_;
  TDisplayRates record_;
  int graphItem_ = -1;
  int digitalItem_ = -1;
};

}  // namespace quirlo::presentation
