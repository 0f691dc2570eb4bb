/*
 * Shows one page at a time over a tab bar, and turns requests by entry list, name path or key into
 * open pages. Requests go from CPageProc to CPageManager; the page's view stands in a CChildFrame,
 * which CPageArea finds through the data of its tab. The area's active_ pointer decides which
 * frame is told that it became or stopped being the shown page, and the view hears of it as a
 * posted message. Closing ends in CChildFrame::closeEvent, which hides the frame or removes it and
 * shuts its view down. CPageProc reads copied selection fields, so Bind must run first.
 */
#include "pages.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "formview.h"
#include "mainframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/pagekinds.h"
#include "pagemanager.h"
#include "paramcatalog/funcodeinterface.h"
#include "projproc.h"
#include "shellopen.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/colors.h"
#include "winui/msgbox.h"
#include "zelkcontrols/gradient.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/skincolors.h"

// ---- CPageArea ---------------------------------------------------------------------------------------

CPageArea::CPageArea(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  stack_ = new QStackedWidget(this);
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
  // A tab shows its whole title (pages whose titles begin alike, "Flying saw"
  // and "Flying shear", stay told apart); when they need more room than
  // the bar has, it scrolls.
  tabs_->setElideMode(Qt::ElideNone);
  tabs_->setUsesScrollButtons(true);
  tabs_->setDrawBase(true);
  layout->addWidget(stack_, 1);
  layout->addWidget(tabs_);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { OnTabChanged(i); });
  connect(tabs_, &QTabBar::tabCloseRequested, this, [this](int i) {
    // The frame's closeEvent decides whether the page is hidden or removed, so the tab is not
    // touched here.
    auto* frame = static_cast<CChildFrame*>(tabs_->tabData(i).value<void*>());
    if (frame) frame->close();
  });
}

// Adding does not show the page: the first tab becomes current before its frame is stored, and a
// later one leaves the current tab as it is. ActivateFrame has to follow.
void CPageArea::AddFrame(CChildFrame* frame, const QString& title, const QIcon& icon) {
  stack_->addWidget(frame);
  const int i = tabs_->addTab(icon, title);
  // This pointer is the only link from a tab to its frame. Tab indexes shift when a tab is
  // removed, so they are looked up with TabOf each time and not kept.
  tabs_->setTabData(i, QVariant::fromValue(static_cast<void*>(frame)));
  tabs_->setTabToolTip(i, title);
}

void CPageArea::RemoveFrame(CChildFrame* frame) {
  const int i = TabOf(frame);
  // active_ is cleared before the tab goes, because removeTab can signal a new current tab at
  // once. Activate would otherwise tell the leaving frame a second time that it is no longer
  // shown.
  if (frame == active_) {
    frame->OnMDIActivate(false);
    active_ = nullptr;
  }
  if (i >= 0) tabs_->removeTab(i);
  stack_->removeWidget(frame);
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
  tabs_->setTabVisible(i, true);
  // Setting the current index to the value it already has raises no signal, so the frame is
  // activated directly in that case. This is also how the first page added gets shown.
  if (tabs_->currentIndex() == i) Activate(frame);
  else tabs_->setCurrentIndex(i);
}

void CPageArea::SetTabText(CChildFrame* frame, const QString& text) {
  const int i = TabOf(frame);
  if (i >= 0) tabs_->setTabText(i, text);
}

void CPageArea::ShowTab(CChildFrame* frame, bool show) {
  const int i = TabOf(frame);
  if (i < 0) return;
  tabs_->setTabVisible(i, show);
  // Applies only if the frame is still the active one after its tab was hidden; a tab change
  // signalled by setTabVisible may already have moved active_ on.
  if (!show && frame == active_) {
    frame->OnMDIActivate(false);
    active_ = nullptr;
    // Another visible page is shown, else the empty area.
    for (int j = 0; j < tabs_->count(); ++j) {
      if (tabs_->isTabVisible(j)) {
        tabs_->setCurrentIndex(j);
        Activate(static_cast<CChildFrame*>(tabs_->tabData(j).value<void*>()));
        return;
      }
    }
    stack_->setCurrentWidget(empty_);
  }
}

