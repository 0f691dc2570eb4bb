// Step 11 of the WN wizard: the fieldbus of every module of the device (Modbus, or
// Profibus-DP with its PZD mapping), written when the step is left, and the
// saving of the commissioning results.
#include <QComboBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>

#include "certificate/userinterface.h"
#include "paramcatalog/funcodeinterface.h"
#include "servopages.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "wnpages.h"
#include "wntexts.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkstatic.h"

namespace trialrun {

// Runs every modal dialog opened in this file. The reference is to one function-local object, so
// assigning another function to its run member makes each later dialog go through that function
// instead of DoModal, and the callers only look at the returned result.
WNModals& Modals() {
  static WNModals modals{[](CDialog& d) { return static_cast<int>(d.DoModal()); }};
  return modals;
}

namespace {

// More than a row count: the "<<" buttons take the ids 0x2100 to 0x2109 and the ">>" buttons start
// at 0x210A, and the write list fills FA-20 to FA-29 right before the read list's FA-30. An
// eleventh row would collide in both places, and FillList counts its 12 rows (two fixed plus these
// ten) by itself.
constexpr int kPzdRows = 10;         // PZD3 .. PZD12
constexpr int kMinNumberLength = 5;  // "F0-08": a parameter, not a group

// Null when the page has no control of that id or the control is of another type; the same holds
// for TreeOf.
QComboBox* Combo(const QWidget* page, int id) { return dynamic_cast<QComboBox*>(GetDlgItem(page, id)); }
QTreeWidget* TreeOf(const QWidget* page, int id) { return dynamic_cast<QTreeWidget*>(GetDlgItem(page, id)); }

QTreeWidget* AddList(QWidget* page, int id, const QRect& r) {
  auto* t = new QTreeWidget(page);
  SetDlgCtrlID(t, id);
  t->setGeometry(r);
  t->setRootIsDecorated(false);
  t->setColumnCount(2);
  t->show();
  return t;
}

}  // namespace

// ---- Modbus -------------------------------------------------------------------------------

CWNModBusDlg::CWNModBusDlg(CWNModules* modules, int module) : CWNPage(modules), m_nModule(module) {
  // The module number in the object name keeps the pages of the several modules apart under their
  // common parent.
  setObjectName(QStringLiteral("CWNModBusDlg%1").arg(module));
}

void CWNModBusDlg::BuildTemplate(int) {
  const int labels[3] = {55400, 55401, 55402};
  for (int i = 0; i < 3; ++i) {
    // The edits get the ids 2627, 2628 and 2629 in this order; InitControls and Apply pair the
    // same ids with FA-08, FA-09 and FA-10, so the three places must change together.
    AddStatic(0x3600 + i, QRect(20, 20 + 34 * i, 100, 22), LanText(labels[i]));
    AddEdit(2627 + i, QRect(120, 18 + 34 * i, 100, 24));
  }
}

void CWNModBusDlg::InitControls() {
  ShowCode(2627, QStringLiteral("FA-08"), m_nModule);
  ShowCode(2628, QStringLiteral("FA-09"), m_nModule);
  ShowCode(2629, QStringLiteral("FA-10"), m_nModule);
}

// Writes to this page's own module only. The returned numbers carry no module; CanSwitch puts it
// in front of them.
QStringList CWNModBusDlg::Apply() { return WriteTexts({{2627, "FA-08"}, {2628, "FA-09"}, {2629, "FA-10"}}, m_nModule); }

// ---- Profibus-DP ----------------------------------------------------------------------------

CWNProfiBusDlg::CWNProfiBusDlg(CWNModules* modules, int module) : CWNPage(modules), m_nModule(module) {
  setObjectName(QStringLiteral("CWNProfiBusDlg%1").arg(module));
}

void CWNProfiBusDlg::BuildTemplate(int) {
  AddStatic(0x3600, QRect(20, 8, 100, 22), LanText(55400));
  // The same ids and codes as on the Modbus page (2627 for FA-08, 2629 for FA-10); 2628 with FA-09
  // has no field here and is not written by this page.
  AddEdit(2627, QRect(120, 6, 80, 24));
  AddStatic(0x3601, QRect(220, 8, 100, 22), LanText(55402));
  AddEdit(2629, QRect(320, 6, 80, 24));
  AddList(this, kWriteList, QRect(20, 40, 240, 200));
  AddList(this, kReadList, QRect(290, 40, 240, 200));
  // Both open the list's editor (nothing is read from the drive there).
  AddButton(kEditWrite, QRect(70, 246, 140, 26), LanText(55403))->SetBlueStyle();
  AddButton(kEditRead, QRect(340, 246, 140, 26), LanText(55404))->SetBlueStyle();
}

void CWNProfiBusDlg::InitControls() {
  ShowCode(2627, QStringLiteral("FA-08"), m_nModule);
  ShowCode(2629, QStringLiteral("FA-10"), m_nModule);
  for (int id : {kWriteList, kReadList}) {
    QTreeWidget* t = TreeOf(this, id);
    t->setHeaderLabels({QStringLiteral("PZD"), LanText(kTextWnPzdColumn)});
    t->setColumnWidth(1, 180);
    // The rows have to be there before the first column is fitted to its contents below.
    FillList(id);
    // The first column as wide as "PZD12" needs, the name column the rest.
    t->resizeColumnToContents(0);
    t->setColumnWidth(0, std::max(40, t->columnWidth(0)));
  }
}

// Rebuilds one list from the page's pointer array, without a request to the drive. Called at the
// start and again after the mapping dialog ended with OK.
void CWNProfiBusDlg::FillList(int listId) {
  QTreeWidget* t = TreeOf(this, listId);
  if (!t) return;
  t->clear();
  CFunCode* const* list = listId == kWriteList ? m_WriteList : m_ReadList;
  for (int r = 0; r < 12; ++r) {
    QString second;
    // PZD1 and PZD2 are fixed and have no place in the array, hence the shift by two: r = 2 is
    // labelled PZD3 and shows list[0], r = 11 is labelled PZD12 and shows list[9]. A null entry
    // leaves the name empty.
    if (r == 0) second = QStringLiteral("20-00");
    else if (r == 1) second = QStringLiteral("10-00");
    else if (list[r - 2]) second = list[r - 2]->GetFunCodeName();
    t->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("PZD%1").arg(r + 1), second}));
  }
}

