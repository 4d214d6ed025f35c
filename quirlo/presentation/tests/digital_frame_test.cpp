// The readout panel on the offscreen platform: its pages and readouts, values and layout,
// the Reset and Zero buttons by channel kind and their confirmations, clicks that open the
// channel set-up, the pop-up menu and the mouse drag of an unlocked panel.
#include "quirlo/presentation/qt/digital_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <vector>

#include "fake_channel_services.h"
#include "quirlo/presentation/qt/digital_set.h"
#include "qt_child.h"

namespace quirlo::presentation {
namespace {

using quirlo::testing::FakeChannelServices;

// Counts the layout requests that reach the widgets it watches.
class LayoutRequests final : public QObject {
 public:
  // Starts at zero and only grows, so any nonzero value read after the posted events are flushed
  // means at least one watched readout asked to be laid out again.
  int count = 0;
  // Returning false passes every event, layout requests included, on to the watched widget, so the
  // filter counts without changing what the readout does.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) ++count;
    return false;
  }
};

class QguiDigitalFrame : public ::testing::Test {
 protected:
  QguiDigitalFrame() {
    // The kinds are set before the frame is built. ButtonsAndDashLineByChannelKind shows that
    // later changes to this map reach the buttons only through UpdateResetButtons or
    // UpdateZeroButtons. Channels missing from the map, such as 3, get neither button.
    services.kinds = {{0, FakeChannelServices::Total},
                      {1, FakeChannelServices::TimeOrTotal},
                      {2, FakeChannelServices::Analog}};
    frame = new TDigitalFrame(services, ui, &host);
    host.resize(800, 800);
    // The host is shown so that the frame's widgets have real geometry and visibility, which the
    // isVisible check on the pop-up menu and the per-page font updates rely on.
    host.show();
  }

  // Widget `name` of readout i.
  template <class T>
  T* Part(int i, const char* name) {
    // Readout(i) is nullptr outside 0 to 23, so i must be a valid channel index here.
    return Child<T>(frame->Readout(i), name);
  }

  // The event's local position is `local`. Its second point is the widget's global origin plus
  // `local`. The global point is passed separately, so a drag's distance comes from `global`
  // alone: a press at (300, 300) and a move to (330, 340) means a drag of (30, 40).
  void SendMouse(QWidget* to, QEvent::Type type, QPoint local, QPoint global) {
    // A release holds no button. A move with no press before it is a hover and holds none. A
    // press, or a move during a press, holds the left button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove && !pressed_ ? Qt::NoButton
                                                                           : Qt::LeftButton;
    // pressed_ changes only after `held` is worked out, so the press event itself still reports
    // the left button as held.
    if (type == QEvent::MouseButtonPress) pressed_ = true;
    if (type == QEvent::MouseButtonRelease) pressed_ = false;
    // The button that changed is none for a move and the left button for a press or a release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, to->mapToGlobal(QPoint(0, 0)) + local, global, button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
  }

  // The menu is looked up under menuOwner, not under target, because a right click on a readout's
  // name label opens the readout's own menu rather than one of its own.
  bool PopupShownFor(QWidget* target, QWidget* menuOwner) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(50, 50));
    QApplication::sendEvent(target, &event);
    auto* menu = Child<QMenu>(menuOwner, "PopupMenu");
    const bool shown = menu->isVisible();
    // The menu is hidden again so that the next check does not see a menu left open by this one.
    menu->hide();
    return shown;
  }

  FakeChannelServices services;
  ScriptedUiService ui;
  QWidget host;
  TDigitalFrame* frame;

 private:
  // pressed_ carries over from one SendMouse call to the next, so a press, its moves and its
  // release must be sent in that order.
  bool pressed_ = false;
};

