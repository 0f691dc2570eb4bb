/*
 * Carries a page window from creation to closing: its controls are made, the first update sizes
 * and fills it and starts the poll timer, and closing takes it apart. Three flags let each of
 * these steps run only once, and timer ticks, resizes and messages have no effect on the page once
 * destroyed_ is set. Generated pages hold their forms and tabs in group_: BuildSubPages creates
 * the windows, LoadSubPages lays them out and SelectSubPage switches between them.
 * AttachSelectedDevice has to come before BuildSubPages, because each form gets the device binding
 * as it stands at that moment.
 */
#include "formview.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "formdialog.h"
#include "linkhub/datasrvbase.h"
#include "mainframe.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/pagekinds.h"
#include "pagemanager.h"
#include "projproc.h"
#include "textbank/lanservices.h"
#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "zelkcontrols/gradient.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/skincolors.h"
#include "zelkcontrols/skinfont.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelklinkctrl.h"

namespace {

// Starts invalid, which makes ScreenSize ask the primary screen; storing an invalid size again
// undoes an override. A size of 0 x 0 counts as valid and would be used.
QSize g_screenOverride;

// The gradient a new tab starts with.
constexpr COLORREF kNewTabFrom = 0xDCDCDC;
constexpr COLORREF kNewTabTo = 0xFAF0E6;
// Where a new form stands and how large it starts.
constexpr int kFormWidth = 3000;
constexpr int kFormHeight = 1420;

QFont HeaderFont(int weight, int height) { return win::MakeFont(GetFontHeight(height), weight, GetDefaultFontFace()); }

}  // namespace

CZelkFormView::CZelkFormView(int templateId, QWidget* parent)
    : CZelkView(parent), templateId_(templateId == 0 ? kDefaultTemplate : templateId) {
  // Qt no longer clears the background before painting, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const QString dash = QStringLiteral("-");
  m_strTitle = dash + LanText(231) + dash;
  m_strDescription = m_strTitle + LanText(232);
  LoadBitmapFile(QStringLiteral("skin\\page_32.bmp"), &m_PagePicture);
  const QSize screen = ScreenSize();
  m_nDrawWidth = screen.width();
  m_nDrawHeight = screen.height();
}

CZelkFormView::~CZelkFormView() {
  // A view deleted without closing (its frame went with the main window)
  // still lets go of what it borrowed; subclasses have already gone, so only
  // the base's own part can run here.
  if (!destroyed_) {
    destroyed_ = true;
    timers_.KillTimer(kPollTimer);
    timerRunning_ = 0;
    if (CPageManager::Exists()) CPageManager::Instance()->RemovePage(this);
    DestroySubPages();
    DetachEntries();
  }
}

QSize CZelkFormView::ScreenSize() {
  if (g_screenOverride.isValid()) return g_screenOverride;
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->size();
  return {1920, 1080};
}

void CZelkFormView::SetScreenSize(const QSize& size) { g_screenOverride = size; }

// ---- lifecycle -----------------------------------------------------------------------------------

void CZelkFormView::CreatePage() {
  // created_ goes up before the controls exist, so a resize during CreatePageCtrls already reaches
  // ResizePageCtrls. An override of that method must cope with controls that are still null and
  // with InitPageData not having run.
  if (created_ || destroyed_) return;
  created_ = true;
  CreatePageCtrls();
}

void CZelkFormView::OnInitialUpdate() {
  if (initialised_ || destroyed_) return;
  initialised_ = true;
  const QSize screen = ScreenSize();
  m_nDrawWidth = screen.width();
  m_nDrawHeight = screen.height();
  // Restores an extent that a page set before this first update, since the drawing size was just
  // reset to the screen. On a 1920 x 1080 screen an earlier SetPageExtent(2400, 900) brings
  // m_nDrawWidth back to 2400 and leaves m_nDrawHeight at 1080.
  StoreExtent(std::max(scroll_.width(), 100), std::max(scroll_.height(), 100));
  // A page held at its extent gets no size change of its own when the window
  // changes: it lays itself out again whenever the scroll area's room does.
  if (QAbstractScrollArea* area = ScrollArea()) area->viewport()->installEventFilter(this);
  InitPageData();
  ResizePageCtrls();
  timers_.SetTimer(kPollTimer, static_cast<UINT>(m_nPollMs));
  timerRunning_ = 1;
}

