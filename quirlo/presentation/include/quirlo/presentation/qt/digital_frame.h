// TDigitalFrame: the panel of 24 readouts, two pages of 12; TDigitalSet (digital_set.h): one
// readout.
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
#include "quirlo/presentation/main_layout.h"
#include "quirlo/presentation/readout_rules.h"

class QMenu;
class QTabWidget;

namespace quirlo::presentation {

class TChannelServices;
class TDigitalSet;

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
  // "Delete" from the panel's or a readout's pop-up menu: the owner removes the panel, with
  // deleteLater, as the signal comes from within the panel's own menu.
  void DeleteRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Places the 12 readouts of each page in a panel panelHeight high.
  void LayoutReadouts(int panelHeight);
  void ShowCursor(TDragCursor cursor);

  TChannelServices& services_;
  QTabWidget* pages_;
  std::array<QFrame*, 2> panels_{};
  std::array<TDigitalSet*, acquisition::kChannelCount> readouts_{};
  QMenu* menu_;
  TPanelDrag drag_;
};

}  // namespace quirlo::presentation
