// The ServoBench sample loaded in a program folder of the test's own, and
// the parameter list of its servo drive in a plain host widget.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <functional>

#include "certificate/userinterface.h"
#include "eventwait.h"
#include "funtctl.h"
#include "paramgrid/funccodelist.h"
#include "paramgriddlg.h"
#include "programfolder.h"
#include "winui/msgbox.h"

namespace paramtest {

inline const QString kServo = QStringLiteral("QS7_1");
constexpr int kWaitMs = 10000;  // longest wait for a condition (a transfer of every code)

// Runs the event loop until `done` holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) { return zelktest::WaitUntil(done, ms); }

class ServoBenchPage : public ::testing::Test {
 protected:
  void LoadProject() {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CSingleton<CUserInterface>::Instance()->InitUserXmlInfo();
    ASSERT_GE(CSingleton<CUserInterface>::Instance()->GetCurUserLimit(), 0) << "the user store is loaded";
    ASSERT_TRUE(folder.CopySample("ServoBench"));
    ASSERT_EQ(logic.LoadProjFile("./projects/ServoBench/ServoBench.inx"), 1);
  }
  void OpenPage() {
    host.resize(1400, 820);
    ASSERT_EQ(list.CreateFCodelistWnd(QRect(), &host, kServo, &logic, logic.GetIDeviceInterface()), 1);
    list.UpdateWndSize(host.rect());
    host.show();
    page = list.Page();
  }
  CFunTCtl* Grid() { return page->Panel()->CurrentGrid(); }

  projecttest::ProgramFolder folder{false, true};
  CLogicManage logic;
  QWidget host;
  IFuncCodeList list;
  CParamGridDlg* page = nullptr;
};

}  // namespace paramtest
