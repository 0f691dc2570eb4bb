// The WN wizard in a small host window, on the WNSystem sample (five WN-M
// modules) loaded into the project logic of the process. The wizard talks to
// a scripted module bus: per module a register map, an online flag, refused
// registers and a time-stamped log of every write that reached it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTest>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "certificate/userinterface.h"
#include "eventwait.h"
#include "fastdebugbutton.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "log/log.h"
#include "model/projectcore/tests/programfolder.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "trialrun/wnfastdebug.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "wnaccess.h"
#include "wnpages.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkedit.h"

namespace wntest {

// Has to equal the device name in the sample project: Set() finds the function codes by it, and
// Open() hands it to the wizard.
inline const QString kDevice = QStringLiteral("WN-Sys_A");

// Three passes, because handling one event can post another, as a click or a show does. It does
// not wait for timers or worker threads; use WaitFor() where a result comes from those.
inline void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Generous: a wait ends as soon as its condition holds, and a loaded machine may take long.
inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) { return zelktest::WaitUntil(done, ms); }

// The scripted module bus.
class FakeBus : public trialrun::IWNLink {
 public:
  struct Entry {
    qint64 ms;
    int module;
    unsigned address;
    unsigned value;
  };
  // Started here so that log times and Now() share one zero point and can be subtracted from each
  // other.
  FakeBus() { clock_.start(); }
  bool Connected() override {
    std::lock_guard<std::mutex> l(m_);
    return online_;
  }
  bool ModuleConnected(int module) override {
    std::lock_guard<std::mutex> l(m_);
    return online_ && !silent_.count(module);
  }
  // A register nobody set reads as 0 and still succeeds. When the bus is offline or the register
  // is refused, the result is -2 and the code object keeps its old values.
  int Read(int module, CFunCode* code, unsigned) override {
    std::lock_guard<std::mutex> l(m_);
    ++reads_;
    if (!online_ || refused_.count({module, code->regAddr})) return -2;
    const auto it = regs_.find({module, code->regAddr});
    const unsigned v = it != regs_.end() ? it->second : 0;
    code->SetCurValue(v);
    code->SetAmendValue(v);
    return 0;
  }
  // The value sent is the code's amend value, which becomes its current value only on success. The
  // refusal check comes before the log, so the log holds only writes that got through.
  int Write(int module, CFunCode* code, unsigned) override {
    std::lock_guard<std::mutex> l(m_);
    if (!online_ || refused_.count({module, code->regAddr})) return -3;
    log_.push_back({clock_.elapsed(), module, code->regAddr, code->GetAmendValue()});
    regs_[{module, code->regAddr}] = code->GetAmendValue();
    code->SetCurValue(code->GetAmendValue());
    return 0;
  }
  void AddMonitor(int module, CFunCode* code) override {
    std::lock_guard<std::mutex> l(m_);
    monitors_.insert({module, code->regAddr});
  }

  void SetOnline(bool on) {
    std::lock_guard<std::mutex> l(m_);
    online_ = on;
  }
  // Applies to reads and writes of this one register on this one module, and lasts as long as the
  // bus object. Other modules still accept the same address.
  void Refuse(int module, unsigned address) {
    std::lock_guard<std::mutex> l(m_);
    refused_.insert({module, address});
  }
  void Set(int module, unsigned address, unsigned value) {
    std::lock_guard<std::mutex> l(m_);
    regs_[{module, address}] = value;
  }
  // Returns a copy taken under the lock, so a test can walk it while the wizard goes on writing.
  std::vector<Entry> Log() const {
    std::lock_guard<std::mutex> l(m_);
    return log_;
  }
  void ClearLog() {
    std::lock_guard<std::mutex> l(m_);
    log_.clear();
  }
  qint64 Now() const { return clock_.elapsed(); }
  // The writes as "module:address=value".
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    // The address is four lower-case hex digits and the value is decimal: 500 written to 0xF008 of
    // module 5 gives "5:f008=500".
    for (const Entry& w : Log())
      out.push_back(
          QStringLiteral("%1:%2=%3").arg(w.module).arg(w.address, 4, 16, QLatin1Char('0')).arg(w.value).toStdString());
    return out;
  }

 private:
  mutable std::mutex m_;
  bool online_ = true;
  std::set<int> silent_;
  std::set<std::pair<int, unsigned>> refused_;
  std::map<std::pair<int, unsigned>, unsigned> regs_;
  std::set<std::pair<int, unsigned>> monitors_;
  std::vector<Entry> log_;
  int reads_ = 0;
  QElapsedTimer clock_;
};

