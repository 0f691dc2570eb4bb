// The flying-shear page (kind 60) and the flying-saw page (kind 61): each
// hosts its page window of ShearSync for the device that was selected when
// the page opened. The window fills the page's client area, never smaller
// than the least size its controls need; the page scrolls to it.
#pragma once

#include "pagehost.h"
#include "shearsync/shearsyncapi.h"

struct FlyingShearOps {
  using Facade = CFlyingShearAPI;
  static constexpr int kKind = 60;
  static constexpr unsigned kFlags = HostFlag::kFillsPage;
  static void Create(Facade& f, const QRect& client, CZelkFormView& page) {
    f.CreateFlyShearWnd(client, &page, page.DeviceName());
  }
  static bool IsCreated(const Facade& f) { return f.IsFlyShearCreate() != 0; }
  static void Show(Facade& f) { f.ShowFlyShearWnd(1); }
  static void Move(Facade& f, const QRect& r) { f.UpdateFlyShearWndSize(r); }
  static void Destroy(Facade& f) { f.DestroyFlyShearWnd(); }
};

struct FlyingSawOps {
  using Facade = CFlyingSawAPI;
  static constexpr int kKind = 61;
  static constexpr unsigned kFlags = HostFlag::kFillsPage;
  static void Create(Facade& f, const QRect& client, CZelkFormView& page) {
    f.CreateFlySawWnd(client, &page, page.DeviceName());
  }
  static bool IsCreated(const Facade& f) { return f.IsFlySawCreate() != 0; }
  static void Show(Facade& f) { f.ShowFlySawWnd(1); }
  static void Move(Facade& f, const QRect& r) { f.UpdateFlySawWndSize(r); }
  static void Destroy(Facade& f) { f.DestroyFlySawWnd(); }
};

// The page's window fills the client area, never smaller than the least
// size its controls need (the page scrolls to it).
template <class Ops>
class CFlyPageHost : public CHostPage<Ops> {
 protected:
  QRect HostRect() const override;
  bool PrepareCreate() override;
};

class CPage_17 : public CFlyPageHost<FlyingShearOps> {
 public:
  CFlyingShearAPI* Shear() const { return Hosted(); }
};

class CPage_18 : public CFlyPageHost<FlyingSawOps> {
 public:
  CFlyingSawAPI* Saw() const { return Hosted(); }
};