void CZelkFormView::DestroyPage() {
  if (destroyed_) return;
  // Set before anything is taken down, so a timer tick, resize or message that arrives during the
  // teardown finds the page closed.
  destroyed_ = true;
  if (timerRunning_) {
    timers_.KillTimer(kPollTimer);
    timerRunning_ = 0;
  }
  m_PagePicture = QImage();
  if (CPageManager::Exists()) CPageManager::Instance()->RemovePage(this);
  // Called here and not left to the destructor, because only now does the virtual call still reach
  // a subclass's override.
  DestroyPageCtrls();
  m_PageIcon = QIcon();
  DetachEntries();
}

// ---- default page operations -----------------------------------------------------------------------

void CZelkFormView::CreatePageCtrls() {
  // Positions count from the middle of the screen, not of the view, so the buttons stay put when
  // the window changes. On a screen 1920 wide the upload button covers x 860 to 897 and the
  // download button 898 to 935; the -1 is there because a QRect made from two points includes
  // both.
  const int sw = ScreenSize().width() / 2;
  const auto makeButton = [this, sw](int id, int left, int tip, const char* bitmap) {
    auto* b = new CZelkButton(this, id);
    b->setGeometry(QRect(QPoint(sw - left, 0), QPoint(sw - left + 38 - 1, 24 - 1)));
    b->setToolTip(LanText(tip));
    b->SetShape(1);
    b->m_nBrushMode = 0;
    b->m_nTextMode = 8;
    b->m_bUseBitmaps = TRUE;
    for (int state = 0; state < 4; ++state) b->LoadStateBitmap(QString::fromLatin1(bitmap), state);
    b->show();
    return b;
  };
  upload_ = makeButton(kUploadAllId, 100, 229, "skin\\toolbar_AllUpload.bmp");
  download_ = makeButton(kDownloadAllId, 62, 230, "skin\\toolbar_AllDownload.bmp");
  help_ = new CZelkLinkCtrl(this, kHelpLinkId, LanText(242));
  // The link takes up no room until it is given a place.
  help_->setGeometry(QRect());
  help_->show();
}

void CZelkFormView::ResizePageCtrls() {
  ShowCurrentSubPage();
  update();
}

void CZelkFormView::DestroyPageCtrls() {
  DestroySubPages();
  delete upload_;
  upload_ = nullptr;
  delete download_;
  download_ = nullptr;
  delete help_;
  help_ = nullptr;
}

void CZelkFormView::PollDeviceData() {
  if (!m_pDataSrv) return;
  // Type 0 depends on the connection of the service itself, type 1 on that of the view's own
  // module; other types are not polled. Only the current sub-page's form is refreshed, so hidden
  // forms cost nothing per tick.
  if (m_nDeviceType == 0) {
    if (!m_pDataSrv->GetConnectState()) return;
  } else if (m_nDeviceType == 1) {
    if (!m_pDataSrv->GetModuleConnectState(m_nModuleId)) return;
  } else {
    return;
  }
  CZelkFormDialog* form = GetCurrentForm();
  if (!form) return;
  form->m_nLive = form->HasAutoRead() ? 1 : 0;
  if (form->m_nLive) form->RedrawLiveElements();
}

void CZelkFormView::OnTimer(UINT_PTR id) {
  if (id == kPollTimer && !destroyed_) PollDeviceData();
}

// ---- device binding ----------------------------------------------------------------------------------

void CZelkFormView::AttachSelectedDevice() {
  // m_nModuleId must be set before this runs, since the function codes are looked up with it. If
  // there is no device information, the name, type and function codes keep their earlier values
  // while the service and the two device pointers are already replaced.
  CProjProc* proc = CProjProc::Instance();
  m_pGetDevice = proc->GetDeviceInfo(QString());
  m_pSetDevice = proc->m_pSetDevice;
  // A line's devices share the line's service; outside industry mode the
  // line has none and the device's own service is the one to talk through.
  if (proc->m_bIndustryMode && proc->m_pIndustry) {
    m_pDataSrv = proc->m_pIndustry->GetIndustryDataSrv();
    // The shared context gets the line's service too, so code that reads it from there talks
    // through the same one as this view.
    proc->m_pDataSrv = m_pDataSrv;
  } else {
    m_pDataSrv = proc->m_pDataSrv;
  }
  if (m_pGetDevice) {
    m_strDeviceName = proc->GetSelectDeviceName();
    m_nDeviceType = static_cast<int>(proc->m_DeviceType);
    m_pFunCodes = m_pGetDevice->GetFunCodeInterface(m_strDeviceName, m_nModuleId);
  }
}

