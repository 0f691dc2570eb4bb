// The oscilloscope page (page kind 11): hosts the oscilloscope that fits the
// device selected when the page opened, chosen by its product line and model
// (ChooseScope): the TQ210 oscilloscope for a TQ210Plus inverter or an "250"
// servo, the TQ170 oscilloscope for a TQ170, TQ170L or TQ210 inverter, the servo
// oscilloscope for the other servo drives, the real-time oscilloscope of a
// device of modules (ScopeArray) for the rack line and the other inverters.
// The page of any other product line stays empty.
#pragma once

#include <memory>
#include <vector>

#include "formview.h"
#include "pagehost.h"
#include "scopeaxis/scopesampler.h"
#include "scopebase/scopedevice.h"
#include "scopebase/streamsink.h"
#include "scopegang/scopegangwnd.h"

class CScopeAxisAPI;
class CScopeTQ210API;
class CScopeTQ170API;
class CScopeArrayAPI;

class CPage_1 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 11;
  static constexpr int kTextNoModel = 139;
  // The oscilloscope library a device's page shows.
  enum class ScopeKind { None, TQ210, TQ170, Array, Axis };

  CPage_1();
  ~CPage_1() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  void OnPageActivate() override;
  bool OnPageHiding() override;

  // The library for a model record's product line and model.
  static ScopeKind ChooseScope(const QString& productLine, const QString& model);
  ScopeKind Chosen() const { return chosen_; }
  // The servo oscilloscope's facade (null unless it is the page's).
  CScopeAxisAPI* Scope() const { return axis_.get(); }
  CScopeTQ210API* TQ210Scope() const { return tq210_.get(); }
  CScopeTQ170API* TQ170Scope() const { return tq170_.get(); }
  CScopeArrayAPI* ArrayScope() const { return array_.get(); }
  // What the page handed the oscilloscope of its device.
  const SCOPE_DEVICE& ScopeDevice() const { return device_; }
  // The thread timings of the windows made from now on (tests shorten them).
  static void SetSamplerTimings(const SamplerTimings& timings);
  static void SetSinkTimings(const SinkTimings& timings);

 private:
  // Fills device_ from the page's device binding.
  void FillScopeDevice();
  void DropScopes();

  SCOPE_DEVICE device_;
  ScopeKind chosen_ = ScopeKind::None;
  // Made in this order, destroyed in the reverse one.
  std::unique_ptr<CScopeTQ210API> tq210_;
  std::unique_ptr<CScopeTQ170API> tq170_;
  std::unique_ptr<CScopeAxisAPI> axis_;
  std::unique_ptr<CScopeArrayAPI> array_;
};

// What a page hands an oscilloscope of its device, from the device's accessor.
SCOPE_DEVICE MakeScopeDevice(IGetDeviceInfo* info, const QString& name, CDataSrvBase* srv, CFunCodeInterface* set);

struct ScopeGangOps {
  using Facade = CScopeGangAPI;
  static constexpr int kKind = 120;
  static constexpr unsigned kFlags = HostFlag::kFillsPage;
  static bool IsCreated(const Facade& f) { return f.IsCreate() != 0; }
  static void Show(Facade& f) { f.ShowWnd(1); }
  static void Move(Facade& f, const QRect& r) { f.UpdateWndSize(r); }
  // No destroy: deleting the facade joins the window's threads.
};

// What the line's own oscilloscope entry hands the oscilloscope: the line (its
// name, service and data folder) with the modules of every device on it, in
// the project's order; `owners` gets each module's device. Empty outside
// industry mode.
class CProjProc;
SCOPE_DEVICE MakeLineScopeDevice(CProjProc* proc, std::vector<QString>* owners);

// The triggered oscilloscope of a device of modules (page kind 120): the
// window captures the module the workbench has selected, passed on every
// resize among the modules it offers. Opened on a line with no device of
// modules selected it captures the modules of every device on the line. A
// page without a device accessor stays empty.
class CPage_19 : public CHostPage<ScopeGangOps> {
 public:
  void OnPageActivate() override { ResizePageCtrls(); }
  CScopeGangAPI* Scope() const { return Hosted(); }
  const SCOPE_DEVICE& ScopeDevice() const { return device_; }
  // The selected module's place among the selectable ones (-1: none).
  int SelectedScopeModule() const;
  static void SetTimings(const GANG_TIMINGS& timings);

 protected:
  bool PrepareCreate() override;
  void CreateWindowIn(CScopeGangAPI& gang, const QRect& client) override;
  void AfterResize() override;

 private:
  SCOPE_DEVICE device_;
  std::vector<QString> lineOwners_;  // the line's modules' devices (empty for a device's page)
};