// Sends the two edits first, then both mappings, and gathers the numbers that were refused. It
// goes on after a failure, so one refused code does not keep the others from being written.
QStringList CWNProfiBusDlg::Apply() {
  QStringList failed = WriteTexts({{2627, "FA-08"}, {2629, "FA-10"}}, m_nModule);
  // Codes the module's set lacks ("20-10", "10-10" on most models) are left out.
  const auto write = [&](const QString& number, int value) {
    // Without this look-up WriteValue would answer -1 for a code the model does not have, and the
    // user would be told of a failure that is none.
    if (!M().Find(m_nModule, number)) return;
    if (M().WriteValue(number, value, m_nModule) != 0) failed << number;
  };
  // Writes one mapping: the two fixed codes, then ten codes counted up from `first`. With first =
  // 20, row 0 (PZD3) goes to FA-20 and row 9 (PZD12) to FA-29. The value is the register address
  // of the chosen code, not its content; an empty row is written as 0, so a mapping the drive held
  // there before is overwritten too.
  const auto lists = [&](int first, CFunCode* const* list) {
    write(QStringLiteral("20-10"), 2000);
    write(QStringLiteral("10-10"), 1000);
    for (int i = 0; i < kPzdRows; ++i)
      write(QStringLiteral("FA-%1").arg(first + i, 2, 10, QLatin1Char('0')),
            list[i] ? static_cast<int>(list[i]->regAddr) : 0);
  };
  lists(20, m_WriteList);
  lists(30, m_ReadList);
  return failed;
}

LRESULT CWNProfiBusDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_BUTTON_UP) {
    if (wParam == kEditWrite || wParam == kEditRead) {
      CFunCode** list = wParam == kEditWrite ? m_WriteList : m_ReadList;
      // The dialog gets the page's own array, but changes it only on OK. After Cancel the array is
      // as before and the list needs no refill.
      CWNPzdSet dialog(m_pModules, list, m_nModule, this);
      if (Modals().run(dialog) == IDOK) FillList(wParam == kEditWrite ? kWriteList : kReadList);
    }
    return 0;
  }
  return CWNPage::OnMessage(msg, wParam, lParam);
}

// ---- the PZD mapping dialog ------------------------------------------------------------------