FormDeviceContext CZelkFormView::DeviceContext() const {
  FormDeviceContext c;
  c.pDataSrv = m_pDataSrv;
  c.pFunCodes = m_pFunCodes;
  c.pGetDevice = m_pGetDevice;
  c.pSetDevice = m_pSetDevice;
  c.nDeviceType = m_nDeviceType;
  c.nModuleId = m_nModuleId;
  c.strDeviceName = m_strDeviceName;
  return c;
}

// ---- entries and header ---------------------------------------------------------------------------------

void CZelkFormView::AttachEntries(const FunctionList& entries) {
  // Appends to what is already there and leaves each entry's pPage alone. The view only borrows
  // the entries, and the first one decides PageKind.
  for (_FunctionInfo_* e : entries) entries_.push_back(e);
}

void CZelkFormView::DetachEntries() {
  for (_FunctionInfo_* e : entries_) {
    // An entry may by now point to another page, and that link must survive this view.
    if (e && e->pPage == this) e->pPage = nullptr;
  }
  entries_.clear();
}

int CZelkFormView::PageKind() const {
  return entries_.empty() || !entries_.front() ? -1 : entries_.front()->nFunctionId;
}

void CZelkFormView::LoadPagePicture(const QString& file) {
  // Cleared first, so the old picture cannot remain if the load delivers nothing.
  m_PagePicture = QImage();
  LoadBitmapFile(file, &m_PagePicture);
}

QRect CZelkFormView::PageRect() const {
  QRect r = rect();
  // Moves only the top edge: a view 800 high leaves y 60 to 799, which is 740 rows. A view lower
  // than the band gives an empty rectangle.
  if (m_bHeaderBand) r.setTop(kHeaderHeight);
  return r;
}

void CZelkFormView::SetPageExtent(int cx, int cy) {
  StoreExtent(cx, cy);
  // Recorded before the minimum size changes, because that change can bring scroll bars in or out
  // and so resize the viewport. eventFilter then finds the room unchanged and does not lay the
  // page out again.
  laidOutFor_ = ClientSize();
  // The scroll area never makes the view smaller than this: what lies
  // beyond the window is reached with the scroll bars.
  setMinimumSize(std::max(cx, 0), std::max(cy, 0));
}

QAbstractScrollArea* CZelkFormView::ScrollArea() const {
  // The direct parent is normally the area's viewport, so the search goes up through all ancestors
  // and takes the nearest area.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
  }
  return nullptr;
}

QSize CZelkFormView::ClientSize() const {
  const QAbstractScrollArea* area = ScrollArea();
  // maximumViewportSize leaves scroll bars out of account, so the result does not change when one
  // appears. Layout based on it therefore cannot flip back and forth between two sizes.
  return area ? area->maximumViewportSize() : size();
}

void CZelkFormView::ScrollHome() {
  if (QAbstractScrollArea* area = ScrollArea()) {
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
  }
}

// The drawing size changes only for an extent beyond the screen, while the scroll size has a floor
// of the screen less 300 x 290. On 1920 x 1080, an extent of 800 x 1500 keeps m_nDrawWidth, sets
// m_nDrawHeight to 1500 and gives a scroll size of 1620 x 1500. An extent within the screen does
// not undo a larger drawing size stored earlier.
void CZelkFormView::StoreExtent(int cx, int cy) {
  const QSize screen = ScreenSize();
  if (cx > screen.width()) m_nDrawWidth = cx;
  if (cy > screen.height()) m_nDrawHeight = cy;
  scroll_ = QSize(std::max(cx, screen.width() - 300), std::max(cy, screen.height() - 290));
}

CChildFrame* CZelkFormView::Frame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* frame = dynamic_cast<CChildFrame*>(w)) return frame;
  }
  return nullptr;
}

void CZelkFormView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), win::ToQColor(CSkinColors::Instance()->Get(CSkinColors::PageBackground)));
  if (m_bHeaderBand) DrawHeaderBand(p);
}

