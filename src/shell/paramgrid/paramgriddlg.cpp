/*
 * Builds and runs the parameter page: a tree pane on the left, a grid pane on the right and a
 * switch button between them. The page owns the model, the panel and the controller, and lends
 * plain pointers to them to the two panes. User actions arrive as window messages, which the page
 * decodes and hands to the controller, while the panel lays out and fills the controls.
 * IFuncCodeList is the outside handle: it creates at most one page, and its later calls do nothing
 * until that has happened.
 */
#include "paramgriddlg.h"

#include "paramgrid/funccodelist.h"

#include <QKeyEvent>

#include "paramcatalog/funcode.h"
#include "projectcore/logicmanage.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/shellmsgs.h"

namespace {
constexpr int kFirstToolNotice = 0x2100;
// Both ends count, so 0x2400 to 0x2463 covers 100 combo ids.
constexpr WPARAM kFirstComboId = 0x2400;
constexpr WPARAM kLastComboId = 0x2463;
constexpr int kFirstRadio = 19200;
constexpr int kLastRadio = 19300;
constexpr int kSwitchStrip = 19;  // pixels of the switch button's strip left of the grids
}  // namespace

// Reading the header first is enough to tell the notice, since NMHDR is the first member of
// NMTREEVIEW. A selection change without a new item is swallowed; everything else goes to the base
// pane.
LRESULT CTreeDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && lParam) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->code == TVN_SELCHANGED && controller) {
      const auto* nm = reinterpret_cast<const NMTREEVIEW*>(lParam);
      if (nm->itemNew.hItem) controller->OnTreeSelChanged(nm->itemNew.hItem);
      return 0;
    }
  }
  return CPaneDlg::OnMessage(msg, wParam, lParam);
}

// Needs no device or parent yet; those come with Create. The model is made first because the panel
// and the controller both borrow it.
CParamGridDlg::CParamGridDlg(CLogicManage* logic) : logic_(logic), model_(std::make_unique<CParamListModel>()) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  panel_ = std::make_unique<CParamPanel>(model_.get());
  controller_ = std::make_unique<CFuncListProc>(model_.get());
  controller_->SetPanel(panel_.get());
  controller_->SetLogic(logic_);
  switch_ = new CClickSwitchPicBtn(this);
  SetDlgCtrlID(switch_, kSwitchId);
  panel_->SetSwitchButton(switch_);
}

CParamGridDlg::~CParamGridDlg() {
  // Unsubscribes only if Create got as far as registering, and does so before anything a drive
  // notice would use is gone.
  if (registered_) Logic()->RemoveSubScriberForDriveState(this);
  // The panes, grids and controls are child widgets and go with the window;
  // the controller and the panel go before the model they borrow.
  controller_.reset();
  panel_.reset();
}

CLogicManage* CParamGridDlg::Logic() const { return logic_ ? logic_ : CSingleton<CLogicManage>::Instance(); }

// The order matters: the panes get their pointers before the panel builds controls in them, and
// the device is loaded before the combos are filled, because the first module shown is read from
// combo 0.
void CParamGridDlg::Create(QWidget* parent, const QString& device, IDeviceManage* db) {
  setParent(parent);
  model_->SetDeviceName(device);
  model_->SetDeviceDatabase(db);
  // WM_CREATE: the panes, the device, the controls.
  treeDlg_ = new CTreeDlg(this);
  listDlg_ = new CListDlg(this);
  for (CPaneDlg* pane : {static_cast<CPaneDlg*>(treeDlg_), static_cast<CPaneDlg*>(listDlg_)}) {
    pane->panel = panel_.get();
    pane->model = model_.get();
    pane->controller = controller_.get();
  }
  treeDlg_->SetLayout([this](const QRect& r) { panel_->LayoutTree(r); });
  listDlg_->SetLayout([this](const QRect& r) { panel_->LayoutGrid(r); });
  panel_->SetParents(this, treeDlg_, listDlg_);
  // User codes are loaded only on top of a device that loaded.
  if (model_->LoadDevice()) model_->LoadUserCodes();
  model_->LoadExcludeGroups();
  // The pictures come from the icon folder of the logic this page was given.
  model_->SetIconFolder(Logic()->GetIconFolderPath());
  panel_->CreateControls();
  // OnInitDialog.
  Logic()->RegisterSubscriberForDriveState(this);
  registered_ = true;
  panel_->SetPageHandle(HWND(this));
  model_->SetPageWindow(HWND(this));
  panel_->SetToolTexts();
  panel_->SetLabelTexts();
  treeDlg_->show();
  listDlg_->show();
  panel_->FillCombos();
  controller_->ShowModule(panel_->GetComboText(0), 1);
  LayoutPanes();
}