CWNPzdSet::CWNPzdSet(CWNModules* modules, CFunCode** list, int module, QWidget* parent)
    : CWNPage(modules), m_pList(list), m_nModule(module) {
  // The base constructor takes no parent, so the parent and the dialog window flag are set here.
  setParent(parent, Qt::Dialog);
  setObjectName(QStringLiteral("CWNPzdSet"));
  setWindowTitle(LanText(55405));
  // The rows are edited in a working copy, which is what lets Cancel drop them. The entries point
  // to codes of the module's set; the dialog copies the pointers and frees none of them.
  if (list)
    for (int i = 0; i < kPzdRows; ++i) m_Work[i] = list[i];
  resize(440, 360);
  // The qualified name states what a call from a constructor does anyway: the virtual call would
  // not reach a derived class.
  CWNPzdSet::BuildTemplate(kTemplate);  // a modal dialog: its controls before the dialog runs
}

void CWNPzdSet::BuildTemplate(int) {
  for (int i = 0; i < kPzdRows; ++i) {
    const int y = 30 + 27 * i;
    AddStatic(0x3000 + i, QRect(50, y, 45, 22), QString());
    // Disabled because a row must hold a code of the set: it changes only through "<<", which
    // opens the parameter tree, and ">>", which empties it.
    AddEdit(0x2700 + i, QRect(105, y, 200, 22))->setEnabled(false);
    AddButton(0x2100 + i, QRect(315, y, 40, 22), QStringLiteral("<<"))->SetBlueStyle();
    AddButton(0x210A + i, QRect(365, y, 40, 22), QStringLiteral(">>"))->SetBlueStyle();
  }
  AddButton(kOk, QRect(120, 310, 90, 28), LanText(55406))->SetBlueStyle();
  AddButton(kCancel, QRect(230, 310, 90, 28), LanText(55407))->SetBlueStyle();
}

void CWNPzdSet::InitControls() {
  for (int i = 0; i < kPzdRows; ++i) {
    SetText(0x3000 + i, QStringLiteral("PZD%1").arg(i + 3));
    SetText(0x2700 + i, m_Work[i] ? m_Work[i]->GetFunCodeName() : QString());
  }
}

// Puts the code of that number into a row of the working copy. An unbound module or an unknown
// number empties the row instead of keeping the old code. Other rows are not looked at, so one
// code may stand in several of them.
void CWNPzdSet::Choose(int row, const QString& number) {
  if (row < 0 || row >= kPzdRows) return;
  m_Work[row] = M().Set(m_nModule) ? M().Set(m_nModule)->GetFunCodePtrByNum(number) : nullptr;
  SetText(0x2700 + row, m_Work[row] ? m_Work[row]->GetFunCodeName() : QString());
}

void CWNPzdSet::ClearRow(int row) {
  if (row < 0 || row >= kPzdRows) return;
  // Null marks the row as unused; after OK the page's Apply writes 0 for it.
  m_Work[row] = nullptr;
  SetText(0x2700 + row, QString());
}

// Copies the rows back before the dialog ends, since the caller refills its list as soon as it
// sees IDOK. Nothing goes to the drive here; that waits for the page's Apply when the step is
// left.
void CWNPzdSet::Ok() {
  if (m_pList)
    for (int i = 0; i < kPzdRows; ++i) m_pList[i] = m_Work[i];
  EndDialog(IDOK);
}

void CWNPzdSet::Cancel() { EndDialog(IDCANCEL); }

LRESULT CWNPzdSet::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Buttons in the notice range post both notices: the button-up one is handled.
  if (msg == WM_ZELK_BUTTON_UP) {
    // The row follows from the button id: 0x2103 chooses for row 3 (PZD6), 0x210D clears the same
    // row.
    const int id = static_cast<int>(wParam);
    if (id == kOk) Ok();
    else if (id == kCancel) Cancel();
    else if (id >= 0x2100 && id < 0x2100 + kPzdRows) {
      CWNFCodeWnd tree(m_pModules, m_nModule, this);
      // The row keeps its code when the tree was cancelled or came back without a choice.
      if (Modals().run(tree) == IDOK && !tree.Chosen().isEmpty()) Choose(id - 0x2100, tree.Chosen());
    } else if (id >= 0x210A && id < 0x210A + kPzdRows) {
      ClearRow(id - 0x210A);
    }
    return 0;
  }
  if (msg == WM_ZELK_NOTIFY) return 0;
  return CWNPage::OnMessage(msg, wParam, lParam);
}

// ---- the parameter tree ------------------------------------------------------------------------

CWNFCodeWnd::CWNFCodeWnd(CWNModules* modules, int module, QWidget* parent) : CWNPage(modules), m_nModule(module) {
  setParent(parent, Qt::Dialog);
  setObjectName(QStringLiteral("CWNFCodeWnd"));
  setWindowTitle(LanText(55408));
  resize(360, 420);
  CWNFCodeWnd::BuildTemplate(kTemplate);
}

