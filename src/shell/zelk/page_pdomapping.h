// The fieldbus mapping page (page kind 130): hosts the PDO mapping page of
// the multi-drive device that was selected when the page opened, in the
// page's client area below its band. The mapping page goes (its read of all
// drives stopped and joined) when the workbench closes the page, not when
// the view is deleted later.
#pragma once

#include "mappingdesk/mappingdesk.h"
#include "pagehost.h"

struct MappingDeskOps {
  using Facade = IMappingDesk;
  static constexpr int kKind = 130;
  static constexpr unsigned kFlags = HostFlag::kNone;
  static void Create(Facade& f, const QRect& client, CZelkFormView& page) {
    f.CreateFCodelistWnd(client, &page, page.DeviceName(), 0);
  }
  static bool IsCreated(const Facade& f) { return f.IsCreate() != 0; }
  static void Show(Facade& f) { f.ShowWnd(1); }
  static void Move(Facade& f, const QRect& r) { f.UpdateWndSize(r); }
  // No destroy: the window goes with its facade.
};

class CPage_29 : public CHostPage<MappingDeskOps> {
 public:
  IMappingDesk* Desk() const { return Hosted(); }
};