// Does nothing before Create has made the panes. With the tree hidden its width counts as 0, so
// the list moves left to 20 pixels from the edge, which leaves room for the switch.
void CParamGridDlg::LayoutPanes() {
  if (!treeDlg_ || width() <= 1) return;
  QRect r = rect();
  r.setTop(r.top() + kTopBand);
  r.setBottom(r.bottom() - kBottomBand);
  const int tree = switch_->ShowsPictureA() ? kTreeWidth : 0;
  treeDlg_->setGeometry(r.left(), r.top(), tree, r.height());
  treeDlg_->setVisible(tree > 0);
  const int listLeft = r.left() + tree + 20;
  // QRect::right() is the last pixel inside, hence the + 1; the width is held at 0 when the window
  // is narrower than the tree and strip.
  listDlg_->setGeometry(listLeft, r.top(), std::max(0, r.right() + 1 - listLeft), r.height());
  int top = r.top();
  int bottom = r.bottom() + 1;
  const int height = bottom - top;
  // A taller strip is centred. With 5 pixels to spare, 2 go above and 2 below, and the button ends
  // up 1 pixel over the maximum.
  if (height >= kSwitchMaxHeight) {
    top += (height - kSwitchMaxHeight) / 2;
    bottom -= (height - kSwitchMaxHeight) / 2;
  }
  // With left 0 and tree width T, the button covers T + 1 to T + 18 and the list starts at T + 20,
  // so one pixel stays free on each side.
  switch_->setGeometry(listLeft - kSwitchStrip, top, kSwitchStrip - 1, bottom - top);
}

void CParamGridDlg::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (width() > 1 && panel_->LayoutToolStrip(rect())) LayoutPanes();
}

void CParamGridDlg::keyPressEvent(QKeyEvent* e) {
  // Accepting these keys stops Qt from passing them on to the parent widget.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

// Takes either a control id or a bare combo index: 0x2401 and 1 both mean combo 1. Other combos,
// and a combo with nothing selected, are ignored.
void CParamGridDlg::OnComboChanged(WPARAM wParam) {
  const int combo = wParam >= kFirstComboId && wParam <= kLastComboId ? static_cast<int>(wParam - kFirstComboId)
                                                                      : static_cast<int>(wParam);
  if (combo < 0 || combo > 1 || panel_->GetComboSel(combo) < 0) return;
  if (combo == 0) {
    // A new module needs the filter applied, its codes shown and the grid laid out again; combo 1
    // changes the filter alone.
    controller_->ApplyFilter(panel_->GetFilterSel(), 0);
    controller_->ShowModule(panel_->GetComboText(0), 0);
    if (listDlg_) panel_->LayoutGrid(listDlg_->rect());
  } else {
    controller_->ApplyFilter(panel_->GetFilterSel(), 1);
  }
}

void CParamGridDlg::OnExcludeRadio(int id) {
  // Ids run through the choices in blocks of kRadiosPerChoice, so 19200 + kRadiosPerChoice is
  // choice 1, option 0.
  const int offset = id - kFirstRadio;
  const int choice = offset / CParamListModel::kRadiosPerChoice;
  const int option = offset % CParamListModel::kRadiosPerChoice;
  // The first option ("every group") is a choice like the others.
  controller_->SetChoiceOption(choice, option);
  auto* choices = model_->GetCurExplanFunctions();
  if (!choices || choice >= static_cast<int>(choices->size())) return;
  const auto& radios = (*choices)[static_cast<size_t>(choice)]->radios;
  // Sets every radio of this choice, so exactly the chosen one stays checked; other choices keep
  // theirs.
  for (size_t k = 0; k < radios.size(); ++k) radios[k]->setChecked(static_cast<int>(k) == option);
}

LRESULT CParamGridDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ZELK_NOTIFY: {
      // Signed arithmetic makes ids below the first notice negative, so the range test drops them;
      // 0x2103 runs operation 3.
      const int n = static_cast<int>(wParam) - kFirstToolNotice;
      if (n >= 0 && n < CFuncListProc::kOperationCount) controller_->RunOperation(n);
      return 0;
    }
    case WM_ZELK_COMBO_SELCHANGE: OnComboChanged(wParam); return 0;
    case WM_COMMAND: {
      const int id = LOWORD(static_cast<DWORD>(wParam));
      if (id >= kFirstRadio && id <= kLastRadio) OnExcludeRadio(id);
      return 0;
    }
    case kMsgRwNotify:
      // A worker that goes with the controller may deliver its last notices
      // while the page is closing: nothing is left to show them.
      if (!controller_) return 0;
      // lParam is a pointer to the sender's list, which must stay alive until this message has
      // been handled.
      if (wParam == kRwListTransferred && lParam) {
        controller_->OnGroupTransferred(reinterpret_cast<const std::vector<CFunCode*>*>(lParam));
      } else if (wParam == kRwUploadEnded || wParam == kRwDownloadEnded) {
        controller_->OnTransferEnded(wParam, lParam);
      }
      return 0;
    case WM_ZELK_ADD_MONITOR_CODE:
      // The parent is told only when the controller reports the code as added.
      if (lParam && controller_->AddMonitorCode(reinterpret_cast<CFunCode*>(lParam))) {
        PostMessage(HWND(parentWidget()), WM_ZELK_MONITOR_CHANGED, 0, 0);
      }
      return 0;
    case WM_ZELK_ADD_CUSTOM_CODE:
      // The custom group is rebuilt only after a successful add, and likewise after a delete.
      if (lParam && controller_->AddCustomCode(reinterpret_cast<CFunCode*>(lParam))) controller_->RebuildCustomGroup();
      return 0;
    case WM_ZELK_DEL_CUSTOM_CODE:
      if (lParam && controller_->DelCustomCode(reinterpret_cast<CFunCode*>(lParam))) controller_->RebuildCustomGroup();
      return 0;
    case WM_ZELK_TREE_SWITCH: LayoutPanes(); return 0;
    default: return DefWindowProc(this, msg, wParam, lParam);
  }
}