void CWNFCodeWnd::BuildTemplate(int) {
  auto* tree = new QTreeWidget(this);
  SetDlgCtrlID(tree, kTree);
  tree->setHeaderHidden(true);
  tree->setGeometry(25, 15, 305, 325);
  tree->setStyleSheet(QStringLiteral("QTreeWidget { background: rgb(255,255,255); color: rgb(48,69,105); }"));
  tree->show();
  // An emptied selection runs the loop zero times, so the last choice stays in m_strChosen;
  // selecting a group row clears it through Select.
  connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
    for (QTreeWidgetItem* i : Tree()->selectedItems()) Select(i);
  });
  // A double click on a parameter both chooses it and closes the dialog. On a group row Select
  // leaves the choice empty, so the dialog stays open.
  connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* i) {
    Select(i);
    if (!m_strChosen.isEmpty()) EndDialog(IDOK);
  });
  AddButton(kOk, QRect(80, 360, 90, 28), LanText(55406))->SetBlueStyle();
  AddButton(kCancel, QRect(190, 360, 90, 28), LanText(55407))->SetBlueStyle();
}

QTreeWidget* CWNFCodeWnd::Tree() const { return TreeOf(this, kTree); }

void CWNFCodeWnd::InitControls() {
  FillTree();
  Tree()->setGeometry(10, 10, width() - 20, height() - 65);
}

// Builds the two-level tree of groups and parameters in one pass over the module's set. An unbound
// module leaves the tree empty.
void CWNFCodeWnd::FillTree() {
  QTreeWidget* tree = Tree();
  tree->clear();
  CFunCodeInterface* set = M().Set(m_nModule);
  if (!set) return;
  const int level = CSingleton<CUserInterface>::Instance()->GetCurUserLimit();
  QTreeWidgetItem* root = nullptr;
  QString group;
  const int n = static_cast<int>(set->GetFunCodeCount());
  for (int i = 0; i < n; ++i) {
    const CFunCode* c = set->GetFunCodePtrByIndex(i);
    // Codes above the user's level are left out, those at the level are shown. As this comes
    // before the group row is made, a group with no visible code does not appear at all.
    if (!c || c->accessLevel > level) continue;
    // A new group row starts whenever the group number differs from that of the last shown code,
    // so the set must list the codes of a group together; a group met again later would get a
    // second row. The test of root covers the first code, even if its group number is empty like
    // the initial `group`.
    if (!root || c->groupNumber != group) {
      root = new QTreeWidgetItem(tree, {c->GetFunCodeGroupName()});
      group = c->groupNumber;
    }
    new QTreeWidgetItem(root, {c->GetFunCodeName()});
  }
}

// Takes the number from the row's text, up to the first blank: a text starting "F0-08 " gives
// "F0-08", five characters and accepted, while one starting "F0 " gives two characters and clears
// the choice. It relies on the code names beginning with the number and a blank.
void CWNFCodeWnd::Select(QTreeWidgetItem* item) {
  const QString text = item ? item->text(0) : QString();
  const QString number = text.section(QLatin1Char(' '), 0, 0);
  m_strChosen = number.size() >= kMinNumberLength ? number : QString();
}

void CWNFCodeWnd::Ok() {
  // Without a parameter chosen the dialog warns and stays open, so IDOK comes with a number.
  if (m_strChosen.isEmpty()) {
    CMessageBoxService::Instance()->Show(this, LanText(kTextWnChooseCode), QString(), MB_OK | MB_ICONWARNING,
                                         kTextWnChooseCode);
    return;
  }
  EndDialog(IDOK);
}

LRESULT CWNFCodeWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_BUTTON_UP) {
    if (wParam == kOk) Ok();
    else if (wParam == kCancel) EndDialog(IDCANCEL);
    return 0;
  }
  return CWNPage::OnMessage(msg, wParam, lParam);
}

// ---- the communication page -------------------------------------------------------------------

CWNBusSetDlg::CWNBusSetDlg(CWNModules* modules, const QString& device) : CWNPage(modules) {
  m_strDevice = device;
  setObjectName(QStringLiteral("CWNBusSetDlg"));
}