void CZelkFormView::DrawHeaderBand(QPainter& p) {
  CSkinColors* skin = CSkinColors::Instance();
  // The gradient spans the drawing width and not the view's, so its colours do not shift while the
  // window is resized.
  DrawGradientH(p, QRect(0, 0, m_nDrawWidth, kHeaderHeight), skin->Get(CSkinColors::PageTitleFrom),
                skin->Get(CSkinColors::PageTitleTo), 1.0f);
  DrawTransparentBitmap(p, m_PagePicture, QRect(8, 8, 32, 32), 0x0000FF);
  p.setPen(win::ToQColor(skin->Get(CSkinColors::PageTitleText)));
  p.setFont(HeaderFont(FW_HEAVY, 14));
  QRect title(QPoint(45, 8), QPoint(m_nDrawWidth - 1, 24 - 1));
  DrawText(p, m_strTitle, title, DT_SINGLELINE | DT_END_ELLIPSIS);
  p.setPen(win::ToQColor(skin->Get(CSkinColors::PageSubtitleText)));
  p.setFont(HeaderFont(FW_THIN, 12));
  // The text keeps 400 pixels free on the right: a view 1000 wide gives x 45 to 599. At 445 or
  // less the rectangle has no width, and the lower bound keeps it from turning negative.
  QRect description(QPoint(45, 28), QPoint(std::max(45, width() - 400) - 1, 66 - 1));
  DrawText(p, m_strDescription, description, DT_WORDBREAK);
}

void CZelkFormView::resizeEvent(QResizeEvent*) {
  if (created_ && !destroyed_) ResizePageCtrls();
}

bool CZelkFormView::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize && created_ && !destroyed_) {
    const QAbstractScrollArea* area = ScrollArea();
    // laidOutFor_ is written only by SetPageExtent, so a page that never calls it is laid out at
    // every resize of the viewport. The event itself is passed on to the base class.
    if (area && watched == area->viewport() && ClientSize() != laidOutFor_) ResizePageCtrls();
  }
  return CZelkView::eventFilter(watched, e);
}

// ---- messages -------------------------------------------------------------------------------------------

LRESULT CZelkFormView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (destroyed_) return 0;
  switch (msg) {
    case WM_ZELK_PAGE_ACTIVATE:
      CZelkView::OnMessage(msg, wParam, lParam);
      OnPageActivate();
      return 0;
    case WM_ZELK_PAGE_DEACTIVATE:
      CZelkView::OnMessage(msg, wParam, lParam);
      OnPageDeactivate();
      return 0;
    case WM_ZELK_NOTIFY: {
      const int id = static_cast<int>(wParam);
      if (id == kUploadAllId) {
        CPageManager::Instance()->UploadActivePage();
      } else if (id == kDownloadAllId) {
        CPageManager::Instance()->DownloadActivePage();
      } else {
        // Tab ids are kSubPageTabId plus the index in the group, so id 8450 selects sub-page 2.
        // Clicking the tab that is already current changes nothing.
        const int n = id - kSubPageTabId;
        if (n != group_.m_nCurrent) SelectSubPage(n);
      }
      return 0;
    }
    case WM_ZELK_CLOSE_PAGE:
      if (CChildFrame* frame = Frame()) SendMessage(frame, WM_CLOSE, 0, 0);
      return 0;
    case WM_ZELK_OPEN_DEFAULT_PAGE: OpenEntryByName(LanText(233)); return 0;
    case WM_ZELK_OPEN_PAGE:
      // wParam carries the address of a QString, which the sender must keep alive until the call
      // returns; zero is ignored.
      if (wParam) OpenEntryByName(*reinterpret_cast<const QString*>(wParam));
      return 0;
    default: return CZelkView::OnMessage(msg, wParam, lParam);
  }
}

void CZelkFormView::OpenEntryByName(const QString& name) {
  // Looks the name up for the device selected now, and in doing so binds this view to that device
  // as well.
  AttachSelectedDevice();
  if (!m_pGetDevice) return;
  FunctionList* entries = m_pGetDevice->GetFunctionsAtName(name, m_strDeviceName, -1);
  if (CMainFrame::Current()) CPageProc::Instance()->OpenPageGroup(entries);
}

// ---- sub-pages ----------------------------------------------------------------------------------------

