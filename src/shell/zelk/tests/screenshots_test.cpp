// Pictures of the main window for the eye, in build/test-output/:
// workbench-offline.png (ServoBench just opened), workbench-servobench.png
// (the servo connected, its home page and live values) and
// workbench-inverter.png (the inverter selected and connected as well).
#include <QDir>

#include "monitorpane.h"
#include "workbenchfixture.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using namespace shell;
using shelltest::WaitFor;
using shelltest::Workbench;

// Leaves a picture of the main window for the eye.
void Picture(QWidget* window, const char* name) {
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath(QStringLiteral("workbench-%1.png").arg(name));
  ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
}

TEST_F(Workbench, PicturesOfTheWorkbench) {
  Picture(Frame(), "offline");
  ASSERT_EQ(Command(kCmdConnect), 1);
  CZelkListCtrl* monitor = Frame()->MonitorPane()->List();
  ASSERT_EQ(monitor->GetItemCount(), 2);  // two codes of the servo, the inverter's on the next row
  ASSERT_TRUE(WaitFor([&] {
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    return !monitor->GetItemText(0, 3).isEmpty() && !monitor->GetItemText(0, 7).isEmpty();
  }));
  HomePage()->Refresh();
  Picture(Frame(), "servobench");
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  ASSERT_EQ(Command(kCmdConnect), 1);
  ASSERT_EQ(Command(kCmdHomePage), 1);
  ASSERT_TRUE(WaitFor([&] {
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    return monitor->GetItemCount() == 2 && !monitor->GetItemText(1, 3).isEmpty();
  }));
  HomePage()->Refresh();
  Picture(Frame(), "inverter");
}

}  // namespace