void CWNBusSetDlg::BuildTemplate(int) {
  AddRadio(kModbus, QRect(40, 20, 120, 22), QStringLiteral("Modbus"));
  AddRadio(kProfibus, QRect(170, 20, 140, 22), QStringLiteral("Profibus-DP"));
  AddStatic(0x3700, QRect(40, 56, 80, 22), LanText(55409));
  AddCombo(kBaud, QRect(120, 54, 120, 24));
  AddStatic(0x3701, QRect(260, 56, 80, 22), LanText(55410));
  AddCombo(kFormat, QRect(340, 54, 160, 24));
  AddStatic(0x3702, QRect(520, 56, 80, 22), LanText(55411));
  AddCombo(kProtocol, QRect(600, 54, 100, 24));
  // One button per module of the project, named as the project names it.
  for (int m = 1; m <= kWnModules; ++m)
    if (M().Set(m))
      AddButton(ModuleButton(m), QRect(40 + (m - 1) * kModuleButtonStep, 92, kModuleButtonWidth, 26), ModuleLabel(m));
  // An empty static that only marks the area of the module pages; AdjustLayout gives each of them
  // its rectangle.
  AddStatic(kModuleFrame, QRect(20, 124, 760, 290), QString());
  AddButton(kSave, QRect(40, 430, 220, 30), LanText(55416));
  // The signal is clicked and not toggled: ModeControls sets the radios by setChecked, which does
  // not emit clicked, so SetMode is not entered again.
  connect(Radio(kModbus), &QRadioButton::clicked, this, [this] { SetMode(0); });
  connect(Radio(kProfibus), &QRadioButton::clicked, this, [this] { SetMode(1); });
}

// Makes both pages for each module that has a set, whatever the mode. Switching the mode or module
// only hides and shows them, so entries on a hidden page are kept. Modules without a set leave
// both pointers null, which the other methods test.
void CWNBusSetDlg::CreateControls() {
  for (int m = 1; m <= kWnModules; ++m) {
    if (!M().Set(m)) continue;
    m_Mod[m - 1] = new CWNModBusDlg(m_pModules, m);
    m_Mod[m - 1]->CreatePage(CWNModBusDlg::kTemplate, this);
    m_Profi[m - 1] = new CWNProfiBusDlg(m_pModules, m);
    m_Profi[m - 1]->CreatePage(CWNProfiBusDlg::kTemplate, this);
  }
  for (int id : {kBtnHoist, kBtnCrowd, kBtnReturn, kBtnRectifier, kBtnAux, kSave})
    if (auto* b = dynamic_cast<CZelkButton*>(GetDlgItem(this, id))) b->SetBlueStyle();
}

void CWNBusSetDlg::InitControls() {
  Combo(this, kBaud)->clear();
  // The position in each list is the value written to the drive by CanSwitch, so the order must
  // not change: "9600" is entry 5 and goes out as FA-06 = 5. The same holds for the format (FA-07)
  // and the PPO type (FA-11).
  Combo(this, kBaud)->addItems({"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"});
  Combo(this, kFormat)->clear();
  Combo(this, kFormat)
      ->addItems(
          {LanText(kTextWnParity) + QStringLiteral("(8-N-2)"), LanText(kTextWnParity + 1) + QStringLiteral("(8-E-1)"),
           LanText(kTextWnParity + 2) + QStringLiteral("(8-O-1)"), LanText(kTextWnParity) + QStringLiteral("(8-N-1)")});
  Combo(this, kProtocol)->clear();
  Combo(this, kProtocol)->addItems({"PPO1", "PPO2", "PPO3", "PPO4", "PPO5"});
  for (int id : {kBaud, kFormat, kProtocol}) Combo(this, id)->setCurrentIndex(0);
  m_Data.Init(m_pModules, m_strDevice);
  AdjustLayout();
  ShowModule(m_nModule);
  ModeControls();
}

void CWNBusSetDlg::AdjustLayout() {
  // The base goes first, because the frame's geometry is read after it and passed on to the pages.
  CWNPage::AdjustLayout();
  QWidget* frame = GetDlgItem(this, kModuleFrame);
  if (!frame) return;
  for (int m = 0; m < kWnModules; ++m) {
    if (m_Mod[m]) m_Mod[m]->setGeometry(frame->geometry());
    if (m_Profi[m]) m_Profi[m]->setGeometry(frame->geometry());
  }
}