TEST_F(QguiDigitalFrame, PagesAndReadouts) {
  // A new frame is 192 by 625 and may not shrink below 522 high. It starts locked.
  EXPECT_EQ(frame->size(), QSize(192, 625));
  EXPECT_EQ(frame->minimumHeight(), 522);
  EXPECT_TRUE(frame->Locked());
  auto* pages = Child<QTabWidget>(frame, "Pages");
  ASSERT_EQ(pages->count(), 2);
  // The tab texts are compared exactly, including their leading and trailing spaces.
  EXPECT_EQ(pages->tabText(0), "Channels 1-12   ");
  EXPECT_EQ(pages->tabText(1), " Channels 13-24  ");
  const char* panelNames[] = {"Page1Panel", "Page2Panel"};
  for (int p = 0; p < 2; ++p) {
    auto* panel = Child<QFrame>(pages->widget(p), panelNames[p]);
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(249, 250, 248));
    for (int k = 0; k < 12; ++k) {
      // Readout i is p * 12 + k, so page 2 holds readouts 12 to 23. Object names count from 1:
      // readout 12 is DigitalSet13.
      const int i = p * 12 + k;
      TDigitalSet* readout = frame->Readout(i);
      ASSERT_NE(readout, nullptr);
      EXPECT_EQ(readout->objectName(), QString("DigitalSet%1").arg(i + 1));
      EXPECT_EQ(readout->parentWidget(), panel);
      EXPECT_EQ(readout->palette().color(QPalette::Window), QColor(249, 250, 248));
    }
  }
  // Indices past either end give nullptr rather than a readout.
  EXPECT_EQ(frame->Readout(24), nullptr);
  EXPECT_EQ(frame->Readout(-1), nullptr);

  EXPECT_EQ(Part<QLabel>(3, "Name")->text(), "Channel");
  EXPECT_TRUE(Part<QLabel>(3, "Name")->font().bold());
  EXPECT_EQ(Part<QLabel>(3, "Units")->text(), "Units");
  // Before any value arrives the label reads "0.0". After ShowValues with a zero it reads "0" (see
  // ShowValuesAndNames).
  EXPECT_EQ(Part<QLabel>(3, "Val")->text(), "0.0");
  EXPECT_TRUE(Part<QLabel>(3, "Val")->alignment() & Qt::AlignRight);
  EXPECT_EQ(Part<QLabel>(0, "Line")->palette().color(QPalette::WindowText), QColor(212, 212, 212));
  EXPECT_EQ(Part<QPushButton>(0, "ResetBtn")->text(), "Reset");
  EXPECT_EQ(Part<QPushButton>(0, "ResetBtn")->palette().color(QPalette::ButtonText), QColor(Qt::blue));
  EXPECT_EQ(Part<QPushButton>(2, "ZeroBtn")->text(), "Zero");
  EXPECT_EQ(Part<QPushButton>(2, "ZeroBtn")->palette().color(QPalette::ButtonText), QColor(Qt::red));
  // The Reset and Zero buttons sit in one place. ButtonsAndDashLineByChannelKind shows that at
  // most one of them is shown for each channel kind.
  EXPECT_EQ(Part<QPushButton>(0, "ResetBtn")->geometry(), Part<QPushButton>(0, "ZeroBtn")->geometry());
  EXPECT_EQ(Part<QPushButton>(0, "ResetBtn")->size(), QSize(40, 17));
}

TEST_F(QguiDigitalFrame, ShowValuesAndNames) {
  // The braces zero every channel, so the channels not set below show 0.
  acquisition::TChannelValueArray values{};
  values[0] = 3.14159;
  values[13] = -999.96;
  values[23] = std::nan("");
  frame->ShowValues(values);
  // The number of digits shown depends on the value: 3.14159 shows as "3.142", 0 as "0", and
  // -999.96 rounds up to "-1000.0". A NaN shows as "NaN".
  EXPECT_EQ(Part<QLabel>(0, "Val")->text(), "3.142");
  EXPECT_EQ(Part<QLabel>(1, "Val")->text(), "0");
  EXPECT_EQ(Part<QLabel>(13, "Val")->text(), "-1000.0");
  EXPECT_EQ(Part<QLabel>(23, "Val")->text(), "NaN");

  // A new value only repaints its label: no readout is asked for a new layout per tick.
  QApplication::sendPostedEvents();
  // The first ShowValues call was flushed before the filter goes in, so only requests caused by
  // the second call are counted.
  LayoutRequests requests;
  for (int i = 0; i < 24; ++i) frame->Readout(i)->installEventFilter(&requests);
  values[0] = 31.4159;
  values[13] = 0.5;
  frame->ShowValues(values);
  // This flush delivers any layout request that the second call posted before the count is read.
  QApplication::sendPostedEvents();
  // 0.5 shows with four decimals, unlike 3.142 for 3.14159 above.
  EXPECT_EQ(Part<QLabel>(13, "Val")->text(), "0.5000");
  EXPECT_EQ(requests.count, 0);

  frame->SetChannelName(13, "Flow");
  frame->SetChannelUnits(13, "l/min");
  frame->SetChannelName(24, "beyond the panel");  // ignored
  EXPECT_EQ(Part<QLabel>(13, "Name")->text(), "Flow");
  EXPECT_EQ(Part<QLabel>(13, "Units")->text(), "l/min");
}

