// The servo wizard in a small host window, on the ServoBench sample loaded
// into the project logic of the process (a program folder of the test's own).
// The host does what a workbench page does with a wizard: it constructs it
// with the device name and itself as parent, creates, places and shows it,
// and on WM_ZELK_CLOSE_PAGE closes (WM_CLOSE) and deletes it; it records the
// two messages the wizard's end posts.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "certificate/userinterface.h"
#include "eventwait.h"
#include "fastdebugbutton.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "model/projectcore/tests/programfolder.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modepages.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "servopages.h"
#include "textbank/lanservices.h"
#include "trialrun/sifutiaoshi.h"
#include "winui/bitmap.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/zelkbutton.h"

namespace wizardtest {

inline const QString kServo = QStringLiteral("QS7_1");
constexpr int kWaitMs = 5000;

// Runs the event loop until `done` or the wait ends.
inline bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) { return zelktest::WaitUntil(done, ms); }

// Delivers what was posted so far.
inline void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A click with the mouse, as a user clicks; its posted notices delivered.
inline void Click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
  Pump();
}

class Host : public QWidget, public CMsgReceiver {
 public:
  Host() { resize(1220, 580); }
  ~Host() override { Close(); }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == WM_ZELK_OPEN_DEFAULT_PAGE || msg == WM_ZELK_CLOSE_PAGE) received.push_back({msg, wParam});
    if (msg == WM_ZELK_CLOSE_PAGE) Close();
    return 0;
  }
  template <class Wizard>
  Wizard* Open(const QString& device) {
    auto* w = new Wizard(device, this);
    wizard = w;
    w->Create();
    w->setGeometry(0, 0, 1200, 560);
    show();
    w->show();
    Pump();
    return w;
  }
  void Close() {
    if (!wizard) return;
    SendMessage(HWND(wizard), WM_CLOSE, 0, 0);
    delete wizard;
    wizard = nullptr;
  }
  CTrialRunBase* wizard = nullptr;
  std::vector<std::pair<UINT, WPARAM>> received;
};

// Frees the process-wide owners at the end of the program (the leak check).
class FreeSingletons : public ::testing::Environment {
 public:
  void TearDown() override {
    CSingleton<CLogicManage>::DeleteSingleton();
    CDevExterBusFrame::DeleteSingleton();
    CLinkPool::DeleteSingleton();
  }
};

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CSingleton<CUserInterface>::Instance()->InitUserXmlInfo();
    folder = std::make_unique<projecttest::ProgramFolder>(false, false);
    ASSERT_TRUE(folder->CopySample("ServoBench"));
    ASSERT_EQ(Logic()->LoadProjFile("./projects/ServoBench/ServoBench.inx"), 1);
    ASSERT_NE(Set(), nullptr);
  }
  void TearDown() override {
    host.reset();
    CMessageBoxService::Instance()->Reset();
    CSingleton<CLogicManage>::DeleteSingleton();  // each test loads the sample afresh
    folder.reset();
  }
  static CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }
  static CFunCodeInterface* Set() {
    IGetDeviceInfo* info = Logic()->GetIDeviceInterface()->CreateIGetDeviceInfo(kServo);
    return info ? info->GetFunCodeInterface(kServo, -1) : nullptr;
  }
  static CFunCode* Code(const QString& number) { return Set()->GetFunCodePtrByNum(number); }
  static unsigned Pending(const QString& number) { return Code(number)->GetAmendValue(); }
  static void SetPending(const QString& number, unsigned value) { Code(number)->SetAmendValue(value); }

  CSiFuTiaoShi* OpenServo() { return host->Open<CSiFuTiaoShi>(kServo); }
  CSiFuTiaoShi* Wizard() const { return static_cast<CSiFuTiaoShi*>(host->wizard); }
  CFastDebugButton* Bar() const { return Wizard()->StepBar(); }
  CZelkButton* StepButton(int step) const { return Bar()->m_Steps[static_cast<std::size_t>(step)].pButton; }
  // Clicks a step's button in the bar.
  void ClickStep(int step) { Click(StepButton(step)); }
  CSiFuTiaoShiStep2And3* Shared() const { return Wizard()->SharedPage(); }
  template <class Page>
  Page* StepPage(int step) const {
    return dynamic_cast<Page*>(Wizard()->StepPage(step));
  }
  // The hosted page shown by the shared page now.
  CFastDebugPageBase* ModePage() const { return Shared() ? Shared()->CurrentPage() : nullptr; }
  QString ModeName() const { return ModePage() ? ModePage()->objectName() : QString(); }
  static QWidget* Item(QWidget* page, int id) { return GetDlgItem(page, id); }
  static std::vector<int> Boxes() { return CMessageBoxService::Instance()->ShownTextNumbers(); }

  std::unique_ptr<projecttest::ProgramFolder> folder;
  std::unique_ptr<Host> host = std::make_unique<Host>();
};

}  // namespace wizardtest