void CZelkFormView::BuildSubPages() {
  for (int i = 0; i < group_.Count(); ++i) {
    CFuncPageInfo& page = group_.m_Pages[static_cast<std::size_t>(i)];
    // Entries that already have a window are skipped, so the method can run again after entries
    // were added. Indexes must stay stable, because each tab's id is built from its index.
    if (page.m_pWnd) continue;
    CZelkFormDialog* form = CreateFormDialog(this);
    form->m_nStandalone = 0;
    form->m_Device = DeviceContext();
    form->setGeometry(0, kFormTop, kFormWidth, kFormHeight);
    page.m_pWnd = form;
    auto* tab = new CZelkButton(this, kSubPageTabId + i, page.m_strName);
    tab->setObjectName(QStringLiteral("subPageTab"));
    tab->setToolTip(page.m_strName);
    tab->SetShape(6);
    tab->m_nBrushMode = 4;
    tab->m_nTextMode = 2;
    tab->m_clrGradientFrom = kNewTabFrom;
    tab->m_clrGradientTo = kNewTabTo;
    tab->SetTextFont(GetFontHeight(14), GetDefaultFontFace());
    tab->show();
    page.m_pTab = tab;
    const int w = tab->GetTextWidth() + 20;
    // The tab grows to fit its text, but a very long name must not take over the strip. With a
    // stored width of 100, a need of 150 is taken over, while 300 or more leaves it at 100.
    if (w > page.m_nTabWidth && w < 3 * page.m_nTabWidth) page.m_nTabWidth = w;
  }
}

void CZelkFormView::LoadSubPages() {
  int x = kTabLeft;
  for (CFuncPageInfo& page : group_.m_Pages) {
    if (!page.m_nShown) continue;
    page.m_rcTab = QRect(QPoint(x, kTabTop), QPoint(x + page.m_nTabWidth - 1, kFormTop - 1));
    x += page.m_nTabWidth + kTabGap;
  }
  // The tabs of a group with many entries may reach past the window: the
  // page scrolls to the last of them.
  QSize needed(group_.Count() > 1 ? x - kTabGap + kTabLeft : 0, 0);
  for (CFuncPageInfo& page : group_.m_Pages) {
    CZelkFormDialog* form = FormOf(page);
    if (!form) continue;
    form->NewFlowPage();
    form->LoadFlowPage(page.m_strPageKey);
    // Every form is shown here, whichever sub-page is current; ShowCurrentSubPage has to follow to
    // leave one visible.
    form->show();
    needed = needed.expandedTo(form->GetContentSize() + QSize(0, kFormTop));
    if (page.m_pTab) {
      // The button's shape was made for its first size: make it again for the tab's.
      page.m_pTab->setGeometry(page.m_rcTab);
      page.m_pTab->SetShape(6);
    }
  }
  // The page scrolls when its forms' content needs more room than it has.
  if (needed.width() > 0 && needed.height() > kFormTop) setMinimumSize(needed);
  else if (needed.width() > 0) setMinimumWidth(needed.width());
}

void CZelkFormView::SelectSubPage(int n) {
  group_.ColourTabs(n);
  group_.ShowOnly(n);
  group_.m_nCurrent = n;
}

void CZelkFormView::ShowCurrentSubPage() {
  SelectSubPage(group_.m_nCurrent);
  // A lone sub-page needs no tab to choose it. Hiding comes after the selection, so that nothing
  // done there can bring the tab back.
  if (group_.Count() == 1 && group_.m_Pages.front().m_pTab) group_.m_Pages.front().m_pTab->hide();
}

CZelkFormDialog* CZelkFormView::GetCurrentForm() const {
  const int n = group_.m_nCurrent;
  // The stored index may be out of range, for example once DestroySubPages has emptied the group,
  // so callers must expect null.
  if (n < 0 || n >= group_.Count()) return nullptr;
  return FormOf(group_.m_Pages[static_cast<std::size_t>(n)]);
}

void CZelkFormView::DestroySubPages() {
  for (CFuncPageInfo& page : group_.m_Pages) {
    if (CZelkFormDialog* form = FormOf(page)) {
      // The form is closed down while it is still a complete object, then deleted. Clearing the
      // group at the end makes a second call harmless, which matters because both DestroyPage and
      // the destructor may lead here.
      form->DestroyForm();
      delete form;
      page.m_pWnd = nullptr;
    }
    delete page.m_pTab;
    page.m_pTab = nullptr;
  }
  group_.m_Pages.clear();
}