void CPageArea::OnTabChanged(int index) {
  // The index is -1 once the last tab is gone. The previous page is told and the empty widget
  // takes its place.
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
  // The page is already the active one: it is brought to the front of the stack without a second
  // activation message.
  if (frame == active_) {
    stack_->setCurrentWidget(frame);
    return;
  }
  if (active_) active_->OnMDIActivate(false);
  active_ = frame;
  stack_->setCurrentWidget(frame);
  if (frame) frame->OnMDIActivate(true);
}

// Nothing to paint: with no margins and no spacing the stack and the tab bar cover the whole area.
void CPageArea::paintEvent(QPaintEvent*) {}

// ---- CZelkView -------------------------------------------------------------------------------------------

LRESULT CZelkView::OnMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == WM_ZELK_PAGE_ACTIVATE) ++activations_;
  if (msg == WM_ZELK_PAGE_DEACTIVATE) ++deactivations_;
  // Arriving and leaving both hide tool bar 5, so a switch between two pages hides it whichever of
  // the two messages is handled first.
  if (msg == WM_ZELK_PAGE_ACTIVATE || msg == WM_ZELK_PAGE_DEACTIVATE) {
    if (CMainFrame* frame = CMainFrame::Current()) frame->HideToolBar5();
  }
  return 0;
}

// ---- CChildFrame --------------------------------------------------------------------------------------

CChildFrame::CChildFrame(CPageArea* area) : QWidget(area), area_(area) {
  setWindowTitle(QString());
  // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CChildFrame::~CChildFrame() {
  // The view is a child widget and is deleted only after this body, so it is still whole here.
  // view_ is null if the view went earlier. After a normal close this is a further DestroyPage
  // call on a view that still exists.
  if (auto* view = dynamic_cast<CZelkFormView*>(view_.data())) view->DestroyPage();
}

void CChildFrame::SetView(CZelkView* view) {
  view_ = view;
  if (!scroller_) {
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);  // the view fills the area, never below its minimum size
    // Leaves the band free at the top and at the left: a frame of 800 by 600 gives the scroll area
    // 797 by 597 at (3, 3).
    scroller_->setGeometry(rect().adjusted(kBandHeight, kBandHeight, 0, 0));
    scroller_->show();
  }
  // The scroll area takes ownership of the view and deletes the one it held before.
  scroller_->setWidget(view);
  view->show();
}

void CChildFrame::OnMDIActivate(bool active) {
  // Posted, not sent, so the view handles it after the page switch or removal in progress has run
  // on.
  if (view_) PostMessage(view_.data(), active ? WM_ZELK_PAGE_ACTIVATE : WM_ZELK_PAGE_DEACTIVATE, 0, 0);
}

void CChildFrame::HidePageTab(bool hide) {
  if (CMainFrame* frame = CMainFrame::Current()) frame->ShowPageTab(this, !hide);
}

LRESULT CChildFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    CPageManager* pages = CPageManager::Instance();
    switch (LOWORD(wParam)) {
      case kCmdPrevious: pages->ShowPreviousPage(); return 0;
      case kCmdNext: pages->ShowNextPage(); return 0;
      case kCmdUpload: pages->UploadActivePage(); return 0;
      case kCmdDownload: pages->DownloadActivePage(); return 0;
      case kCmdClose: close(); return 0;
      case kCmdHelp: OpenHelpFile(); return 0;
      default: return 0;
    }
  }
  // A sent WM_CLOSE runs closeEvent before SendMessage returns, which CheckExclusivePages and
  // CloseFrames build on.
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
  // Ignoring the event keeps Qt from hiding the frame by itself; each path below does its own
  // hiding. As a result close() returns false even when the page really closes.
  e->ignore();
  // Callers that need a real close set m_nKeepAlive to 0 first. That also skips OnPageHiding,
  // through which a view can refuse to be hidden.
  if (m_nKeepAlive) {
    // Kept alive: only hidden, with its tab; the page manager shows it again.
    if (auto* view = dynamic_cast<CZelkFormView*>(view_.data()); view && !view->OnPageHiding()) return;
    m_SavedRect = geometry();
    m_nHidden = 1;
    HidePageTab(true);
    return;
  }
  if (area_) area_->RemoveFrame(this);
  // The page stops using its device now, not when the frame is deleted.
  if (auto* view = dynamic_cast<CZelkFormView*>(view_.data())) view->DestroyPage();
  hide();
  // Deletion waits for the event loop, because the close may have come from a tab bar signal or
  // from a message this very frame is still handling.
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
  // Drawn last, over the top three rows. Starting one pixel further left and being one wider
  // leaves the right end at the frame's edge: a width of 100 covers x from -1 to 99.
  DrawGradientH(p, QRect(r.left() - 1, r.top(), r.width() + 1, kBandHeight), skin->Get(CSkinColors::ChildHeaderFrom),
                skin->Get(CSkinColors::ChildHeaderTo));
}

