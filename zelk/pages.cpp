/*
 * Keeps the open pages as frames stacked above a tab bar, opens them from function entries and
 * steps between them. Each tab carries its frame's pointer as data, and a change of tab runs
 * through OnTabChanged to Activate, which tells the old frame it is left and the new one it is
 * shown. CPageProc holds a second list, by device and keys, which decides whether an entry reuses
 * a frame. A real close takes the frame out of both before it is deleted; a kept-alive frame stays
 * in both with its tab hidden.
 */
#include "pages.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "mainframe.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "projproc.h"
#include "shellopen.h"
#include "shellpage.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/colors.h"
#include "winui/msgbox.h"
#include "zelkcontrols/gradient.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/skincolors.h"

namespace {

// Where a hidden page goes: out of sight, keeping its size.
constexpr int kHiddenPosition = 2000;

}  // namespace

// ---- CPageArea ---------------------------------------------------------------------------------------

CPageArea::CPageArea(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  stack_ = new QStackedWidget(this);
  // Shown whenever there is no visible page, so the stack never has to show a frame that has left.
  empty_ = new QWidget(stack_);
  empty_->setAutoFillBackground(true);
  QPalette pal = empty_->palette();
  pal.setColor(QPalette::Window, win::ToQColor(CSkinColors::Instance()->Get(CSkinColors::PageBackground)));
  empty_->setPalette(pal);
  stack_->addWidget(empty_);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("pageTabs");
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setTabsClosable(true);
  tabs_->setDocumentMode(true);
  tabs_->setMovable(false);
  tabs_->setExpanding(false);
  tabs_->setElideMode(Qt::ElideRight);
  tabs_->setUsesScrollButtons(true);
  tabs_->setDrawBase(true);
  layout->addWidget(stack_, 1);
  layout->addWidget(tabs_);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { OnTabChanged(i); });
  connect(tabs_, &QTabBar::tabCloseRequested, this, [this](int i) {
    // close() goes through the frame's closeEvent, so a kept-alive page is hidden here and not
    // removed.
    auto* frame = static_cast<CChildFrame*>(tabs_->tabData(i).value<void*>());
    if (frame) frame->close();
  });
}

void CPageArea::AddFrame(CChildFrame* frame, const QString& title, const QIcon& icon) {
  stack_->addWidget(frame);
  // Adding the first tab makes it current at once, before its data is set, so Activate gets a null
  // frame and returns. The page appears only when the caller goes on to ActivateFrame.
  const int i = tabs_->addTab(icon, title);
  tabs_->setTabData(i, QVariant::fromValue(static_cast<void*>(frame)));
  tabs_->setTabToolTip(i, title);
}

void CPageArea::RemoveFrame(CChildFrame* frame) {
  const int i = TabOf(frame);
  // The frame is told and active_ cleared before the tab goes: removing the current tab signals a
  // change, and Activate would otherwise deactivate this frame a second time.
  if (frame == active_) {
    frame->OnMDIActivate(false);
    active_ = nullptr;
  }
  if (i >= 0) tabs_->removeTab(i);
  stack_->removeWidget(frame);
  // Still null when the signal activated nothing; with no tabs left the index is -1 and the empty
  // area is shown.
  if (!active_) {
    // The tab bar's new current tab (if any) becomes the shown page.
    OnTabChanged(tabs_->currentIndex());
  }
}

int CPageArea::TabOf(const CChildFrame* frame) const {
  for (int i = 0; i < tabs_->count(); ++i) {
    if (tabs_->tabData(i).value<void*>() == frame) return i;
  }
  return -1;
}

std::vector<CChildFrame*> CPageArea::Frames() const {
  std::vector<CChildFrame*> out;
  for (int i = 0; i < tabs_->count(); ++i) out.push_back(static_cast<CChildFrame*>(tabs_->tabData(i).value<void*>()));
  return out;
}