TEST_F(QguiDigitalFrame, LayoutAndFontsFollowThePanelHeight) {
  // The minimum height is lifted so that the 410 and 300 heights below 522 can take effect.
  frame->setMinimumHeight(0);
  auto* pages = Child<QTabWidget>(frame, "Pages");
  for (int frameHeight : {625, 410, 300}) {
    frame->resize(192, frameHeight);
    QApplication::sendPostedEvents();
    const int panelHeight = Child<QFrame>(frame, "Page1Panel")->height();
    ASSERT_GT(panelHeight, 0);
    // Page 2 is laid out like page 1; its readouts take their fonts once it is shown.
    for (int page : {0, 1}) {
      pages->setCurrentIndex(page);
      QApplication::sendPostedEvents();
      for (int k : {0, 5, 11}) {
        const int i = page * 12 + k;
        // The expected slot and fonts come from the same ReadoutSlot and ReadoutFontsForHeight
        // helpers, so this checks that the frame applies them, not their numbers. The width is
        // always 180.
        const TReadoutSlot slot = ReadoutSlot(panelHeight, k);
        EXPECT_EQ(frame->Readout(i)->geometry(), QRect(slot.left, slot.top, 180, slot.height))
            << frameHeight << " " << i;
        const TReadoutFonts fonts = ReadoutFontsForHeight(slot.height);
        EXPECT_EQ(Part<QLabel>(i, "Name")->font().pointSize(), fonts.namePt) << i;
        EXPECT_EQ(Part<QLabel>(i, "Units")->font().pointSize(), fonts.namePt) << i;
        EXPECT_EQ(Part<QLabel>(i, "Val")->font().pointSize(), fonts.valuePt) << i;
        EXPECT_EQ(Part<QLabel>(i, "Val")->font().bold(), fonts.bold) << i;
      }
    }
    // Page 1 is shown again before the next resize, so the panel whose height the next round reads
    // is the one on display.
    pages->setCurrentIndex(0);
  }
}

TEST_F(QguiDigitalFrame, ButtonsAndDashLineByChannelKind) {
  struct Row {
    int channel;
    bool reset, zero;
  };
  // Channel 0 (Total) and channel 1 (TimeOrTotal) get Reset. Channel 2 (Analog) gets Zero. Channel
  // 3, which is absent from the kind map, gets neither.
  static const Row kRows[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, false, false}};
  for (const Row& row : kRows) {
    // isHidden reads the widget's own flag, whatever its page and ancestors show, so readouts on a
    // page in the background are judged the same way.
    EXPECT_EQ(!Part<QPushButton>(row.channel, "ResetBtn")->isHidden(), row.reset) << row.channel;
    EXPECT_EQ(!Part<QPushButton>(row.channel, "ZeroBtn")->isHidden(), row.zero) << row.channel;
    auto* line = Part<QLabel>(row.channel, "Line");
    EXPECT_EQ(!line->isHidden(), row.reset || row.zero) << row.channel;
    if (line->isHidden()) continue;
    auto* name = Part<QLabel>(row.channel, "Name");
    EXPECT_FALSE(line->text().isEmpty());
    // The dashes start one pixel past the name's width. Together with the name they end no further
    // right than kDashLineRight.
    EXPECT_EQ(line->x(), name->width() + 1);
    EXPECT_LE(name->x() + name->width() + line->width(), kDashLineRight);
  }

  // A longer name leaves less room for the dashes.
  const qsizetype before = Part<QLabel>(0, "Line")->text().size();
  frame->SetChannelName(0, "Flow Total");
  EXPECT_LT(Part<QLabel>(0, "Line")->text().size(), before);

  // After a change of the channel table only a re-evaluation moves the buttons.
  services.kinds[0] = FakeChannelServices::Analog;
  services.kinds[3] = FakeChannelServices::Total;
  // UpdateResetButtons alone hides channel 0's Reset button and shows channel 3's, but channel 0's
  // Zero button stays hidden until UpdateZeroButtons runs.
  frame->UpdateResetButtons();
  EXPECT_TRUE(Part<QPushButton>(0, "ResetBtn")->isHidden());
  EXPECT_TRUE(Part<QPushButton>(0, "ZeroBtn")->isHidden());
  EXPECT_FALSE(Part<QPushButton>(3, "ResetBtn")->isHidden());
  EXPECT_FALSE(Part<QLabel>(3, "Line")->isHidden());
  frame->UpdateZeroButtons();
  EXPECT_FALSE(Part<QPushButton>(0, "ZeroBtn")->isHidden());
}

