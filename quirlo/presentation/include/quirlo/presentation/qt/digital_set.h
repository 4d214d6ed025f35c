// TDigitalSet: one readout of a readout panel, showing one data channel.
//
// The channel's name and units, its value in large type and, for channels that have one,
// a "Reset" button (totals and time- or total-based math channels) or a "Zero" button
// (analog channels) at the top right, with a light row of dashes leading to it. Clicking
// the name or the value opens the channel set-up for this channel. The fonts follow the
// readout's height, which the panel sets from its own height.
//
// Threads: the Qt thread only.
#pragma once

#include <QFrame>
#include <QPoint>
#include <string>

#include "quirlo/platform/ui_service.h"

class QLabel;
class QMenu;
class QPushButton;

namespace quirlo::presentation {

class TChannelServices;

inline constexpr int kDigitalSetWidth = 180;
inline constexpr int kDigitalSetHeight = 47;
inline constexpr int kReadoutButtonWidth = 40;
inline constexpr int kReadoutButtonHeight = 17;

class TDigitalSet final : public QFrame {
  Q_OBJECT
 public:
  // Readout of channel `index` (0..23).
  TDigitalSet(int index, TChannelServices& services, UiService& ui, QWidget* parent = nullptr);

  void SetChannelName(const std::string& text);
  void SetChannelUnits(const std::string& text);
  // Formats v for the value label; the label is only touched when the text changes.
  void ShowValue(double v);
  // Re-evaluate one button from the channel table, then the dash line.
  void UpdateResetButton();
  void UpdateZeroButton();
  // Follows the panel: while locked the pop-up menu is suppressed.
  void SetLocked(bool locked) { locked_ = locked; }

  void ResetBtnClick();
  void ZeroBtnClick();
  void NameClick();
  void ValClick();

 signals:
  // "Delete" from this readout's pop-up menu: the panel is to be removed.
  void DeleteRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Places the labels by their texts and fonts, then the dash line.
  void Relayout();
  void ApplyFonts(int height);

  int index_;
  TChannelServices& services_;
  UiService& ui_;
  bool locked_ = true;
  std::string valText_;  // what Val shows, to skip unchanged values cheaply
  QLabel* name_;
  QLabel* units_;
  QLabel* val_;
  QLabel* line_;
  QPushButton* resetBtn_;
  QPushButton* zeroBtn_;
  QMenu* menu_;
  QLabel* pressedLabel_ = nullptr;  // name or value under a left press, until its release
  QPoint pressedAt_;                // where that label was on screen at the press
};

}  // namespace quirlo::presentation
