// The texts a new user reads on the multi-module samples, against their
// simulated modules (multimodulefixture.h), the pages opened and clicked
// with the mouse:
//  - the module list names every module it has no column for (DriveSystem)
//    and says in a sentence why a module's buttons read "No command"
//    (KelqRack); its clicks reach only the modules it shows;
//  - the PDO mapping page draws its labels in their own colours again once
//    a read of all drives gave the window back, and names the codes of its
//    choices (Drive470);
//  - the bus topology and the module information show a state by its
//    meaning, as the monitor does, and draw every status row inside its
//    module's box (IORack, DriveSystem);
//  - the WN wizard's bus voltage and motor ratings carry their units.
// Pictures: build/test-output/multimodule-<sample>-texts-*.png.
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <algorithm>

#include "../../diagramkit/flowcontrols.h"
#include "diagramkit/flowpage.h"
#include "flowform.h"
#include "mappingdesk/mappingdesk.h"
#include "mappingdesk/mappingdeskdlg.h"
#include "mappingdesk/pdocommproc.h"
#include "mappingdesk/pdocontroller.h"
#include "mappingdesk/pdomodel.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "multimodulefixture.h"
#include "netmap/devtopo.h"
#include "page_devicehome.h"
#include "page_modulelist.h"
#include "page_pdomapping.h"
#include "page_wntrialrun.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "pdokit/pdopage.h"
#include "trialrun/wnfastdebug.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/skinstyle.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

using shelltest::WaitFor;
using namespace shell;

constexpr int kLongWaitMs = 20000;

class MultiTexts : public shelltest::MultiModuleBench {
 protected:
  void Show() {
    Frame()->show();
    Frame()->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Frame(); }));
  }
  void Connect(const QString& device) {
    ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice(device));
    ASSERT_EQ(Command(kCmdConnect), 1) << ::testing::PrintToString(Boxes());
    ResetBoxes();
  }
  // Opens `path` below `device` with the mouse; the page in front.
  CZelkFormView* Open(const QString& device, const QString& path) {
    QTreeWidgetItem* item = TreeItem(device, path);
    EXPECT_NE(item, nullptr) << path.toStdString();
    if (!item) return nullptr;
    DoubleClick(item);
    return ActivePage();
  }
  static void ClickCentre(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QApplication::processEvents();
  }
  // The code `number` of module `module` of `device`, from the workbench's definitions.
  static const CFunCode* Code(const QString& device, const QString& module, const QString& number) {
    IGetDeviceInfo* get = CProjProc::Instance()->m_pGetDevice;
    if (!get) return nullptr;
    CFunCodeInterface* set = get->GetFunCodeInterface(device, get->GetModuleIdByName(device, module));
    return set ? set->GetFunCodePtrByNum(number) : nullptr;
  }
};

// ---- the module list ------------------------------------------------------------------------

// DriveSystem's six modules: the list serves the second to fourth; the note
// names the three it has no column for (the first and the two past the
// fourth), and the buttons reach only the modules shown.
TEST_F(MultiTexts, DriveSystemsModuleListNamesEveryModuleWithoutAColumn) {
  ASSERT_NO_FATAL_FAILURE(BuildDriveSystem());
  ASSERT_NO_FATAL_FAILURE(StartOn("DriveSystem"));
  ASSERT_NO_FATAL_FAILURE(Show());
  ASSERT_NO_FATAL_FAILURE(Connect("DriveSystem_1"));
  auto* page = dynamic_cast<CPage_21*>(Open("DriveSystem_1", "Module list"));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Note(), nullptr);
  EXPECT_TRUE(page->Note()->isVisible());
  const QString note = page->Note()->text();
  for (const char* module : {"Rectifier_1", "Inverter_5", "Servo_6"})
    EXPECT_TRUE(note.contains(module)) << note.toStdString();
  for (const char* module : {"Rectifier_2", "Inverter_3", "Inverter_4"})
    EXPECT_FALSE(note.contains(module)) << note.toStdString();
  for (auto& [key, m] : modules) m.watch->ClearWrites();
  for (CZelkButton* b : page->Buttons()) {
    if (b->isEnabled()) ASSERT_NO_FATAL_FAILURE(ClickCentre(b));
  }
  Shot("texts-module-list");
  for (const char* key : {"DriveSystem_1/Rectifier_1", "DriveSystem_1/Inverter_5", "DriveSystem_1/Servo_6"})
    EXPECT_TRUE(WritesTo(key, CPage_21::kCommandRegister).empty()) << key;
}

