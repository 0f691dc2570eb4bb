// CZelkFormView: the view of every page the page manager opens.
//
// It gives a page its header band (picture, title, description), its binding
// to the device that was selected when it opened, the poll timer, the strip
// of sub-pages of a generated page with the upload-all and download-all
// buttons, and the messages the frame and hosted windows send it. Page
// classes derive from it and override the page operations:
//
//   CreatePageCtrls   when the view is created (its entries, title and module
//                     id are already set); the default makes the upload-all
//                     and download-all buttons and the help link
//   InitPageData      once, at the first initial update
//   ResizePageCtrls   after the first initial update and every size change;
//                     the default re-shows the current sub-page
//   DestroyPageCtrls  when the page closes; the default destroys the
//                     sub-pages and the default controls
//   OnPageActivate / OnPageDeactivate   the page became / stopped being the shown one
//
// A page hosting a feature window creates it in CreatePageCtrls (after
// AttachSelectedDevice, with DeviceName(), ModuleId(), DataSrv(),
// DeviceInfo() ...), places it in ResizePageCtrls within PageRect() and
// deletes it in DestroyPageCtrls. A window filling the page clears the header
// band first (SetHeaderBand(false)).
#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

#include "formdialog.h"
#include "modelcatalog/funcqueryer.h"
#include "pages.h"
#include "winui/timers.h"
#include "zelkcontrols/funcgroupinfo.h"

class CDataSrvBase;
class CFunCodeInterface;
class IGetDeviceInfo;
class ISetDeviceInfo;
class CZelkButton;
class CZelkLinkCtrl;
class CZelkFormDialog;
class CChildFrame;
class QAbstractScrollArea;

// The form page of a sub-page entry (the view makes every entry's window a form page).
inline CZelkFormDialog* FormOf(const CFuncPageInfo& page) { return static_cast<CZelkFormDialog*>(page.m_pWnd); }

class CZelkFormView : public CZelkView {
 public:
  static constexpr int kDefaultTemplate = 315;
  static constexpr UINT_PTR kPollTimer = 1001;
  static constexpr int kDefaultPollMs = 3000;
  static constexpr int kHeaderHeight = 60;
  static constexpr int kUploadAllId = 8698;
  static constexpr int kDownloadAllId = 8699;
  static constexpr int kHelpLinkId = 14844;
  static constexpr int kSubPageTabId = 8448;  // tab of sub-page n: kSubPageTabId + n
  static constexpr int kFormTop = 80;
  static constexpr int kTabTop = 58;
  static constexpr int kTabLeft = 40;
  static constexpr int kTabGap = 4;

  // templateId 0 means the generated pages' template.
  explicit CZelkFormView(int templateId = 0, QWidget* parent = nullptr);
  ~CZelkFormView() override;

  // ---- lifecycle (the page manager runs these in order) ----
  // Creates the page's controls (CreatePageCtrls), once.
  void CreatePage();
  // The first call: page extent, InitPageData, ResizePageCtrls and the poll
  // timer; later calls do nothing.
  virtual void OnInitialUpdate();
  // The page closes: stops the timer, leaves the page manager's list,
  // DestroyPageCtrls, forgets its entries. Runs once; the frame calls it
  // before the view is deleted.
  void DestroyPage();
  bool IsCreated() const { return created_; }
  bool IsInitialised() const { return initialised_; }
  bool IsDestroyed() const { return destroyed_; }

  // ---- page operations ----
  virtual void RegisterPageHotKeys() {}
  virtual void UnregisterPageHotKeys() {}
  virtual void CreatePageCtrls();
  virtual void InitPageData() {}
  virtual void ResizePageCtrls();
  virtual void DestroyPageCtrls();
  virtual void OnPageActivate() {}
  virtual void OnPageDeactivate() {}
  // The user closes the tab of a page that is kept alive: the page is only
  // hidden, so it ends what runs in it first; false keeps the tab open (what
  // runs could not be stopped).
  virtual bool OnPageHiding() { return true; }
  // The workbench switched its language: a page that can write its texts
  // again does so; others keep theirs until they are opened again.
  virtual void OnLanguageChanged() {}
  virtual void PollDeviceData();

