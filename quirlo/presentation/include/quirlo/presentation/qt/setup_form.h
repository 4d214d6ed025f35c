// TSetupForm: the setup diagram ("QUIRLO - Setup"), a top-level window with its own
// task-bar entry. A picture of the data flow (sensors, calibration, filters, channel
// assignment, then display, recorder and serial output, with the serial inputs feeding the
// assignment) whose shapes open their settings dialogs, and a task list of links that do
// the same. The pointer is a hand over the shapes; a double-click on "Sensors" shows or
// hides the bad-packet count with its caption "Diag:".
//
// Opening a dialog hides the diagram; the dialog shows it again when it closes (openers
// are given the diagram as caller).
//
// Threads: the Qt thread only (SetBadPacketCount comes through the dispatcher).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "quirlo/presentation/setup_diagram.h"

class QLabel;
class QPushButton;

namespace quirlo::presentation {

class TSetupCanvas;

class TSetupForm final : public QWidget {
  Q_OBJECT
 public:
  explicit TSetupForm(QWidget* parent = nullptr);
  ~TSetupForm() override;

  TSetupLogic& Logic() { return logic_; }
  // `open(caller)` shows the target's dialog with `caller` shown again when it closes.
  void SetOpener(TSetupTarget target, std::function<void(QWidget* caller)> open);

  // Shows the diagram; closing it shows `caller` again.
  void ShowSetup(QWidget* caller);
  void SetBadPacketCount(const std::string& text);
  // What a click on a shape or link does.
  void Open(TSetupTarget target);

  // For tests and the canvas: the shapes' places, the "Sensors" caption, the diagnostic.
  TSetupCanvas& Canvas() { return *canvas_; }
  QPushButton* Link(const char* text) const;
  bool DiagShown() const;
  QString DiagText() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TSetupLogic logic_;
  TSetupCanvas* canvas_;
  QPointer<QWidget> caller_;
};

// The painted data flow.
class TSetupCanvas final : public QWidget {
  Q_OBJECT
 public:
  explicit TSetupCanvas(TSetupForm& form, QWidget* parent);

  // Where shape `item` (an index of SetupItems(), shapes only) is drawn; empty for links.
  QRect ShapeRect(int item) const;
  QRect SensorsRect() const;
  // The shape under `point`, or -1.
  int ShapeAt(QPoint point) const;
  QSize sizeHint() const override { return {560, 420}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TSetupForm& form_;
};

}  // namespace quirlo::presentation
