// The wait dialog and the error list.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "ioworker/readwritethread.h"
#include "ioworker/waitdlg.h"
#include "qstringprint.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"

namespace {

// Checks the wait dialog and the error list on their own, without a transfer. The wait dialog is
// driven as the worker drives it, by posted show and progress messages, which take effect only
// once the event loop is pumped. Its text is set directly, also from a second thread. The cancel
// event belongs to the test and starts as true, meaning the transfer may run; the dialog also
// keeps a cancel flag of its own. The error list takes a flat list of cells and lays itself out
// again when resized.
void Pump() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST(WaitDlgTest, WaitTextWithAndWithoutName) {
  CWaitDlg dlg;
  // An empty name drops the ": name" part. The second argument picks the ending, false for an
  // upload and true for a download.
  dlg.SetWaitText("", false);
  EXPECT_EQ(dlg.BaseText(), LanText(972) + LanText(970));
  dlg.SetWaitText("QS7_1", true);
  EXPECT_EQ(dlg.BaseText(), LanText(972) + ": QS7_1" + LanText(971));
}

// The cancel flag follows showing and hiding, while the shared event stays as it is throughout.
TEST(WaitDlgTest, ShowHideProgressAndDots) {
  std::atomic<bool> event{true};
  CWaitDlg dlg;
  dlg.SetCancelEvent(&event);
  ASSERT_TRUE(dlg.Create());
  dlg.SetWaitText("Dev", false);
  PostMessage(&dlg, WM_ZELK_WAIT_SHOW, 1, 1);
  PostMessage(&dlg, WM_ZELK_WAIT_PROGRESS, 1, 46);
  Pump();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.CancelFlag(), 0);
  EXPECT_EQ(dlg.Progress(), 46);
  PostMessage(&dlg, WM_ZELK_WAIT_PROGRESS, 1, 300);  // limit codes can take the count past the group
  Pump();
  EXPECT_EQ(dlg.Progress(), 100);
  EXPECT_EQ(dlg.LabelText(), dlg.BaseText());
  // The timer handler is called directly, so the test does not wait for real ticks. Each call adds
  // one dot.
  for (int i = 0; i < 3; ++i) dlg.OnTimer(CWaitDlg::kDotTimer);
  EXPECT_EQ(dlg.LabelText(), dlg.BaseText() + "...");
  // Three ticks before and four now make seven: the sixth gives the sixth dot, the seventh clears
  // them.
  for (int i = 0; i < 4; ++i) dlg.OnTimer(CWaitDlg::kDotTimer);
  EXPECT_EQ(dlg.LabelText(), dlg.BaseText());  // after six dots it starts again
  // Hiding sets the cancel flag; the next show clears it; neither touches the event.
  PostMessage(&dlg, WM_ZELK_WAIT_SHOW, 0, 0);
  Pump();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.CancelFlag(), 1);
  EXPECT_EQ(dlg.Progress(), 0);
  PostMessage(&dlg, WM_ZELK_WAIT_SHOW, 1, 1);
  Pump();
  EXPECT_EQ(dlg.CancelFlag(), 0);
  EXPECT_TRUE(event.load());
}

TEST(WaitDlgTest, OnlyTheCancelButtonStopsTheTransfer) {
  std::atomic<bool> event{true};
  QWidget main;
  main.setEnabled(false);
  CWaitDlg dlg;
  dlg.SetCancelEvent(&event);
  dlg.SetMainWindow(&main);
  ASSERT_TRUE(dlg.Create());
  PostMessage(&dlg, WM_ZELK_WAIT_SHOW, 1, 1);
  Pump();
  // Return and Escape are the keys a Qt dialog normally takes as accept and reject. Here neither
  // may close the window or end the transfer.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &press);
  }
  Pump();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(event.load());
  auto* button = qobject_cast<QPushButton*>(GetDlgItem(&dlg, CWaitDlg::IDC_CANCEL_BUTTON));
  ASSERT_NE(button, nullptr);
  button->click();
  Pump();
  // One click does it all: it clears the event, sets the flag, hides the dialog and enables the
  // main window again.
  EXPECT_FALSE(event.load());
  EXPECT_EQ(dlg.CancelFlag(), 1);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(main.isEnabled());
}

TEST(WaitDlgTest, WaitTextHandedOverWhileTheLabelAnimates) {
  CWaitDlg dlg;
  ASSERT_TRUE(dlg.Create());
  const QString a = LanText(972) + ": first" + LanText(970);
  const QString b = LanText(972) + ": second module" + LanText(971);
  dlg.SetWaitText("first", false);
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    // Name and direction change together, so only two full texts are valid. Odd rounds give
    // "first" as an upload, even rounds "second module" as a download.
    for (int i = 0; !stop; ++i) dlg.SetWaitText(i % 2 ? "first" : "second module", i % 2 == 0);
  });
  int torn = 0;
  for (int i = 0; i < 2000; ++i) {
    dlg.OnTimer(CWaitDlg::kDotTimer);
    QString label = dlg.LabelText();
    while (label.endsWith('.')) label.chop(1);
    // With the dots removed, the label must equal one of the two texts in full. A mix of both
    // counts as torn.
    if (label != a && label != b) ++torn;
  }
  stop = true;
  worker.join();
  EXPECT_EQ(torn, 0);
}

TEST(ErrorListTest, RowsColumnsAndLayout) {
  CDlgErrorList dlg;
  // Three cells make a row, so ten cells give three rows and the leftover "dangling" is not shown.
  dlg.SetRows({LanText(521), "QS7_1", "", "H02-00", "Control mode", "Upload failed -- no reply", "H02-01",
               "Absolute mode", "Upload failed -- no reply", "dangling"});
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.windowTitle(), LanText(10268));
  EXPECT_EQ(dlg.OkButton()->text(), LanText(10269));
  ASSERT_EQ(dlg.RowCount(), 3);
  EXPECT_EQ(dlg.Cell(0, 1), "QS7_1");
  EXPECT_EQ(dlg.Cell(2, 0), "H02-01");
  EXPECT_EQ(dlg.Cell(2, 2), "Upload failed -- no reply");
  EXPECT_EQ(dlg.List()->columnWidth(0), 80);
  EXPECT_EQ(dlg.List()->columnWidth(1), 160);
  // Two sizes show that the layout follows a resize. At 500 by 300 the button sits at 210, 267 and
  // the list measures 480 by 250.
  for (QSize size : {QSize(500, 300), QSize(720, 410)}) {
    dlg.resize(size);
    dlg.show();
    Pump();
    const QRect ok = dlg.OkButton()->geometry();
    EXPECT_EQ(ok.left(), size.width() / 2 - 40);
    EXPECT_EQ(ok.top(), size.height() - 33);
    EXPECT_EQ(ok.size(), QSize(80, 26));
    EXPECT_EQ(dlg.List()->geometry(), QRect(10, 10, size.width() - 20, size.height() - 50));
  }
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  EXPECT_TRUE(dlg.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("connect-errorlist.png")));
  dlg.hide();
}

// Only checks that the picture can be drawn and saved; how it looks is left to whoever opens the
// file.
TEST(WaitDlgTest, Screenshot) {
  CWaitDlg dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.SetWaitText("QS7_1", false);
  PostMessage(&dlg, WM_ZELK_WAIT_SHOW, 1, 1);
  PostMessage(&dlg, WM_ZELK_WAIT_PROGRESS, 1, 46);
  Pump();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  EXPECT_TRUE(dlg.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("connect-wait.png")));
}

}  // namespace
