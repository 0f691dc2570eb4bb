// The electronic-cam page (page kind 63): hosts the cam editor of the
// device that was selected when the page opened, in the page's client area
// below its band. The cam page goes (its transfer stopped and joined) before
// the page's widgets do.
#pragma once

#include "kinemap/rzunicamapi.h"
#include "pagehost.h"

struct UniCamOps {
  using Facade = CRZUniCamAPI;
  static constexpr int kKind = 63;
  static constexpr unsigned kFlags = HostFlag::kNone;
  static void Create(Facade& f, const QRect& client, CZelkFormView& page) {
    f.CreateUniCamWnd(client, &page, page.DeviceName());
  }
  static bool IsCreated(const Facade& f) { return f.IsUniCamCreate() != 0; }
  static void Show(Facade& f) { f.ShowUniCamWnd(1); }
  static void Move(Facade& f, const QRect& r) { f.UpdateUniCamWndSize(r); }
  static void Destroy(Facade& f) { f.DestroyUniCamWnd(); }
};

class CPage_16 : public CHostPage<UniCamOps> {
 public:
  CRZUniCamAPI* Cam() const { return Hosted(); }
};