void CPageArea::ActivateFrame(CChildFrame* frame) {
  const int i = TabOf(frame);
  if (i < 0) return;
  // The tab has to be visible first, because OnTabChanged treats a hidden tab as no page.
  tabs_->setTabVisible(i, true);
  // Setting the index that is already current emits no signal, so the frame is activated directly.
  // This is the path of the first page added.
  if (tabs_->currentIndex() == i) Activate(frame);
  else tabs_->setCurrentIndex(i);
}

void CPageArea::ShowTab(CChildFrame* frame, bool show) {
  const int i = TabOf(frame);
  if (i < 0) return;
  tabs_->setTabVisible(i, show);
  // Hiding the current tab can already have moved the bar to another one and changed active_
  // through the signal; then nothing is left to do here.
  if (!show && frame == active_) {
    frame->OnMDIActivate(false);
    active_ = nullptr;
    // Another visible page is shown, else the empty area.
    for (int j = 0; j < tabs_->count(); ++j) {
      if (tabs_->isTabVisible(j)) {
        tabs_->setCurrentIndex(j);
        // Needed when tab j was current already and no signal came. If the signal did come,
        // Activate finds the frame active and sends no second message.
        Activate(static_cast<CChildFrame*>(tabs_->tabData(j).value<void*>()));
        return;
      }
    }
    stack_->setCurrentWidget(empty_);
  }
}

void CPageArea::OnTabChanged(int index) {
  if (index < 0 || !tabs_->isTabVisible(index)) {
    if (active_) active_->OnMDIActivate(false);
    active_ = nullptr;
    stack_->setCurrentWidget(empty_);
    return;
  }
  Activate(static_cast<CChildFrame*>(tabs_->tabData(index).value<void*>()));
}

void CPageArea::Activate(CChildFrame* frame) {
  if (!frame) return;  // a tab being added has no page yet
  // No message goes out for a page that is already active, so activations and deactivations stay
  // paired.
  if (frame == active_) {
    stack_->setCurrentWidget(frame);
    return;
  }
  if (active_) active_->OnMDIActivate(false);
  active_ = frame;
  stack_->setCurrentWidget(frame);
  if (frame) frame->OnMDIActivate(true);
}

void CPageArea::paintEvent(QPaintEvent*) {}

// ---- CZelkView -------------------------------------------------------------------------------------------

LRESULT CZelkView::OnMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == WM_ZELK_PAGE_ACTIVATE) ++activations_;
  if (msg == WM_ZELK_PAGE_DEACTIVATE) ++deactivations_;
  if (msg == WM_ZELK_PAGE_ACTIVATE || msg == WM_ZELK_PAGE_DEACTIVATE) {
    // Done on leaving as well as on entering, so the bar of one page does not stay up over the
    // next.
    if (CMainFrame* frame = CMainFrame::Current()) frame->HideToolBar5();
  }
  return 0;
}

// ---- CChildFrame --------------------------------------------------------------------------------------

CChildFrame::CChildFrame(CPageArea* area) : QWidget(area), area_(area) {
  setWindowTitle(QString());
  // Qt no longer clears the background before painting, so paintEvent has to cover the whole
  // rectangle, as its first fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::SetView(CZelkView* view) {
  view_ = view;
  view->setParent(this);
  // Moves only the left and top edges in by the band height, leaving the painted band free;
  // resizeEvent must use the same inset or the view jumps on the first resize.
  view->setGeometry(rect().adjusted(kBandHeight, kBandHeight, 0, 0));
  view->show();
}

void CChildFrame::OnMDIActivate(bool active) {
  // Posted, not sent: the view reacts when the event loop next runs, not before this returns.
  if (view_) PostMessage(view_, active ? WM_ZELK_PAGE_ACTIVATE : WM_ZELK_PAGE_DEACTIVATE, 0, 0);
}

void CChildFrame::HidePageTab(bool hide) {
  if (CMainFrame* frame = CMainFrame::Current()) frame->ShowPageTab(this, !hide);
}

