/*
 * Keeps the graph and digital refresh intervals, loads them from settings and pushes them into the
 * display hub's timers. Load reads into a record that starts from the defaults, then ApplyRates
 * brings each interval into range, finds its item in the rate lists and sets both hub rates.
 * SelectGraph and SelectDigital only move the picked item; OKClick turns the picked items into
 * milliseconds in the record and applies them. Save writes the record as it stands.
 */
#include "quirlo/presentation/display_rates.h"

#include "quirlo/presentation/display_hub.h"
#include "quirlo/presentation/splash_texts.h"
#include "quirlo/store/saver.h"

namespace quirlo::presentation {

namespace {

// An interval outside the range is replaced whole by the fallback, not moved to the nearer bound.
int32_t SaneInterval(int32_t ms, int32_t fallback) {
  return ms >= kMinRefreshInterval && ms <= kMaxRefreshInterval ? ms : fallback;
}

bool InList(std::span<const TRateItem> items, int item) {
  return item >= 0 && static_cast<std::size_t>(item) < items.size();
}

}  // namespace

// Only an exact millisecond match counts, and the first match wins; -1 means the interval is not
// offered in the list.
int RateItemIndex(std::span<const TRateItem> items, int32_t ms) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].ms == ms) return static_cast<int>(i);
  return -1;
}

TDisplayRates SaneRates(TDisplayRates rates) {
  return {SaneInterval(rates.GraphInterval, kDefaultGraphRate),
          SaneInterval(rates.DigitalInterval, kDefaultDigitalRate)};
}

TDisplayRatesLogic::TDisplayRatesLogic(TDisplayBufferLogic& hub, TSaver& saver, UiService& ui)
    : hub_(hub), saver_(saver), ui_(ui), record_{kDefaultGraphRate, kDefaultDigitalRate} {}

void TDisplayRatesLogic::Load(const StatusFn& status) {
  if (status) status(kRestoringDisplayText);
  // Read into a copy with the defaults in place: a missing file leaves it untouched, a
  // short one fills only what it holds.
  TDisplayRates loaded{kDefaultGraphRate, kDefaultDigitalRate};
  try {
    saver_.Load(kDisplayRatesFolder, kDisplayRatesFile, loaded);
  } catch (const SettingsFolderError& e) {
    ui_.MessageBox(e.what(), std::string(kApplicationTitle), MsgIcon::Error, MsgButtons::Ok);
  }
  // Even after a folder error the record takes the defaults-based copy, so ApplyRates still works
  // on a usable value.
  record_ = loaded;
  ApplyRates();
  if (status) status(kBackingUpDisplayText);
}

bool TDisplayRatesLogic::Save() {
  return saver_.Save(kDisplayRatesFolder, kDisplayRatesFile, record_);
}

void TDisplayRatesLogic::ApplyRates() {
  // Sanitizing first means an out-of-range value from the file never reaches the hub.
  record_ = SaneRates(record_);
  // An interval that is in range but not in the list leaves graphItem_ at its previous index,
  // while the hub still gets the exact interval.
  if (int item = RateItemIndex(kGraphRateItems, record_.GraphInterval); item >= 0)
    graphItem_ = item;
  if (int item = RateItemIndex(kDigitalRateItems, record_.DigitalInterval); item >= 0)
    digitalItem_ = item;
  hub_.SetGraphRate(record_.GraphInterval);
  hub_.SetDigitalRate(record_.DigitalInterval);
}

void TDisplayRatesLogic::OKClick() {
  // An index outside the list keeps the record's interval; the hub is set either way.
  if (InList(kGraphRateItems, graphItem_)) record_.GraphInterval = kGraphRateItems[graphItem_].ms;
  hub_.SetGraphRate(record_.GraphInterval);
  if (InList(kDigitalRateItems, digitalItem_))
    record_.DigitalInterval = kDigitalRateItems[digitalItem_].ms;
  hub_.SetDigitalRate(record_.DigitalInterval);
}

void TDisplayRatesLogic::SelectGraph(int item) {
  if (InList(kGraphRateItems, item)) graphItem_ = item;
}

void TDisplayRatesLogic::SelectDigital(int item) {
  if (InList(kDigitalRateItems, item)) digitalItem_ = item;
}

}  // namespace quirlo::presentation
