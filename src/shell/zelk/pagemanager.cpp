/*
 * Opens pages from function entries and keeps the order in which they were visited. OpenPage
 * reuses the view stored in the first entry, or takes a factory from the registry, puts the new
 * view in a frame, adds it to the page area and builds its controls. The registry is one static
 * map, filled at the first lookup. pages_ holds plain pointers in visiting order, and current_
 * marks the place from which the previous and next commands step.
 */
#include "pagemanager.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <map>
#include <set>

#include "formdialog.h"
#include "formview.h"
#include "mainframe.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/pagekinds.h"
#include "pages.h"
#include "projproc.h"
#include "shellpage.h"
#include "textbank/lanservices.h"

namespace {

struct Registry {
  std::map<int, PageFactory> kinds;
  bool hostsRegistered = false;
};

Registry& Kinds() {
  static Registry registry;
  return registry;
}

// The flag is set before the call, so a lookup made during registration does not start it again.
// RegisterPageKind does not come through here: a factory registered before the first lookup is
// replaced if RegisterPageHosts has a line for the same kind.
void EnsureHosts() {
  Registry& r = Kinds();
  if (r.hostsRegistered) return;
  r.hostsRegistered = true;
  RegisterPageHosts();
}

// The QPointer turns null when the area is destroyed, so Area() then returns null and the page
// operations return early instead of using a dead widget.
QPointer<CPageArea>& AreaPointer() {
  static QPointer<CPageArea> area;
  return area;
}

// The small icon of a page; none when the file is missing.
QIcon LoadPageIcon(const QString& file) {
  if (file.isEmpty() || !QFileInfo(file).isFile()) return {};
  return QIcon(file);
}

// The wait cursor while a page is made.
class WaitCursor {
 public:
  WaitCursor() {
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (qApp) QApplication::restoreOverrideCursor();
  }
  // Qt stacks override cursors and every set needs exactly one restore; a copy would restore a
  // second time.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// An empty factory removes the kind, so the map never holds one that cannot be called. A second
// registration replaces the first.
void RegisterPageKind(int kind, PageFactory factory) {
  if (factory) Kinds().kinds[kind] = std::move(factory);
  else Kinds().kinds.erase(kind);
}

// Drops the pointers only; no view is deleted here.
CPageManager::~CPageManager() { pages_.clear(); }

// Looks in three steps: a registered factory, the placeholder page for a known hosted kind, then
// the generated page. The result can therefore always be called.
PageFactory CPageManager::GetPageClass(int kind) {
  EnsureHosts();
  const auto it = Kinds().kinds.find(kind);
  if (it != Kinds().kinds.end()) return it->second;
  // A kind whose feature window this build does not have yet opens as a page
  // that says so (title, description and a note), never as an empty page.
  if (IsHostedKind(kind)) return [] { return new CShellPage; };
  return [] { return new CZelkFormView; };
}

bool CPageManager::IsHostedKind(int kind) {
  using namespace PageKind;
  static const std::set<int> hosted = {wavePage,
                                       debugDocPage,
                                       funcCodePage,
                                       devConfigPage,
                                       errHelpPage,
                                       NetMapyPage,
                                       runJOG_paramUsePage,
                                       mechanChara_paramUsePage,
                                       gainAdjust_paramUsePage,
                                       InchPad_paramUsePage,
                                       busMoto_ParameterPage,
                                       flyingShear_elecPage,
                                       chaseShear_elecPage,
                                       univeCam_elecPage,
                                       deviceInfo_statePage,
                                       errRecord_statePage,
                                       blackBox_statePage,
                                       trigWaveN_wavePage,
                                       errLogExport_statePage,
                                       moduleList_statePage,
                                       pdoMapping_busPage};
  return hosted.count(kind) != 0;
}

bool CPageManager::HasPageClass(int kind) {
  EnsureHosts();
  return Kinds().kinds.count(kind) != 0;
}

std::vector<int> CPageManager::RegisteredKinds() {
  EnsureHosts();
  std::vector<int> kinds;
  for (const auto& entry : Kinds().kinds) kinds.push_back(entry.first);
  return kinds;
}

// The result becomes the frame's m_nKeepAlive, which lets ActivatePage bring a hidden page back.
// Besides the four named kinds, every kind from devSpecialApp upward counts.
bool CPageManager::KeepsAlive(int kind) {
  return kind == PageKind::wavePage || kind == PageKind::debugDocPage || kind == PageKind::userConfigPage ||
         kind == PageKind::devConfigPage || kind >= PageKind::devSpecialApp;
}

// OpenPage uses this to decide whether to fill sub-pages, and upload and download use it to skip
// pages that have no value forms of this sort.
bool CPageManager::BuildsSubPages(int kind) { return kind == PageKind::noPage || kind == PageKind::aloneFlowPage; }

void CPageManager::SetArea(CPageArea* area) { AreaPointer() = area; }
CPageArea* CPageManager::Area() const { return AreaPointer(); }

CZelkFormView* CPageManager::ActiveView() const {
  CPageArea* area = Area();
  if (!area || !area->ActiveFrame()) return nullptr;
  return dynamic_cast<CZelkFormView*>(area->ActiveFrame()->View());
}

// Only the first entry decides the page's kind and holds its view; the others can become
// sub-pages. Returns null for an empty list, a null first entry or a missing area.
CZelkFormView* CPageManager::OpenPage(const FunctionList& entries) {
  if (entries.empty() || !entries.front()) return nullptr;
  _FunctionInfo_* first = entries.front();
  // Used without a further check, so pPage must be null or name a living view.
  if (CZelkFormView* open = first->pPage) {
    ActivatePage(open);
    AddToList(open);
    return open;
  }
  CPageArea* area = Area();
  if (!area) return nullptr;
  WaitCursor wait;
  const PageFactory factory = GetPageClass(first->nFunctionId);
  CZelkFormView* view = factory ? factory() : nullptr;
  if (!view) view = new CZelkFormView;
  auto* frame = new CChildFrame(area);
  frame->setWindowTitle(LanText(291));
  // The view knows its entries, module and device before its controls are made.
  InitPageView(view, frame, entries);
  frame->SetView(view);
  CProjProc* proc = CProjProc::Instance();
  const QString device = proc->m_bIndustryMode ? proc->m_strIndustryName : proc->m_strSelectDevice;
  QString title = device.isEmpty() ? first->strName : first->strName + " - " + device;
  // A module's entry: the tab names the module first, so that the pages of
  // the modules of one device tell apart even when the tab is cut short.
  if (first->nModuleId >= 0 && proc->m_pGetDevice && !device.isEmpty()) {
    const QString module = proc->m_pGetDevice->GetModuleName(first->nModuleId, view->m_strDeviceName);
    // For an entry "Wave" on module "Axis 1" of device "D1" the title "Wave - D1" becomes "Wave -
    // Axis 1 (D1)". A module without a name keeps the shorter form.
    if (!module.isEmpty()) title = first->strName + " - " + module + " (" + device + ")";
  }
  area->AddFrame(frame, title, frame->Icon());
  view->CreatePage();
  view->OnInitialUpdate();
  first->pPage = view;
  if (BuildsSubPages(first->nFunctionId)) {
    // With three entries, noPage makes sub-pages of the second and third, while aloneFlowPage
    // makes them of all three.
    const std::size_t from = first->nFunctionId == PageKind::noPage ? 1 : 0;
    for (std::size_t i = from; i < entries.size(); ++i) {
      const _FunctionInfo_* e = entries[i];
      if (!e || e->nFunctionId == PageKind::wndModalDisplay) continue;
      view->SubPages().AddPageInfo(nullptr, nullptr, e->strName, e->strText2, e->strPageFile);
    }
    view->BuildSubPages();
    view->LoadSubPages();
    view->ShowCurrentSubPage();
  } else {
    frame->m_nMark = 1;
  }
  area->ActivateFrame(frame);
  AddToList(view);
  return view;
}

void CPageManager::InitPageView(CZelkFormView* view, CChildFrame* frame, const FunctionList& entries) {
  const _FunctionInfo_* first = entries.front();
  view->m_nModuleId = first->nModuleId;
  frame->m_nKeepAlive = KeepsAlive(first->nFunctionId) ? 1 : 0;
  const QIcon icon = LoadPageIcon(first->strSmallIcon);
  view->m_strTitle = first->strName;
  view->m_strDescription = first->strText2;
  view->m_PageIcon = icon;
  view->AttachEntries(entries);
  view->LoadPagePicture(first->strLargeImage);
  view->AttachSelectedDevice();
  // Attaching may leave the name empty; the line's name or the selected device's then stands in,
  // by the same choice as in the tab title.
  if (view->m_strDeviceName.isEmpty()) {
    CProjProc* proc = CProjProc::Instance();
    view->m_strDeviceName = proc->m_bIndustryMode ? proc->m_strIndustryName : proc->m_strSelectDevice;
  }
  frame->setWindowTitle(first->strName);
  frame->SetIcon(icon);
}

void CPageManager::ActivatePage(CZelkFormView* view) {
  if (!view) return;
  CChildFrame* frame = view->Frame();
  CPageArea* area = Area();
  if (!frame || !area) return;
  // A kept page may be hidden rather than closed, so its tab has to return before the frame is
  // activated.
  if (frame->m_nKeepAlive) {
    frame->m_nHidden = 0;
    area->ShowTab(frame, true);
  }
  if (area->ActiveFrame() != frame) area->ActivateFrame(frame);
}

// Inserts after the current place, not at the end: with A, B, C and A current, opening D gives A,
// D, B, C with D current. Only the current view is checked for, so one view can stand in the list
// several times.
void CPageManager::AddToList(CZelkFormView* view) {
  if (pages_.empty() || current_ == pages_.end()) {
    pages_.push_back(view);
    current_ = std::prev(pages_.end());
    return;
  }
  if (*current_ == view) return;
  current_ = pages_.insert(std::next(current_), view);
}

// Erases every occurrence of the view. The current place becomes the entry before the last one
// erased, or the tail if that was the head: removing A from A, B, A, C leaves B, C with B current.
// If the view was not listed, current_ becomes end().
void CPageManager::RemovePage(CZelkFormView* view) {
  auto candidate = pages_.end();
  bool removed = false;
  for (auto it = pages_.begin(); it != pages_.end();) {
    if (*it != view) {
      ++it;
      continue;
    }
    const bool head = it == pages_.begin();
    // erase invalidates the iterator to the removed entry, so the walk goes on from the one it
    // returns. `candidate` may point at a later occurrence, but erasing that one sets it again.
    it = pages_.erase(it);
    removed = true;
    if (pages_.empty()) candidate = pages_.end();
    else candidate = head ? std::prev(pages_.end()) : std::prev(it);
  }
  current_ = removed ? candidate : pages_.end();
}

int CPageManager::CountOpenPages() const {
  // The set counts a view once, however often it was visited.
  const std::set<CZelkFormView*> distinct(pages_.begin(), pages_.end());
  return static_cast<int>(distinct.size());
}

std::vector<CZelkFormView*> CPageManager::PageList() const { return {pages_.begin(), pages_.end()}; }

int CPageManager::CurrentIndex() const {
  if (current_ == pages_.end()) return -1;
  return static_cast<int>(std::distance(pages_.begin(), std::list<CZelkFormView*>::const_iterator(current_)));
}

// Moves along the list without adding to it, so stepping back and forth keeps the order. With no
// current place it does nothing.
void CPageManager::Step(bool forward) {
  if (current_ == pages_.end()) return;
  if (forward) {
    if (std::next(current_) == pages_.end()) return;  // stays at the tail
    ++current_;
  } else {
    if (current_ == pages_.begin()) return;  // stays at the head
    --current_;
  }
  CZelkFormView* view = *current_;
  ActivatePage(view);
  if (CMainFrame* main = CMainFrame::Current()) {
    if (CChildFrame* frame = view->Frame()) main->ActivatePageTab(frame);
  }
}

void CPageManager::ShowPreviousPage() { Step(false); }
void CPageManager::ShowNextPage() { Step(true); }

void CPageManager::UploadActivePage() {
  CZelkFormView* view = ActiveView();
  if (!view || !BuildsSubPages(view->PageKind())) return;
  // The current form may be null, for instance when no sub-page is shown; the command is then
  // ignored.
  if (CZelkFormDialog* form = view->GetCurrentForm()) form->UploadValues();
}

void CPageManager::DownloadActivePage() {
  CZelkFormView* view = ActiveView();
  if (!view || !BuildsSubPages(view->PageKind())) return;
  if (CZelkFormDialog* form = view->GetCurrentForm()) form->DownloadValues();
}