LRESULT CChildFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    CPageProc* pages = CPageProc::Instance();
    switch (LOWORD(wParam)) {
      case kCmdPrevious: pages->Previous(); return 0;
      case kCmdNext: pages->Next(); return 0;
      case kCmdClose: close(); return 0;
      case kCmdHelp: OpenHelpFile(); return 0;
      default: return 0;
    }
  }
  if (msg == WM_CLOSE) {
    close();
    return 0;
  }
  return DefWindowProc(this, msg, wParam, lParam);
}

int CChildFrame::OpenHelpFile() {
  CMainFrame* main = CMainFrame::Current();
  if (!main) return 0;
  const QString help = win::ProgramFolder() + "HalvornHelp.chm";
  if (!QFileInfo(help).isFile()) {
    MessageBoxLan(main, 185, MB_OK);
    return 0;
  }
  return shell::OpenDocument(help) ? 1 : 0;
}

void CChildFrame::closeEvent(QCloseEvent* e) {
  // The event is refused on both paths, so Qt neither hides nor deletes the frame itself; what
  // happens is decided below.
  e->ignore();
  // The frame keeps its place in pages_, so opening the same entry or stepping to it clears
  // m_nHidden and makes the tab visible again.
  if (m_nKeepAlive) {
    // Kept alive: only hidden, with its tab; the page manager shows it again.
    m_SavedRect = geometry();
    m_nHidden = 1;
    HidePageTab(true);
    return;
  }
  // The area lets go first, while the frame can still take its deactivation. Deletion is deferred
  // because close() may have been called from this frame's own OnMessage, which still has to
  // return.
  if (area_) area_->RemoveFrame(this);
  CPageProc::Instance()->Forget(this);
  hide();
  deleteLater();
}

void CChildFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  CSkinColors* skin = CSkinColors::Instance();
  p.fillRect(r, win::ToQColor(CSkinColors::Instance()->Get(CSkinColors::PageBackground)));
  p.setPen(win::ToQColor(skin->Get(CSkinColors::ChildFrameTopLine)));
  p.drawLine(0, 0, r.right(), 0);
  p.fillRect(QRect(r.left(), r.top(), 3, 30), win::ToQColor(0x646F71));
  DrawGradientH(p, QRect(r.left() - 1, r.top(), r.width() + 1, kBandHeight), skin->Get(CSkinColors::ChildHeaderFrom),
                skin->Get(CSkinColors::ChildHeaderTo));
}

void CChildFrame::resizeEvent(QResizeEvent*) {
  if (view_) view_->setGeometry(rect().adjusted(kBandHeight, kBandHeight, 0, 0));
}

// ---- CPageProc -------------------------------------------------------------------------------------------

void CPageProc::Forget(CChildFrame* frame) {
  // Only clears the pointer; Prune then erases it together with entries whose frame is gone for
  // other reasons.
  for (OpenPage& p : pages_) {
    if (p.frame == frame) p.frame = nullptr;
  }
  Prune();
}

void CPageProc::Prune() {
  pages_.erase(std::remove_if(pages_.begin(), pages_.end(), [](const OpenPage& p) { return !p.frame; }), pages_.end());
  // Keeps current_ within the list: at 2 with two pages left it becomes 1, and with none left -1.
  if (current_ >= static_cast<int>(pages_.size())) current_ = static_cast<int>(pages_.size()) - 1;
}

CChildFrame* CPageProc::FindPage(const QString& device, int keyLow, int keyHigh) const {
  for (const OpenPage& p : pages_) {
    // Device and both keys must match, so the same entry of two devices opens two pages.
    if (p.frame && p.device == device && p.keyLow == keyLow && p.keyHigh == keyHigh) return p.frame;
  }
  return nullptr;
}