TEST_F(QguiDigitalFrame, ResetAndZeroAskFirst) {
  // These kinds are set after the frame was built, so both updates are needed before the buttons
  // exist for channels 5 and 6.
  services.kinds[5] = FakeChannelServices::Total;
  services.kinds[6] = FakeChannelServices::Analog;
  frame->UpdateResetButtons();
  frame->UpdateZeroButtons();
  // The names appear in the confirmation texts below.
  frame->SetChannelName(5, "Flow Total");
  frame->SetChannelName(6, "Pressure");
  struct Row {
    int channel;
    const char* button;
    MsgResult answer;
    const char* text;
    const char* caption;
    std::vector<std::string> calls;
  };
  // A Yes to Reset makes two service calls, "open 5" and "mode 4". A Yes to Zero makes one, "zero
  // 6". A No makes none.
  const Row rows[] = {
      {5, "ResetBtn", MsgResult::Yes, "Do you really want to reset Flow Total?", "Confirm Reset",
       {"open 5", "mode 4"}},
      {5, "ResetBtn", MsgResult::No, "Do you really want to reset Flow Total?", "Confirm Reset",
       {}},
      {6, "ZeroBtn", MsgResult::Yes, "Do you really want to zero Pressure?", "Confirm Zero",
       {"zero 6"}},
      {6, "ZeroBtn", MsgResult::No, "Do you really want to zero Pressure?", "Confirm Zero", {}},
  };
  for (const Row& row : rows) {
    services.calls.clear();
    ui.ClearCalls();
    // The queued answer is what the scripted UI returns to the next question.
    ui.PushResult(row.answer);
    Part<QPushButton>(row.channel, row.button)->click();
    // Each click asks exactly one question.
    ASSERT_EQ(ui.CallCount(), 1u);
    const UiCall asked = ui.Calls()[0];
    EXPECT_EQ(asked.text, row.text);
    EXPECT_EQ(asked.caption, row.caption);
    EXPECT_EQ(asked.icon, MsgIcon::Question);
    EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
    EXPECT_EQ(services.calls, row.calls) << row.button;
  }
  // The reset went out for channel 5 alone.
  services.calls.clear();
  ui.PushResult(MsgResult::Yes);
  frame->Readout(5)->ResetBtnClick();
  // The flags start at zero. Only index 5 is set, so no other channel may be reset.
  TResetFlags only5{};
  only5[5] = 1;
  EXPECT_EQ(services.lastFlags, only5);
}

