// TChannelForm: the "Reset Channels" dialog. The rules are TChannelSelectLogic's; this window
// shows its 24 boxes (three columns of eight), the select-all button and "Reset", and passes
// the user's clicks on.
//
// It is shown without blocking and stays open after "Reset": the Reset Value dialog asks it
// (through Logic(), a TResetChannelsView) which boxes are ticked when its own "Reset" is
// pressed. The boxes' captions follow the channel names the display hub broadcasts.
#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "quirlo/presentation/reset_channels.h"

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace quirlo::presentation {

class TChannelForm final : public QDialog {
  Q_OBJECT
 public:
  explicit TChannelForm(TChannelServices& services, QWidget* parent = nullptr);

  // Stores the selection kind and shows the dialog ("Select Totals to Reset" passes 4).
  // Shown already, it only comes to the front, keeping its boxes.
  void ShowChannelsToReset(int kind);
  // The caption of box `index` (0..23).
  void SetChannelName(int index, const std::string& name);

  // The buttons.
  void MakeSelection();
  void SetResetFlags();
  void CloseChanPanel();

  TChannelSelectLogic& Logic() { return logic_; }
  QCheckBox* Box(int index) const;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void ShowLogic();

  TChannelSelectLogic logic_;
  std::array<QCheckBox*, TChannelSelectLogic::kBoxes> boxes_{};
  QSpinBox* type_ = nullptr;
  QPushButton* selectAll_ = nullptr;
};

}  // namespace quirlo::presentation