int CPageProc::OpenPageGroup(FunctionList* group) {
  Prune();
  if (!group || group->empty() || !group->front() || !area_) return 0;
  const _FunctionInfo_& entry = *group->front();
  CProjProc* proc = CProjProc::Instance();
  const QString device = proc->m_bIndustryMode ? proc->m_strIndustryName : proc->m_strSelectDevice;
  // Looked up before the limit below, so a page that is already open can be shown even when
  // kMaxPages is reached.
  if (CChildFrame* open = FindPage(device, entry.nKeyLow, entry.nKeyHigh)) {
    open->m_nHidden = 0;
    area_->ActivateFrame(open);
    if (CMainFrame* frame = CMainFrame::Current()) frame->ActivatePageTab(open);
    return 1;
  }
  // Refused before anything is created, so there is nothing to undo.
  if (static_cast<int>(pages_.size()) >= kMaxPages) return 0;
  auto* frame = new CChildFrame(area_);
  frame->m_nMark = entry.nFunctionId != 0 && entry.nFunctionId != 1 ? 1 : 0;
  const QIcon icon(entry.strSmallIcon);
  frame->SetIcon(icon);
  frame->SetView(new CShellPage(device, *group));
  // Entry "Parameters" of device "QS7_1" gives "Parameters - QS7_1"; without a device the name
  // stands alone.
  const QString title = device.isEmpty() ? entry.strName : entry.strName + " - " + device;
  area_->AddFrame(frame, title, icon);
  pages_.push_back({frame, device, entry.nKeyLow, entry.nKeyHigh});
  current_ = static_cast<int>(pages_.size()) - 1;
  // Must follow AddFrame, since ActivateFrame ignores a frame without a tab.
  area_->ActivateFrame(frame);
  return 1;
}

int CPageProc::ClosePages(const QString& device) {
  Prune();
  const QString name = device.isEmpty() ? CProjProc::Instance()->m_strSelectDevice : device;
  // Closing a frame calls Forget, which erases from pages_, so the loop runs over a copy. The
  // guarded pointers turn null if a frame goes in the meantime.
  std::vector<QPointer<CChildFrame>> closing;
  for (const OpenPage& p : pages_) {
    if (p.device == name) closing.push_back(p.frame);
  }
  for (auto& f : closing) {
    if (!f) continue;
    // Without this a kept-alive page would only be hidden by close().
    f->m_nKeepAlive = 0;
    f->close();
  }
  Prune();
  return 1;
}

int CPageProc::CloseAllPages() {
  Prune();
  std::vector<QPointer<CChildFrame>> closing;
  for (const OpenPage& p : pages_) closing.push_back(p.frame);
  for (auto& f : closing) {
    if (!f) continue;
    f->m_nKeepAlive = 0;
    f->close();
  }
  pages_.clear();
  current_ = -1;
  return 1;
}

int CPageProc::PageCount() const {
  return static_cast<int>(
      std::count_if(pages_.begin(), pages_.end(), [](const OpenPage& p) { return !p.frame.isNull(); }));
}

bool CPageProc::Step(int delta) {
  Prune();
  if (pages_.empty()) return false;
  const int target = current_ + delta;
  // Past either end nothing is shown and current_ rests on the end page: with three pages at index
  // 2, a step of 1 aims at 3, stays at 2 and returns false.
  if (target < 0 || target >= static_cast<int>(pages_.size())) {
    current_ = delta < 0 ? 0 : static_cast<int>(pages_.size()) - 1;
    return false;
  }
  current_ = target;
  CChildFrame* frame = pages_[static_cast<std::size_t>(current_)].frame;
  // Stepping also reaches pages hidden by a kept-alive close and brings them back.
  frame->m_nHidden = 0;
  if (area_) area_->ActivateFrame(frame);
  if (CMainFrame* main = CMainFrame::Current()) main->ActivatePageTab(frame);
  return true;
}

bool CPageProc::Previous() { return Step(-1); }
bool CPageProc::Next() { return Step(1); }