// Shows one module's page of the present mode and hides all others. Its button is disabled, which
// marks the module shown; every other button is enabled again first.
void CWNBusSetDlg::ShowModule(int module) {
  for (int m = 0; m < kWnModules; ++m) {
    if (m_Mod[m]) m_Mod[m]->hide();
    if (m_Profi[m]) m_Profi[m]->hide();
  }
  for (int m = 1; m <= kWnModules; ++m) EnableControl(ModuleButton(m), true);
  // A number outside 1 to 5 or a module without pages ends here with no page shown and m_nModule
  // unchanged. Testing the Modbus page is enough, as the two pages are created in pairs.
  if (module < 1 || module > kWnModules || !m_Mod[module - 1]) return;
  m_nModule = module;
  EnableControl(ModuleButton(module), false);
  CWNPage* page = m_nMode == 1 ? static_cast<CWNPage*>(m_Profi[module - 1]) : m_Mod[module - 1];
  if (page) page->show();
}

void CWNBusSetDlg::ModeControls() {
  Radio(kModbus)->setChecked(m_nMode == 0);
  Radio(kProfibus)->setChecked(m_nMode == 1);
  // Baud rate and format are written only in Modbus mode, the PPO type only in Profibus mode; the
  // fields that would have no effect are disabled.
  EnableControl(kBaud, m_nMode == 0);
  EnableControl(kFormat, m_nMode == 0);
  EnableControl(kProtocol, m_nMode == 1);
}

void CWNBusSetDlg::SetMode(int mode) {
  // Set before the two calls, since both read it: one for the radios and fields, the other to pick
  // the page. It also decides which codes CanSwitch writes.
  m_nMode = mode;
  ModeControls();
  ShowModule(m_nModule);
}

// Writes the settings of the chosen bus to every module that has pages, then lets the step be
// left: the result is 1 even when codes failed or the link is down. Without a connection nothing
// is attempted and no code counts as failed. The other bus's pages are not written.
int CWNBusSetDlg::CanSwitch() {
  QStringList failed;
  const auto note = [&](int m, const QStringList& codes) {
    // The module goes in front because the same numbers occur in every module: FA-11 refused by
    // module 3 is reported as "3:FA-11".
    for (const QString& c : codes) failed << QStringLiteral("%1:%2").arg(m).arg(c);
  };
  if (M().Connected()) {
    if (m_nMode == 1) {
      // The setting common to the modules goes to all of them before the first page writes its own
      // codes; the Modbus branch keeps the same order.
      for (int m = 1; m <= kWnModules; ++m)
        if (m_Profi[m - 1] && M().WriteValue(QStringLiteral("FA-11"), Combo(this, kProtocol)->currentIndex(), m) != 0)
          note(m, {QStringLiteral("FA-11")});
      for (int m = 1; m <= kWnModules; ++m)
        if (m_Profi[m - 1]) note(m, m_Profi[m - 1]->Apply());
    } else {
      for (int m = 1; m <= kWnModules; ++m) {
        if (!m_Mod[m - 1]) continue;
        if (M().WriteValue(QStringLiteral("FA-06"), Combo(this, kBaud)->currentIndex(), m) != 0)
          note(m, {QStringLiteral("FA-06")});
        if (M().WriteValue(QStringLiteral("FA-07"), Combo(this, kFormat)->currentIndex(), m) != 0)
          note(m, {QStringLiteral("FA-07")});
      }
      for (int m = 1; m <= kWnModules; ++m)
        if (m_Mod[m - 1]) note(m, m_Mod[m - 1]->Apply());
    }
  }
  ReportFailed(kTextWnNotWritten, failed);
  return 1;
}

void CWNBusSetDlg::Save(const QString& path) {
  // An empty path means no file was chosen.
  if (path.isEmpty()) return;
  // The button stays disabled while the file is written and is enabled again whatever the result.
  EnableControl(kSave, false);
  if (m_Data.SaveToFile(path) == 0)
    CMessageBoxService::Instance()->Show(this, LanText(kTextWnSaved) + QStringLiteral("\n"), QString(),
                                         MB_OK | MB_ICONINFORMATION, kTextWnSaved);
  EnableControl(kSave, true);
}

LRESULT CWNBusSetDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_BUTTON_UP) {
    // Compares with each module's button id, so a button-up of any other control changes no page.
    for (int m = 1; m <= kWnModules; ++m)
      if (static_cast<int>(wParam) == ModuleButton(m)) ShowModule(m);
    if (wParam == kSave) Save(Dialogs().save(LanText(kTextWnSaveTitle), QString(), LanText(kTextWnDataFilter)));
    return 0;
  }
  return CWNPage::OnMessage(msg, wParam, lParam);
}

}  // namespace trialrun