void CChildFrame::resizeEvent(QResizeEvent*) {
  // The scroll area is in no layout, so its geometry has to follow the frame here. There is none
  // before SetView.
  if (scroller_) scroller_->setGeometry(rect().adjusted(kBandHeight, kBandHeight, 0, 0));
}

// ---- CPageProc -------------------------------------------------------------------------------------------

namespace {

int TopBox(int text) { return MessageBoxLan(nullptr, text, MB_OK | MB_TOPMOST); }

// The node path of a device's fault help document.
constexpr int kErrorHelpPath = 8;
// Texts of the fault help: no document and no descriptions; the window's
// title (%1 the device) and its columns.
constexpr int kTextNoHelpDocument = 138;
constexpr int kTextFaultHelpTitle = 1191;
constexpr int kTextFaultCode = 1192;
constexpr int kTextFaultName = 1193;
constexpr int kTextFaultCause = 1194;
constexpr int kTextFaultRemedy = 1195;

// The number at the start of a text (blanks and a sign allowed, anything
// after the digits ignored); 0 when none.
int LeadingNumber(const QString& text) {
  int i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  const int start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  while (i < text.size() && text[i].isDigit()) ++i;
  // toInt gives 0 for an empty text, a lone sign or a number too large for int, so none of these
  // needs its own test. " 12ab" gives 12.
  return text.mid(start, i - start).toInt();
}

}  // namespace

void ParseFunctionKey(const QString& key, int& first, int& second) {
  // Only the first underscore splits the key: "3_12_4" gives 3 and 12, since the number of the
  // right part ends at the next underscore. "_5" gives 0 and 5.
  const int sep = key.indexOf('_');
  if (sep < 0) {
    first = LeadingNumber(key);
    second = 0;
    return;
  }
  first = LeadingNumber(key.left(sep));
  second = LeadingNumber(key.mid(sep + 1));
}

// Copies just the CProjBase part of the selected-device context. It is a snapshot, so a later
// change of selection is not seen until the next call.
void CPageProc::Bind() { static_cast<CProjBase&>(*this) = static_cast<const CProjBase&>(*CProjProc::Instance()); }

void CPageProc::SetArea(CPageArea* area) { CPageManager::Instance()->SetArea(area); }

int CPageProc::PageCount() const { return CPageManager::Instance()->CountOpenPages(); }

bool CPageProc::Previous() {
  CPageManager* pm = CPageManager::Instance();
  const int before = pm->CurrentIndex();
  pm->ShowPreviousPage();
  // Success is read from the list position: a step that leaves the index unchanged, also when it
  // is -1 before and after, counts as false.
  return pm->CurrentIndex() != before;
}

bool CPageProc::Next() {
  CPageManager* pm = CPageManager::Instance();
  const int before = pm->CurrentIndex();
  pm->ShowNextPage();
  return pm->CurrentIndex() != before;
}

namespace {

void ShowPageTab(CZelkFormView* view) {
  CMainFrame* main = CMainFrame::Current();
  if (!main || !view) return;
  if (CChildFrame* frame = view->Frame()) main->ActivatePageTab(frame);
}

}  // namespace

int CPageProc::OpenPageGroup(FunctionList* group) {
  CPageManager* pm = CPageManager::Instance();
  // The limit is tested before the group is looked at, so with 20 distinct pages open box 295
  // appears whatever the group holds.
  if (pm->CountOpenPages() >= kMaxPages) {
    TopBox(295);
    return 0;
  }
  if (!group || group->empty() || !group->front()) return 0;
  CZelkFormView* view = pm->OpenPage(*group);
  if (!view) return 0;
  // CheckExclusivePages reads pPage to tell whether an entry's page is open, so every way of
  // opening a page here records the view.
  group->front()->pPage = view;
  view->SelectSubPage(0);
  ShowPageTab(view);
  return 1;
}