// KelqRack's Modules page: every button reads "No command" (no Kelq module
// takes a command at 0x7001): a sentence under the buttons says why, where
// no button or label covers it, and no click writes the register.
TEST_F(MultiTexts, KelqRacksModulesSayWhyTheirButtonsSendNothing) {
  ASSERT_NO_FATAL_FAILURE(BuildKelqRack());
  ASSERT_NO_FATAL_FAILURE(StartOn("KelqRack"));
  ASSERT_NO_FATAL_FAILURE(Show());
  ASSERT_NO_FATAL_FAILURE(Connect("KQ-Rack_A"));
  auto* page = dynamic_cast<CPage_21*>(Open("KQ-Rack_A", "Modules"));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Reason(), nullptr);
  EXPECT_TRUE(page->Reason()->isVisible());
  EXPECT_EQ(page->Reason()->text(), LanText(CPage_21::kTextNoCommandWhy));
  int below = 0;
  for (CZelkButton* b : page->Buttons()) {
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(b->geometry().intersects(page->Reason()->geometry())) << b->text().toStdString();
    below = std::max(below, b->geometry().bottom());
  }
  EXPECT_GT(page->Reason()->y(), below);
  for (CZelkStatic* l : page->Labels())
    if (l->isVisible()) EXPECT_FALSE(l->geometry().intersects(page->Reason()->geometry()));
  // The sentence shows whole in its room.
  const QRect need = page->Reason()->fontMetrics().boundingRect(QRect(0, 0, page->Reason()->width(), 100000),
                                                                Qt::TextWordWrap, page->Reason()->text());
  EXPECT_LE(need.height(), page->Reason()->height());
  Shot("texts-modules");
  for (auto& [key, m] : modules)
    EXPECT_TRUE(m.watch->WritesTo(CPage_21::kCommandRegister).empty()) << key.toStdString();
}

// ---- the PDO mapping page --------------------------------------------------------------------

// Drive470's PDO mapping: the read of all drives holds the window; once it
// is given back every label of the page is drawn in its own colour again
// (not the disabled grey), and each choice of an entry names its code.
TEST_F(MultiTexts, Drive470sMappingPageDrawsItsLabelsAndNamesItsChoices) {
  ASSERT_NO_FATAL_FAILURE(BuildDrive470());
  ASSERT_NO_FATAL_FAILURE(StartOn("Drive470"));
  ASSERT_NO_FATAL_FAILURE(Show());
  ASSERT_NO_FATAL_FAILURE(Connect("TQ470_1"));
  auto* host = dynamic_cast<CPage_29*>(Open("TQ470_1", "PDO mapping"));
  ASSERT_NE(host, nullptr);
  ASSERT_NE(host->Desk(), nullptr);
  CMappingDeskDlg* page = host->Desk()->Page();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(WaitFor([page] { return page->Model()->CountOnline() == 3; }, kLongWaitMs));
  QWidget* readAll = GetDlgItem(page, pdokit::kReadAll);
  ASSERT_NO_FATAL_FAILURE(ClickCentre(readAll));
  ASSERT_TRUE(WaitFor([&] { return !page->Controller()->CommProc()->IsBusy() && Frame()->isEnabled(); }, kLongWaitMs));
  ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }));
  EXPECT_GT(modules.at("TQ470_1/Inverter_2").drive->Reads(0x1D00), 0) << "the drives were read";
  page->repaint();
  QApplication::processEvents();
  QStringList grey;
  for (CZelkStatic* l : page->findChildren<CZelkStatic*>())
    if (l->isVisible() && l->isEnabled() && l->m_skin.m_nState == SKIN_DISABLED) grey << l->text();
  EXPECT_TRUE(grey.isEmpty()) << grey.join(" | ").toStdString();
  // Each choice of an entry of the inverter (drive 2, clicked) names its
  // code, as the module's definitions do.
  QTest::mouseClick(page->Controls().radios[1], Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(page->Model()->selectedSlot, 1);
  int named = 0;
  for (const auto& group : page->Controls().combos)
    for (CZelkComboBox* combo : group)
      for (int i = 0; i < combo->count(); ++i) {
        const QString number = combo->itemText(i).section(QLatin1Char(' '), 0, 0);
        if (number == QLatin1String("NULL")) continue;
        const CFunCode* code = Code("TQ470_1", "Inverter_2", number);
        if (!code) continue;
        EXPECT_EQ(combo->itemData(i, Qt::ToolTipRole).toString(), code->name.trimmed()) << number.toStdString();
        ++named;
      }
  EXPECT_GT(named, 0);
  Shot("texts-mapping");
}