TEST_F(QguiDigitalFrame, NameAndValueOpenTheChannelSetUp) {
  QTest::mouseClick(Part<QLabel>(7, "Name"), Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(Part<QLabel>(19, "Val"), Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(Part<QLabel>(19, "Units"), Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(Part<QLabel>(7, "Name"), Qt::RightButton, {}, QPoint(2, 2));
  // Left clicks on the name or the value open the set-up. Clicks on the units, and right clicks,
  // do not.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"show 7", "show 19"}));
}

TEST_F(QguiDigitalFrame, PopupMenuFollowsTheLock) {
  // The spy counts DeleteRequested signals from the frame, whichever menu starts them.
  QSignalSpy deletes(frame, &TDigitalFrame::DeleteRequested);
  QWidget* readout = frame->Readout(4);
  // While the frame is locked, which is how it starts, none of the three targets opens a menu.
  EXPECT_FALSE(PopupShownFor(frame, frame));
  EXPECT_FALSE(PopupShownFor(readout, readout));
  EXPECT_FALSE(PopupShownFor(Part<QLabel>(4, "Name"), readout));

  frame->SetLocked(false);
  EXPECT_TRUE(PopupShownFor(frame, frame));
  // The panel uses the frame's menu, and the readout's name label uses the readout's menu.
  EXPECT_TRUE(PopupShownFor(Child<QFrame>(frame, "Page1Panel"), frame));
  EXPECT_TRUE(PopupShownFor(Part<QLabel>(4, "Name"), readout));
  Child<QMenu>(frame, "PopupMenu")->actions().at(0)->trigger();
  Child<QMenu>(readout, "PopupMenu")->actions().at(0)->trigger();
  EXPECT_EQ(Child<QMenu>(readout, "PopupMenu")->actions().at(0)->text(), "Delete");
  // The readout's Delete also arrives as the frame's DeleteRequested, so the two triggers count 2.
  EXPECT_EQ(deletes.count(), 2);
}

TEST_F(QguiDigitalFrame, DragMovesOnlyAnUnlockedPanel) {
  frame->move(100, 50);
  QWidget* name = Part<QLabel>(4, "Name");
  // Locked: a drag by a readout's name changes nothing.
  SendMouse(name, QEvent::MouseButtonPress, QPoint(3, 3), QPoint(300, 300));
  SendMouse(name, QEvent::MouseMove, QPoint(33, 43), QPoint(330, 340));
  SendMouse(name, QEvent::MouseButtonRelease, QPoint(33, 43), QPoint(330, 340));
  // The frame is still at (100, 50) with its default size, and nothing is reported as changed.
  EXPECT_EQ(frame->geometry(), QRect(100, 50, 192, 625));
  EXPECT_FALSE(frame->TakeChanged());

  // Unlocked: it follows the mouse, and the name it was dragged by, which ends under the
  // mouse again, does not take the drag for a click.
  frame->SetLocked(false);
  SendMouse(name, QEvent::MouseButtonPress, QPoint(3, 3), QPoint(300, 300));
  SendMouse(name, QEvent::MouseMove, QPoint(33, 43), QPoint(330, 340));
  SendMouse(name, QEvent::MouseButtonRelease, QPoint(3, 3), QPoint(330, 340));
  // The global drag of (30, 40) moves the frame from (100, 50) to (130, 90).
  EXPECT_EQ(frame->geometry(), QRect(130, 90, 192, 625));
  EXPECT_TRUE(frame->TakeChanged());
  // TakeChanged reports a change once and then clears it, so the second call returns false.
  EXPECT_FALSE(frame->TakeChanged());
  EXPECT_TRUE(services.calls.empty());
  // A click that moves nothing still opens the channel set-up.
  SendMouse(name, QEvent::MouseButtonPress, QPoint(3, 3), QPoint(330, 340));
  SendMouse(name, QEvent::MouseButtonRelease, QPoint(3, 3), QPoint(330, 340));
  EXPECT_EQ(services.calls, std::vector<std::string>{"show 4"});
  // A plain click opens the set-up but does not mark the frame as changed.
  EXPECT_FALSE(frame->TakeChanged());

  // By the bottom edge it grows, after more than 5 pixels, and never below its minimum.
  SendMouse(frame, QEvent::MouseMove, QPoint(50, 623), QPoint(200, 700));
  // At local y 623 the pointer is within the bottom edge of the 625-high frame, so the cursor
  // becomes the vertical resize cursor.
  EXPECT_EQ(frame->cursor().shape(), Qt::SizeVerCursor);
  SendMouse(frame, QEvent::MouseButtonPress, QPoint(50, 623), QPoint(200, 700));
  SendMouse(frame, QEvent::MouseMove, QPoint(50, 627), QPoint(200, 704));
  // The pointer moved 4 pixels (700 to 704), which is not more than 5, so the height stays at 625.
  EXPECT_EQ(frame->height(), 625);
  SendMouse(frame, QEvent::MouseMove, QPoint(50, 643), QPoint(200, 720));
  // After 20 pixels (700 to 720) the height is 625 + 20 = 645.
  EXPECT_EQ(frame->height(), 645);
  SendMouse(frame, QEvent::MouseMove, QPoint(50, 343), QPoint(200, 420));
  // Moving up 280 pixels would give 625 - 280 = 345, so the height is held at the 522 minimum.
  EXPECT_EQ(frame->height(), 522);
  SendMouse(frame, QEvent::MouseButtonRelease, QPoint(50, 343), QPoint(200, 420));
  // Resizing by the bottom edge leaves the top-left corner where the earlier drag put it.
  EXPECT_EQ(frame->geometry().topLeft(), QPoint(130, 90));
  EXPECT_TRUE(frame->TakeChanged());

  SendMouse(frame, QEvent::MouseMove, QPoint(50, 200), QPoint(200, 300));
  // Away from the edges an unlocked frame shows the move cursor.
  EXPECT_EQ(frame->cursor().shape(), Qt::SizeAllCursor);
  frame->SetLocked(true);
  SendMouse(frame, QEvent::MouseMove, QPoint(50, 1), QPoint(200, 300));
  // Once the frame is locked, the arrow cursor shows even right by the top edge.
  EXPECT_EQ(frame->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace quirlo::presentation