void CPageProc::OpenHelpDocument() {
  // Relies on the caller having run Bind; the device name, however, is read fresh from the
  // context.
  if (!m_pGetDevice) return;
  const QString device = CProjProc::Instance()->GetSelectDeviceName();
  if (shell::OpenDocument(m_pGetDevice->GetNodePath(kErrorHelpPath, device, -1))) return;
  // No help document installed, or no viewer for it: the faults that the
  // device's definitions describe, in the user's language.
  CFunCodeInterface* codes = m_pGetDevice->GetFunCodeInterface(device, -1);
  const std::vector<tagErrorInfo>* faults = codes ? codes->GetErrorInfos() : nullptr;
  if (!faults || faults->empty()) {
    TopBox(kTextNoHelpDocument);
    return;
  }
  // Names and descriptions are escaped because a "<" or "&" in them would otherwise be read as
  // markup and break the table.
  const auto cell = [](const QString& text) { return "<td>" + text.toHtmlEscaped() + "</td>"; };
  QString html = "<h3>" + LanText(kTextFaultHelpTitle).arg(device).toHtmlEscaped() +
                 "</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"4\"><tr><th>" + LanText(kTextFaultCode) +
                 "</th><th>" + LanText(kTextFaultName) + "</th><th>" + LanText(kTextFaultCause) + "</th><th>" +
                 LanText(kTextFaultRemedy) + "</th></tr>";
  // Fault codes are shown in upper-case hexadecimal: 26 appears as 1A.
  for (const tagErrorInfo& f : *faults)
    html +=
        "<tr>" + cell(QString::number(f.code, 16).toUpper()) + cell(f.name) + cell(f.cause) + cell(f.remedy) + "</tr>";
  html += "</table>";
  shell::ShowFaultHelpWindow(LanText(kTextFaultHelpTitle).arg(device), html, CMainFrame::Current());
}

int CPageProc::OpenFunctionByPath(QStringList* path) {
  Bind();
  if (!m_pGetDevice || !path) return 0;
  FunctionList* entries = m_pGetDevice->GetFunctionAtName(path);
  if (!entries || entries->empty() || !entries->front()) return 0;
  if (entries->front()->nFunctionId == PageKind::errHelpPage) {
    OpenHelpDocument();
    return 1;
  }
  // The list may be refilled by the searches of the exclusive check.
  const FunctionList group = *entries;
  if (CheckExclusivePages(group) == 1) return 0;
  CZelkFormView* view = CPageManager::Instance()->OpenPage(group);
  if (!view) return 0;
  group.front()->pPage = view;
  ShowPageTab(view);
  return 1;
}

int CPageProc::OpenFunctionByKey(const QString& key, const QString& device, int moduleId) {
  CPageManager* pm = CPageManager::Instance();
  if (pm->CountOpenPages() >= kMaxPages) {
    TopBox(295);
    return 0;
  }
  Bind();
  if (!m_pGetDevice) return 0;
  int first = 0;
  int second = 0;
  ParseFunctionKey(key, first, second);
  int index = 0;
  FunctionList* entries = m_pGetDevice->GetChildFunctionsByKey(first, second, index, device, moduleId);
  if (!entries || entries->empty() || !entries->front()) return 0;
  if (entries->front()->nFunctionId == PageKind::errHelpPage) {
    OpenHelpDocument();
    // No page was opened, so the result is 0 here, whereas OpenFunctionByPath answers 1 for a help
    // entry.
    return 0;
  }
  const FunctionList group = *entries;
  CZelkFormView* view = pm->OpenPage(group);
  if (!view) return 0;
  group.front()->pPage = view;
  // The index found for the key counts elements of the group, the front entry being 0. When the
  // front entry is of kind noPage, sub-pages count from element 1, so index 3 selects sub-page 2
  // and index 0 stays 0. An index beyond the size falls back to 0: 5 in a group of 4.
  int sub = index;
  if (index > static_cast<int>(group.size())) sub = 0;
  else if (index != 0 && group.front()->nFunctionId == PageKind::noPage) sub = index - 1;
  view->SelectSubPage(sub);
  ShowPageTab(view);
  return 1;
}