// The names passed in are not used: in cascade mode the module models are reloaded whole, and the
// combo is refilled after them.
void CParamGridDlg::DriveRename(QString, QString, QString) {
  if (!model_->IsCascade()) return;
  model_->LoadModuleModels();
  panel_->RefillModuleCombo();
}

// ---- IFuncCodeList ----------------------------------------------------------------------

IFuncCodeList::IFuncCodeList() = default;

IFuncCodeList::~IFuncCodeList() {
  delete page_;
  page_ = nullptr;
}

// Passing no logic makes the page fall back on the shared CLogicManage instance.
int IFuncCodeList::CreateFCodelistWnd(const QRect& rect, QWidget* parent, const QString& device, int) {
  return CreateFCodelistWnd(rect, parent, device, nullptr, nullptr);
}

// Returns 0 without a parent or when a page exists already, and leaves that page as it is. The
// rectangle is not applied here; UpdateWndSize sets the geometry.
int IFuncCodeList::CreateFCodelistWnd(const QRect&, QWidget* parent, const QString& device, CLogicManage* logic,
                                      IDeviceManage* db) {
  if (!parent || page_) return 0;
  page_ = new CParamGridDlg(logic);
  page_->Create(parent, device, db);
  page_->show();
  created_ = 1;
  return 1;
}

void IFuncCodeList::ShowWnd(int showCommand, int) {
  if (!created_) return;
  page_->setVisible(showCommand != 0);
}

void IFuncCodeList::UpdateWndSize(const QRect& rect) {
  if (!created_) return;
  page_->setGeometry(rect);
  page_->update();
}

// The change is posted, so the page shows the module only after this call has returned.
// SelectModuleByName is the variant that finishes before returning.
void IFuncCodeList::SetCurSelModule(int n) {
  if (!created_) return;
  page_->Panel()->SetComboSel(0, n);
  PostMessage(HWND(page_), WM_ZELK_COMBO_SELCHANGE, 0, 0);
}

// Returns 0 and keeps the current selection when combo 0 has no such module.
int IFuncCodeList::SelectModuleByName(const QString& module) {
  if (!created_) return 0;
  const int index = page_->Panel()->FindComboText(0, module);
  if (index < 0) return 0;
  page_->Panel()->SetComboSel(0, index);
  // Now, not posted: the module is the list's before anything else can reach it.
  SendMessage(HWND(page_), WM_ZELK_COMBO_SELCHANGE, 0, 0);
  return 1;
}

QWidget* IFuncCodeList::Window() const { return page_; }