// ---- states by their meaning -----------------------------------------------------------------

// IORack's topology, with the first module initialising (U0-05 = 0): its
// run status and its module state read "Initialising", as the monitor shows
// them, not the raw 0; the module information shows the state by its
// meaning too.
TEST_F(MultiTexts, IORackShowsTheModulesStateByItsMeaning) {
  ASSERT_NO_FATAL_FAILURE(BuildIORack());
  ASSERT_NO_FATAL_FAILURE(StartOn("IORack"));
  ASSERT_NO_FATAL_FAILURE(Show());
  ASSERT_TRUE(modules.at("BM-Rack_A/BM-IO16_1").station->Model().SetValue(0x3005, 0));
  ASSERT_TRUE(modules.at("BM-Rack_A/BM-IO16_2").station->Model().SetValue(0x3005, 1));
  ASSERT_NO_FATAL_FAILURE(Connect("BM-Rack_A"));
  const CFunCode* state = Code("BM-Rack_A", "BM-IO16_1", "U0-05");
  ASSERT_NE(state, nullptr);
  ASSERT_GE(state->options.size(), 2u);
  const QString initialising = state->options[0].text;
  auto* home = dynamic_cast<CPage_13*>(Open("BM-Rack_A", "Home page"));
  ASSERT_NE(home, nullptr);
  CZelkButton* topology = nullptr;
  for (CZelkButton* b : home->findChildren<CZelkButton*>())
    if (GetDlgCtrlID(b) == CPage_13::kTopologyButtonId) topology = b;
  ASSERT_NO_FATAL_FAILURE(ClickCentre(topology));
  ASSERT_NE(home->Topology(), nullptr);
  const auto line = [&](const QString& start) {
    home->Topology()->repaint();
    const auto boxes = home->Topology()->DrawnBoxes();
    if (boxes.empty()) return QString();
    for (const QString& l : boxes[0].lines)
      if (l.startsWith(start) || l.contains(QStringLiteral("\n") + start)) return l;
    return QString();
  };
  const QString run = LanText(CDevTopo::kTextRunStatus) + ": ";
  EXPECT_TRUE(WaitFor([&] { return line(run) == run + initialising && line("U0-05").endsWith(": " + initialising); }))
      << line(run).toStdString() << " / " << line("U0-05").toStdString();
  Shot("texts-topology");

  auto* info = Open("BM-Rack_A", "BM-IO16_2/Module information");
  ASSERT_NE(info, nullptr);
  auto* form = dynamic_cast<CFlowForm*>(info->GetCurrentForm());
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->FlowPage(), nullptr);
  const QString operational = state->options[1].text;
  EXPECT_TRUE(WaitFor([&] {
    form->RedrawLiveElements();
    auto* combo = dynamic_cast<CFlowComboBox*>(form->FlowPage()->Element(23));
    return combo && combo->Window() && combo->Window()->currentText().contains(operational);
  })) << "the module state by its meaning";
  Shot("texts-module-information");
}

