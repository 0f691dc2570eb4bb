// The RZ330 pages: basic information (page kind 90), fault records (91) and
// motor parameters (54), each hosting its RZ330Panel window for the device
// that was selected when the page opened, in the page's client area below
// its band. The motor page stops (a transfer joined, a calibration's shaft
// stopped) when the workbench closes it, not when the view is deleted later.
#pragma once

#include "pagehost.h"
#include "rz330panel/rz330device.h"
#include "rz330panel/rz330pages.h"

// The periods the three pages' runs wait on (production values unless a test
// shortens them); taken when a page opens.
void SetRZ330PageTimings(const RZ330_TIMINGS& timings);
const RZ330_TIMINGS& RZ330PageTimings();

struct RZParaOps {
  using Facade = CRZDlgAPI;
  static constexpr int kKind = 90;
  static constexpr unsigned kFlags = HostFlag::kNone;
  static void Create(Facade& f, const QRect& client, CZelkFormView& page) {
    f.CreateParaWnd(client, &page, page.DeviceName(), RZ330PageTimings());
  }
  static bool IsCreated(const Facade& f) { return f.IsParaCreate() != 0; }
  static void Show(Facade& f) { f.ShowParaWnd(1); }
  static void Move(Facade& f, const QRect& r) { f.UpdateParaWndSize(r); }
  static void Destroy(Facade& f) { f.DestroyParaWnd(); }
};

struct RZErrorOps {
  using Facade = CRZDlgAPI;
  static constexpr int kKind = 91;
  static constexpr unsigned kFlags = HostFlag::kNone;
  static void Create(Facade& f, const QRect& client, CZelkFormView& page) {
    f.CreateErrorWnd(client, &page, page.DeviceName(), RZ330PageTimings());
  }
  static bool IsCreated(const Facade& f) { return f.IsErrorCreate() != 0; }
  static void Show(Facade& f) { f.ShowErrorWnd(1); }
  static void Move(Facade& f, const QRect& r) { f.UpdateErrorWndSize(r); }
  static void Destroy(Facade& f) { f.DestroyErrorWnd(); }
};

struct RZMotorOps {
  using Facade = CRZMtDlgAPI;
  static constexpr int kKind = 54;
  static constexpr unsigned kFlags = HostFlag::kNone;
  static void Create(Facade& f, const QRect& client, CZelkFormView& page) {
    f.CreateMtWnd(client, &page, page.DeviceName(), RZ330PageTimings());
  }
  static bool IsCreated(const Facade& f) { return f.IsMtCreate() != 0; }
  static void Show(Facade& f) { f.ShowMtWnd(1); }
  static void Move(Facade& f, const QRect& r) { f.UpdateMtWndSize(r); }
  static void Destroy(Facade& f) { f.DestroyMtWnd(); }
};

class CPage_11 : public CHostPage<RZParaOps> {
 public:
  CRZDlgAPI* Facade() const { return Hosted(); }
};

class CPage_12 : public CHostPage<RZErrorOps> {
 public:
  CRZDlgAPI* Facade() const { return Hosted(); }
};

class CPage_14 : public CHostPage<RZMotorOps> {
 public:
  CRZMtDlgAPI* Facade() const { return Hosted(); }
};
