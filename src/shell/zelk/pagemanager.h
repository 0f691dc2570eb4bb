// CPageManager: makes the pages of function entries and keeps the list of
// open pages.
//
// Every page is a CChildFrame in the page area holding one view, a
// CZelkFormView or a class derived from it. Which class a page kind gets is a
// small registry: RegisterPageHosts() (pagehosts.cpp) registers the page
// classes by kind, one line each, and GetPageClass answers the registered
// factory, or the base view for any kind not registered (generated pages).
//
// The list of open pages keeps the order of the previous and next commands;
// a view may stand in it more than once (opened again while another page was
// current), and CountOpenPages counts it once.
#pragma once

#include <functional>
#include <list>
#include <vector>

#include "modelcatalog/funcqueryer.h"
#include "win/singleton.h"

class CPageArea;
class CChildFrame;
class CZelkFormView;

// Makes a new, not yet created view of one page class.
using PageFactory = std::function<CZelkFormView*()>;

// Registers the page class of a page kind (a later registration replaces an
// earlier one; a null factory removes the kind).
void RegisterPageKind(int kind, PageFactory factory);
// The table of page classes (pagehosts.cpp); the page manager runs it once,
// before it first looks up a kind.
void RegisterPageHosts();

class CPageManager : public CSingleton<CPageManager> {
 public:
  // Distinct open pages at which opening is refused.
  static constexpr int kMaxOpenPages = 20;

  CPageManager() = default;
  virtual ~CPageManager();

  // The factory of a page kind: the registered one; for a kind that a feature
  // library's page serves but no page is registered for, a page that says the
  // feature is not in this build; else the base view's.
  PageFactory GetPageClass(int kind);
  // True when a page class is registered for the kind.
  bool HasPageClass(int kind);
  // The kinds with a registered page class, ascending.
  std::vector<int> RegisteredKinds();
  // True for the kinds that feature libraries' pages serve (not generated pages).
  static bool IsHostedKind(int kind);

  // Opens the page of a non-empty entry list (element 0 the page's own entry,
  // then its sub-entries), or activates the page the entry already has; the
  // view, null without a page area or for an empty list.
  CZelkFormView* OpenPage(const FunctionList& entries);
  void ActivatePage(CZelkFormView* view);
  // Removes every node of the view from the list.
  void RemovePage(CZelkFormView* view);
  int CountOpenPages() const;
  void ShowPreviousPage();
  void ShowNextPage();
  // The upload and download commands of the shown page (generated pages only).
  void UploadActivePage();
  void DownloadActivePage();

  // The page area the pages open in (null opens nothing).
  void SetArea(CPageArea* area);
  CPageArea* Area() const;
  // The view of the shown page (null when none).
  CZelkFormView* ActiveView() const;
  // The list in its order, and the current index (-1 when none).
  std::vector<CZelkFormView*> PageList() const;
  int CurrentIndex() const;

  // Page kinds whose frame only hides when closed.
  static bool KeepsAlive(int kind);
  // Page kinds that build sub-pages (generated pages with forms).
  static bool BuildsSubPages(int kind);

 private:
  void InitPageView(CZelkFormView* view, CChildFrame* frame, const FunctionList& entries);
  void AddToList(CZelkFormView* view);
  void Step(bool forward);

  std::list<CZelkFormView*> pages_;
  std::list<CZelkFormView*>::iterator current_ = pages_.end();  // end(): no position
};