// DriveSystem's topology online: each module box reaches below the last
// status row it draws.
TEST_F(MultiTexts, DriveSystemsTopologyDrawsEveryRowInsideItsBox) {
  ASSERT_NO_FATAL_FAILURE(BuildDriveSystem());
  ASSERT_NO_FATAL_FAILURE(StartOn("DriveSystem"));
  ASSERT_NO_FATAL_FAILURE(Show());
  ASSERT_NO_FATAL_FAILURE(Connect("DriveSystem_1"));
  auto* home = dynamic_cast<CPage_13*>(Open("DriveSystem_1", "Home page"));
  ASSERT_NE(home, nullptr);
  CZelkButton* topology = nullptr;
  for (CZelkButton* b : home->findChildren<CZelkButton*>())
    if (GetDlgCtrlID(b) == CPage_13::kTopologyButtonId) topology = b;
  ASSERT_NO_FATAL_FAILURE(ClickCentre(topology));
  ASSERT_NE(home->Topology(), nullptr);
  // Every online module's status read once.
  ASSERT_TRUE(WaitFor(
      [&] {
        home->Topology()->repaint();
        const auto boxes = home->Topology()->DrawnBoxes();
        int read = 0;
        for (const auto& b : boxes) read += b.online && b.lines.size() > 6 ? 1 : 0;
        return boxes.size() == 6 && read == 6;
      },
      kLongWaitMs));
  for (const auto& b : home->Topology()->DrawnBoxes()) {
    EXPECT_TRUE(b.box.contains(b.text)) << b.lines.value(0).toStdString() << ": rows down to " << b.text.bottom()
                                        << ", box to " << b.box.bottom();
  }
  Shot("texts-topology");
}

// ---- the WN wizard's units -------------------------------------------------------------------

// Steps 3 to 5 of the WN wizard: the bus voltage and the motor ratings
// beside their values name the units their codes have, and the values are
// the module's.
TEST_F(MultiTexts, TheWNWizardsValuesCarryTheirUnits) {
  ASSERT_NO_FATAL_FAILURE(BuildWNSystem());
  ASSERT_NO_FATAL_FAILURE(StartOn("WNSystem"));
  ASSERT_NO_FATAL_FAILURE(Show());
  ASSERT_NO_FATAL_FAILURE(Connect("WN-Sys_A"));
  auto* page = dynamic_cast<CPage_WNTrialRun*>(Open("WN-Sys_A", "Commissioning wizard"));
  ASSERT_NE(page, nullptr);
  CWNFastDebug* wizard = page->Wizard();
  ASSERT_NE(wizard, nullptr);
  const CFunCode* bus = Code("WN-Sys_A", "WN-M_4_Rectifier", "U0-01");
  const CFunCode* power = Code("WN-Sys_A", "WN-M_1_Hoist", "F1-01");
  ASSERT_NE(bus, nullptr);
  ASSERT_NE(power, nullptr);
  ASSERT_FALSE(bus->unit.isEmpty());
  ASSERT_FALSE(power->unit.isEmpty());
  const auto labelOf = [&](int step, int id) {
    QWidget* stepPage = wizard->StepPage(step);
    if (!stepPage) return QString();
    for (CZelkStatic* s : stepPage->findChildren<CZelkStatic*>())
      if (GetDlgCtrlID(s) == id && s->isVisible()) return s->text();
    return QString();
  };
  const auto skip = [&] {
    QAbstractButton* next = wizard->SwitchButton(CTrialRunBase::kSkipButton);
    ASSERT_NE(next, nullptr);
    ClickCentre(next);
  };
  for (int step = 0; step < 2; ++step) ASSERT_NO_FATAL_FAILURE(skip());
  EXPECT_TRUE(labelOf(2, 0x3106).contains("(" + bus->unit + ")")) << labelOf(2, 0x3106).toStdString();
  ASSERT_NO_FATAL_FAILURE(skip());
  EXPECT_TRUE(labelOf(3, 0x3105).contains("(" + bus->unit + ")")) << labelOf(3, 0x3105).toStdString();
  ASSERT_NO_FATAL_FAILURE(skip());
  EXPECT_TRUE(labelOf(4, 0x3510).contains("(" + power->unit + ")")) << labelOf(4, 0x3510).toStdString();
  Shot("texts-wn-motor");
}

}  // namespace
