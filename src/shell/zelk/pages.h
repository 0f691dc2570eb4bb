// The page windows of the workbench.
//
// Pages stand in the page area: a stack that shows one page at a time over
// a tab bar at the bottom, every page filling the area (the pages are always
// "maximised"). Each page is a CChildFrame holding its view and document; a
// page kept alive is hidden with its tab instead of closing, and comes back
// with its state. CPageProc opens a device's function entry groups as pages
// (at most kMaxPages) and reuses an open one.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "modelcatalog/funcqueryer.h"
#include "projproc.h"
#include "win/singleton.h"
#include "winui/messages.h"

class QStackedWidget;
class QTabBar;
class CChildFrame;
class CZelkFormView;
class QScrollArea;

// The page area: stack and bottom tab bar.
class CPageArea : public QWidget {
 public:
  explicit CPageArea(QWidget* parent = nullptr);

  void AddFrame(CChildFrame* frame, const QString& title, const QIcon& icon);
  void RemoveFrame(CChildFrame* frame);
  // Makes the frame the shown page and its tab the active one.
  void ActivateFrame(CChildFrame* frame);
  void ShowTab(CChildFrame* frame, bool show);
  void SetTabText(CChildFrame* frame, const QString& text);
  CChildFrame* ActiveFrame() const { return active_; }
  std::vector<CChildFrame*> Frames() const;
  int TabOf(const CChildFrame* frame) const;
  QTabBar* TabBar() const { return tabs_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void OnTabChanged(int index);
  void Activate(CChildFrame* frame);

  QStackedWidget* stack_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QWidget* empty_ = nullptr;  // shown while no page is open
  QPointer<CChildFrame> active_;
};

// The document of a page: only a modified flag.
class CZelkDoc {
 public:
  void SetModifiedFlag(bool modified) { modified_ = modified; }
  bool IsModified() const { return modified_; }

 private:
  bool modified_ = false;
};

// The view of a page. Pages derive from it; it gets WM_ZELK_PAGE_ACTIVATE and
// WM_ZELK_PAGE_DEACTIVATE (posted) when its frame becomes or stops being the
// shown page.
class CZelkView : public QWidget, public CMsgReceiver {
 public:
  explicit CZelkView(QWidget* parent = nullptr) : QWidget(parent) {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int Activations() const { return activations_; }
  int Deactivations() const { return deactivations_; }

 private:
  int activations_ = 0;
  int deactivations_ = 0;
};

// A page's frame: a thin header band over its view.
class CChildFrame : public QWidget, public CMsgReceiver {
 public:
  // Height of the frame's band above the view (px).
  static constexpr int kBandHeight = 3;
  // Commands of the page frame.
  enum : UINT {
    kCmdPrevious = 105,
    kCmdNext = 106,
    kCmdUpload = 107,
    kCmdDownload = 108,
    kCmdHelp = 109,
    kCmdClose = 110
  };

  explicit CChildFrame(CPageArea* area);
  // A view still standing in the frame is closed first (CZelkFormView::DestroyPage).
  ~CChildFrame() override;

  void SetView(CZelkView* view);
  CZelkView* View() const { return view_; }
  CZelkDoc& Document() { return doc_; }
  void SetIcon(const QIcon& icon) { icon_ = icon; }
  QIcon Icon() const { return icon_; }
  // The frame becomes (or stops being) the shown page: its view is told.
  void OnMDIActivate(bool active);
  void HidePageTab(bool hide);
  // Command 109: the help file beside the program, with the desktop's viewer
  // (box 185 when it is not installed); 1 opened.
  int OpenHelpFile();

  int m_nMark = 0;       // set for pages of an entry group of another kind than 0 and 1
  int m_nKeepAlive = 0;  // closing hides the page
  int m_nHidden = 0;
  QRect m_SavedRect;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QPointer<CPageArea> area_;
  QPointer<CZelkView> view_;
  // The view stands in a scroll area: a page whose content needs more room
  // than the page area (its minimum size) gets scroll bars, as a form view does.
  QScrollArea* scroller_ = nullptr;
  CZelkDoc doc_;
  QIcon icon_;
};

// The entry point for opening and closing pages: finds the function entries
// to open (by list, by name path, or by a key), keeps to the limit of open
// pages, opens help documents with the desktop, asks about exclusive pages
// and closes the pages of a device. Its selection fields follow the
// selected-device context's.
class CPageProc : public CProjBase, public CSingleton<CPageProc> {
 public:
  static constexpr int kMaxPages = 20;

  // Where pages open (the main frame's page area); null opens nothing.
  void SetArea(CPageArea* area);
  // Opens (or shows again) the page of an entry list; 1 opened, 0 refused
  // (box 295 at the page limit) or nothing to open.
  int OpenPageGroup(FunctionList* group);
  // Opens the entry of a name path of the tree (entry names up to the device
  // and top names); a help entry opens the device's help document. 1 opened.
  int OpenFunctionByPath(QStringList* path);
  // Opens the entry a flow chart names by key ("3_12") and shows the sub-page
  // the key points at; 1 opened.
  int OpenFunctionByKey(const QString& key, const QString& device, int moduleId);
  // 1 when the user kept an open page that may not be open together with the
  // entries' page (nothing may open then), else 0.
  int CheckExclusivePages(const FunctionList& entries);
  // Closes the pages of a device (empty: the selected device), kept-alive
  // ones included; 1.
  int ClosePages(const QString& device);
  // Closes every open page. When it returns no page is left that could use
  // the project's data services or device database. 1, 0 without a project.
  int CloseAllPages();
  int PageCount() const;
  // Steps to the previous or next open page and shows it; false at the end.
  bool Previous();
  bool Next();

 private:
  // Takes the selection fields of the selected-device context.
  void Bind();
  void CloseFrames(const std::vector<CZelkFormView*>& views);
  void OpenHelpDocument();
};

// Splits a key of two decimal numbers joined by "_" ("3_12" gives 3 and 12;
// "7" gives 7 and 0; an empty key 0 and 0).
void ParseFunctionKey(const QString& key, int& first, int& second);
