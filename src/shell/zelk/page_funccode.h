// The parameter-list page (page kind 13): hosts the parameter list of the
// device that was selected when the page opened (on the module whose entry
// opened it, for a module's entry), filling the page, and
// passes the list's monitor changes on to the main frame. While the page
// exists it holds Ctrl+1 .. Ctrl+9 (ids 8448 .. 8456) as keys of its own,
// which do nothing.
#pragma once

#include "pagehost.h"
#include "paramgrid/funccodelist.h"

struct FuncCodeListOps {
  using Facade = IFuncCodeList;
  static constexpr int kKind = 13;
  static constexpr unsigned kFlags = HostFlag::kFillsPage | HostFlag::kHotKeys;
  static void Create(Facade& f, const QRect& client, CZelkFormView& page) {
    f.CreateFCodelistWnd(client, &page, page.DeviceName(), 0);
  }
  static bool IsCreated(const Facade& f) { return f.IsCreate() != 0; }
  static void Show(Facade& f) { f.ShowWnd(1, 0); }
  static void Move(Facade& f, const QRect& r) { f.UpdateWndSize(r); }
  // No destroy: the list goes with its facade when the page closes.
};

class CPage_3 : public CHostPage<FuncCodeListOps> {
 public:
  // The list tells its page that the monitor selection changed; the page asks
  // the main frame to list and register the monitored codes again (1), or
  // does nothing without a main frame (0).
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  IFuncCodeList* List() const { return Hosted(); }

 protected:
  // Opened from a module's own entry: the list shows that module, so that
  // its uploads and downloads reach the module the engineer chose.
  void AfterCreate() override;
};