int CPageProc::CheckExclusivePages(const FunctionList& entries) {
  if (entries.empty() || !entries.front()) return 0;
  const _FunctionInfo_& first = *entries.front();
  // The entry's values name its exclusive entries as pairs of keys.
  const std::vector<std::int32_t>& pairs = first.values;
  // Needs m_pGetDevice and m_strSelectDevice from an earlier Bind. Fewer than two values make no
  // pair, so nothing is exclusive.
  if (pairs.size() < 2 || !m_pGetDevice) return 0;
  CZelkFormView* open = nullptr;
  QString openName;
  // Steps by pairs and ignores an odd last value: five values give two pairs.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    int index = 0;
    FunctionList* list = m_pGetDevice->GetChildFunctionsByKey(pairs[i], pairs[i + 1], index, m_strSelectDevice, -1);
    // A pair that names no entry is passed over.
    if (!list || index < 0 || index >= static_cast<int>(list->size()) || !(*list)[index]) continue;
    const _FunctionInfo_* other = (*list)[static_cast<std::size_t>(index)];
    // One named entry without a page ends the check with 0. The question is therefore asked only
    // when every entry that was found has its page open, and it names the last of them.
    if (!other->pPage) return 0;
    open = other->pPage;
    openName = other->strName;
  }
  if (!open) return 0;
  CMainFrame* main = CMainFrame::Current();
  const int answer = MessageBox(main, LanText(1162) + openName, first.strName, MB_YESNO);
  // Any answer but yes, including closing the box, keeps the open page and stops the new one.
  if (answer != IDYES) return 1;
  // Sent, so the close has been handled before the caller opens the new page. m_nKeepAlive is left
  // alone, so a kept-alive page is only hidden.
  if (CChildFrame* frame = open->Frame()) SendMessage(frame, WM_CLOSE, 0, 0);
  return 0;
}

void CPageProc::CloseFrames(const std::vector<CZelkFormView*>& views) {
  // Views may go while others close (a page closing its companions): hold them weakly.
  std::vector<QPointer<CZelkFormView>> closing(views.begin(), views.end());
  for (const QPointer<CZelkFormView>& view : closing) {
    // Also passes over a view that stands in the list twice, once its first close has destroyed
    // it.
    if (!view || view->IsDestroyed()) continue;
    if (CChildFrame* frame = view->Frame()) {
      // Turns the hiding close into a real one, so that closeEvent removes the frame and destroys
      // the page.
      frame->m_nKeepAlive = 0;
      SendMessage(frame, WM_CLOSE, 0, 0);
    } else {
      view->DestroyPage();
    }
  }
}

int CPageProc::ClosePages(const QString& device) {
  Bind();
  const QString name = device.isEmpty() ? m_strSelectDevice : device;
  std::vector<CZelkFormView*> views;
  if (m_pDeviceManage) {
    if (IGetDeviceInfo* get = m_pDeviceManage->CreateIGetDeviceInfo(name)) {
      PageList pages;
      get->GetFunctionPages(2, pages, name, -1);
      views.insert(views.end(), pages.begin(), pages.end());
    }
  }
  // Pages of deeper entries and of modules are found through the open list.
  for (CZelkFormView* view : CPageManager::Instance()->PageList()) {
    if (view->DeviceName() == name) views.push_back(view);
  }
  // A view can have been collected from both sources; CloseFrames copes with the repeats.
  CloseFrames(views);
  return 1;
}

int CPageProc::CloseAllPages() {
  if (m_strSelectDevice.isEmpty()) Bind();
  int result = 0;
  if (m_pDeviceManage) {
    QStringList names;
    m_pDeviceManage->GetAllDeviceName(&names);
    // ClosePages runs Bind and so replaces the selection fields during the loop; the names are
    // held in a local list and are not affected.
    for (const QString& name : names) ClosePages(name);
    result = 1;
  }
  // Whatever is still open (a page of another selection, of the line) goes
  // too: the callers release the services and the database next.
  CloseFrames(CPageManager::Instance()->PageList());
  if (CPageArea* area = CPageManager::Instance()->Area()) {
    std::vector<QPointer<CChildFrame>> frames;
    // Frames lists hidden tabs too, so kept-alive pages are reached. The weak pointers guard
    // against a frame that goes while another one closes.
    for (CChildFrame* f : area->Frames()) frames.push_back(f);
    for (const QPointer<CChildFrame>& f : frames) {
      if (!f) continue;
      f->m_nKeepAlive = 0;
      f->close();
    }
  }
  // 0 means only that there was no device manager; the open list and the area's frames have been
  // closed in either case.
  return result;
}
