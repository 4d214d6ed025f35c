// TChannelSetupForm: the data-channel assignment dialog ("QUIRLO - Assign Data Channels").
//
// A list of the 24 channels, the selected channel's "Name" and "Units", the source tree
// (1065 nodes: 13 groups with their inputs, serial positions included), the channel's
// current value and the buttons "Math Setup", "Calibrate Selected Channel", "Filter
// Selected Channel" and "Done". Every rule lives in TChannelSetupLogic; this class shows
// it and keeps the tree's items by their absolute node index.
//
// Navigation: ShowChannelSetup(caller) remembers `caller`, which is shown again when the
// dialog closes. "Calibrate/Filter Selected Channel" hand over to the input dialog, which
// returns here when it closes.
//
// Threads: the Qt thread only. The master timer's once-a-second refresh reaches it through
// the dispatcher (AttachTimer).
#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "quirlo/acquisition/timer_module.h"
#include "quirlo/platform/dispatcher.h"
#include "quirlo/presentation/channel_setup.h"
#include "quirlo/presentation/qt/input_dialogs.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace quirlo::presentation {

class TChannelSetupForm final : public QDialog {
  Q_OBJECT
 public:
  TChannelSetupForm(TChannelSetupLogic& logic, TInputDialogs& dialogs, QWidget* parent = nullptr);
  ~TChannelSetupForm() override;

  // Shows the dialog for the selected channel; `caller` is shown again when it closes.
  void ShowChannelSetup(QWidget* caller);
  // Selects channel i first (a readout's way in).
  void ShowChannel(int channel, QWidget* caller);
  // Once a second: the selected channel's value, while the dialog is visible.
  void RefreshCurrentValue();
  // Points the timer's channel-dialog job at RefreshCurrentValue, posted to `dispatcher`.
  void AttachTimer(acquisition::TTimerHooks& hooks, Dispatcher& dispatcher);

  // The list of channels, from the logic's names (the logic calls this after a broadcast).
  void RefillChannelList();
  // A click on node `node` of the source tree.
  void ChooseNode(int node);
  // The tree's item of absolute node `node` (nullptr beyond the tree).
  QTreeWidgetItem* NodeItem(int node) const;
  int SelectedNode() const;
  bool MathHintVisible() const;

  // The buttons.
  void MathSetupClick();
  void CalibrateClick();
  void FilterClick();
  void DoneClick();

 protected:
  void done(int result) override;

 private:
  void BuildTree();
  void ShowSelected();
  void SelectChannel(int channel);
  // Hides and saves as "Done" does; the caller is shown again unless an input dialog takes
  // over (it returns here when it closes).
  void CloseAsDone(bool showCaller);

  TChannelSetupLogic& logic_;
  TInputDialogs& dialogs_;
  QPointer<QWidget> caller_;
  bool showCallerOnClose_ = true;
  QListWidget* list_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* units_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QLabel* value_ = nullptr;
  QPushButton* mathSetup_ = nullptr;
  QLabel* hint_ = nullptr;
  QTimer* hintTimer_ = nullptr;
  std::vector<QTreeWidgetItem*> nodes_;
};

}  // namespace quirlo::presentation