  // ---- device binding ----
  // Binds the view to the selected device of the selected-device context.
  void AttachSelectedDevice();
  QString DeviceName() const { return m_strDeviceName; }
  int DeviceType() const { return m_nDeviceType; }
  int ModuleId() const { return m_nModuleId; }
  CDataSrvBase* DataSrv() const { return m_pDataSrv; }
  IGetDeviceInfo* DeviceInfo() const { return m_pGetDevice; }
  ISetDeviceInfo* DeviceWriter() const { return m_pSetDevice; }
  CFunCodeInterface* FunCodes() const { return m_pFunCodes; }
  // The binding as the page's forms take it.
  FormDeviceContext DeviceContext() const;

  // ---- entries and header ----
  void AttachEntries(const FunctionList& entries);
  // Clears the page pointer of every entry of the view.
  void DetachEntries();
  const FunctionList& Entries() const { return entries_; }
  // The page kind of the view's own entry (-1 without entries).
  int PageKind() const;
  void LoadPagePicture(const QString& file);
  void SetHeaderBand(bool on) { m_bHeaderBand = on ? 1 : 0; }
  bool HeaderBand() const { return m_bHeaderBand != 0; }
  // The view's area below the header band (the whole view without it).
  QRect PageRect() const;
  // Widens the drawing and scroll extent for content of its own size: the
  // page keeps at least cx x cy and scrolls when its window shows less.
  void SetPageExtent(int cx, int cy);
  // The size the page's window shows of it: the scroll area's room without
  // scroll bars (the view's own size when it stands in none). Pages size
  // their content from this, never from their own (scrolled) size.
  QSize ClientSize() const;
  // The scroll area the page stands in (null when none).
  QAbstractScrollArea* ScrollArea() const;
  // Scrolls the page to its top left corner.
  void ScrollHome();
  QSize ScrollSize() const { return scroll_; }
  QSize DrawingSize() const { return {m_nDrawWidth, m_nDrawHeight}; }
  // The frame the view stands in (null when none).
  CChildFrame* Frame() const;

  // ---- sub-pages (generated pages) ----
  CFuncGroupInfo& SubPages() { return group_; }
  void BuildSubPages();
  void LoadSubPages();
  void ShowCurrentSubPage();
  void SelectSubPage(int n);
  CZelkFormDialog* GetCurrentForm() const;
  void DestroySubPages();

  // ---- the default controls ----
  CZelkButton* UploadAllButton() const { return upload_; }
  CZelkButton* DownloadAllButton() const { return download_; }
  CZelkLinkCtrl* HelpLink() const { return help_; }

  bool PollTimerRunning() const { return timerRunning_ != 0; }
  win::CTimerSet& Timers() { return timers_; }
  int TemplateId() const { return templateId_; }

  // The screen size the view lays out for (the primary screen's unless set; tests set it).
  static QSize ScreenSize();
  static void SetScreenSize(const QSize& size);

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Fields set by the page manager and the binding.
  QString m_strTitle;
  QString m_strDescription;
  QIcon m_PageIcon;
  QImage m_PagePicture;
  int m_nPollMs = kDefaultPollMs;
  int m_bHeaderBand = 1;
  int m_nDrawWidth = 0;
  int m_nDrawHeight = 0;
  QString m_strDeviceName;
  int m_nDeviceType = 0;
  int m_nModuleId = 0;
  IGetDeviceInfo* m_pGetDevice = nullptr;
  ISetDeviceInfo* m_pSetDevice = nullptr;
  CDataSrvBase* m_pDataSrv = nullptr;
  CFunCodeInterface* m_pFunCodes = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // Draws the header band (title, description, picture).
  void DrawHeaderBand(QPainter& p);

 private:
  void OpenEntryByName(const QString& name);
  // Stores the drawing and scroll extent without touching the page's size.
  void StoreExtent(int cx, int cy);
  void OnTimer(UINT_PTR id);

  CFuncGroupInfo group_;
  CZelkButton* upload_ = nullptr;
  CZelkButton* download_ = nullptr;
  CZelkLinkCtrl* help_ = nullptr;
  FunctionList entries_;
  QSize scroll_;
  QSize laidOutFor_;  // the window's room when the page last set its extent
  int templateId_ = kDefaultTemplate;
  int timerRunning_ = 0;
  bool created_ = false;
  bool initialised_ = false;
  bool destroyed_ = false;
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};
