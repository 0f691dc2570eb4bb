// The ServoBench workbench with a quick monitor, seen and driven through the
// monitor pane: its code list and state list, both drives connected and
// online, and the command buttons of the state panel's rows (0 the servo, 1
// the inverter).
#pragma once

#include <QTest>

#include "monitorcommands.h"
#include "monitorpane.h"
#include "monitorstate.h"
#include "workbenchfixture.h"
#include "zelkcontrols/zelklistctrl.h"

namespace shelltest {

class MonitorBench : public QuickMonitorWorkbench {
 protected:
  static constexpr int kOnlineText = 116;  // the state list's online text

  CRealMonitorWnd* Pane() const { return Frame()->MonitorPane(); }
  CZelkListCtrl* Codes() const { return Pane()->List(); }
  CZelkListCtrl* States() const { return Pane()->StatePanel()->List(); }
  // Both drives connected and shown online.
  void ConnectBoth() {
    ASSERT_EQ(Command(shell::kCmdConnect), 1);
    ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
    ASSERT_EQ(Command(shell::kCmdConnect), 1);
    ASSERT_TRUE(Until([&] {
      return States()->GetItemText(0, 2) == LanText(kOnlineText) && States()->GetItemText(1, 2) == LanText(kOnlineText);
    }));
  }
  // Presses command button `index` of the state panel's row `row` and waits until its commands are through.
  void Press(int row, int index) {
    Pane()->Tabs()->setCurrentIndex(1);
    Pane()->StatePanel()->SelectRow(row);
    CRealMonitorButton* b =
        Pane()->StatePanel()->Groups()[static_cast<std::size_t>(row)][static_cast<std::size_t>(index)];
    ASSERT_TRUE(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();  // the button's posted notice
    ASSERT_TRUE(WaitFor([&] { return Pane()->CommandsIdle(); }));
  }
};

}  // namespace shelltest