class Host : public QWidget {
 public:
  Host() { resize(1220, 640); }
  // Runs before QWidget's own destructor, which would otherwise delete the wizard as a plain child
  // without the close message.
  ~Host() override { Close(); }
  // The close message goes out before the delete, so the wizard can still end its runs and its
  // worker. The pointer is cleared, which makes a second call harmless; tests close early and the
  // destructor closes again.
  void Close() {
    if (!wizard) return;
    SendMessage(HWND(wizard), WM_CLOSE, 0, 0);
    delete wizard;
    wizard = nullptr;
  }
  CWNFastDebug* wizard = nullptr;
};

class FreeSingletons : public ::testing::Environment {
 public:
  void TearDown() override {
    CSingleton<CLogicManage>::DeleteSingleton();
    CDevExterBusFrame::DeleteSingleton();
    CLinkPool::DeleteSingleton();
  }
};

class WNTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scripted boxes are switched on before the project loads, so that a message raised during
    // loading is recorded too.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CSingleton<CUserInterface>::Instance()->InitUserXmlInfo();
    folder = std::make_unique<projecttest::ProgramFolder>(false, false);
    ASSERT_TRUE(folder->CopySample("WNSystem"));
    ASSERT_EQ(Logic()->LoadProjFile("./projects/WNSystem/WNSystem.inx"), 1)
        << CLog::Instance()->GetLastErrorW().toStdString();
  }
  void TearDown() override {
    // The wizard goes first, while the project and its function codes still exist; the project
    // goes next and its folder last.
    host.reset();
    CMessageBoxService::Instance()->Reset();
    CSingleton<CLogicManage>::DeleteSingleton();
    folder.reset();
  }
  static CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }
  // Null when the device is unknown. Code() uses the result unchecked, so a project with kDevice
  // must be loaded before it is called.
  static CFunCodeInterface* Set(int module) {
    IGetDeviceInfo* info = Logic()->GetIDeviceInterface()->CreateIGetDeviceInfo(kDevice);
    return info ? info->GetFunCodeInterface(kDevice, module) : nullptr;
  }
  static CFunCode* Code(int module, const char* number) {
    return Set(module)->GetFunCodePtrByNum(QLatin1String(number));
  }
  // The value a module's code holds (as the monitor would have set it).
  static void SetCur(int module, const char* number, unsigned v) { Code(module, number)->SetCurValue(v); }

  CWNFastDebug* Open() {
    auto* w = new CWNFastDebug(kDevice, host.get());
    // The link and the short periods are set before Create(), so that whatever the wizard starts
    // there already uses the fake bus and the 10 ms periods.
    w->Modules().UseLink(bus);
    w->Modules().pollMs = 10;
    w->Modules().watchMs = 10;
    // The host keeps a single wizard pointer, so close the previous wizard before opening another.
    host->wizard = w;
    w->Create();
    w->setGeometry(0, 0, 1200, 620);
    host->show();
    w->show();
    Pump();
    return w;
  }
  CWNFastDebug* W() const { return host->wizard; }
  // Makes `step` current without asking the page (operation 18).
  void Go(int step) {
    SendMessage(HWND(W()), WM_FASTDEBUG_OPER, 18, step);
    Pump();
  }
  // A failed ASSERT leaves only this function, not the calling test, which then runs on without
  // the click.
  void Press(QWidget* page, int id) {
    QWidget* b = GetDlgItem(page, id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isVisible()) << id;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    Pump();
  }
  void Next() { Press(W(), CTrialRunBase::kNextButton); }
  void Skip() { Press(W(), CTrialRunBase::kSkipButton); }
  // Clicks the real button, so the current page may refuse the change, unlike Go().
  void StepButton(int step) {
    CZelkButton* b = W()->StepBar()->m_Steps[static_cast<size_t>(step)].pButton;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    Pump();
  }
  // Null when the step has no page yet or its page is of another type.
  template <class P>
  P* Page(int step) const {
    return dynamic_cast<P*>(W()->StepPage(step));
  }
  static std::vector<int> Boxes() { return CMessageBoxService::Instance()->ShownTextNumbers(); }
  // Tests queue their answers after this call, not before it.
  static void ClearBoxes() {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  static void SetText(QWidget* page, int id, const QString& t) {
    dynamic_cast<CZelkEdit*>(GetDlgItem(page, id))->SetWindowText(t);
  }
  static QString TextOf(QWidget* page, int id) {
    return dynamic_cast<CZelkEdit*>(GetDlgItem(page, id))->GetWindowText();
  }

  std::unique_ptr<projecttest::ProgramFolder> folder;
  std::unique_ptr<Host> host = std::make_unique<Host>();
  // Shared with the wizard through UseLink(), so a test can put a new bus here for its next
  // wizard.
  std::shared_ptr<FakeBus> bus = std::make_shared<FakeBus>();
};

}  // namespace wntest
