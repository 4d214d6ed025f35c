// TDigitalFrame: the panel of 24 readouts, two pages of 12; TDigitalSet: one readout.
//
// The main window shows one panel, locked for its whole life; custom windows place panels
// freely and move or resize them by mouse while unlocked. The formatting, font and layout
// rules are plain functions of readout_rules.h; this file only puts them on widgets.
#pragma once

#include <QFrame>
#include <array>
#include <string>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/platform/ui_service.h"

namespace quirlo::presentation {

class TChannelServices;
class TDigitalSet;

inline constexpr int kDigitalFrameWidth = 192;
inline constexpr int kDigitalFrameHeight = 625;
inline constexpr int kDigitalFrameMinHeight = 522;      // in a custom window
inline constexpr int kMainDigitalFrameMinHeight = 410;  // on the main window

class TDigitalFrame : public QFrame {
  Q_OBJECT
 public:
  TDigitalFrame(TChannelServices& services, UiService& ui, QWidget* parent = nullptr);

  // Formats and shows all 24 values.
  void ShowValues(const acquisition::TChannelValueArray& values);
  void SetChannelName(int index, const std::string& text);
  void SetChannelUnits(int index, const std::string& text);
  // Re-evaluate from the channel table which readouts show "Reset" and "Zero".
  void UpdateResetButtons();
  void UpdateZeroButtons();
  void SetLocked(bool locked);
  bool Locked() const;
  // The changed flag (set by any move or resize), read and cleared by the owner.
  bool TakeChanged();
  TDigitalSet* Readout(int index) const;  // 0..23

 signals:
  // "Delete" from the panel's or a readout's pop-up menu: the owner removes the panel.
  void DeleteRequested();
};

}  // namespace quirlo::presentation
