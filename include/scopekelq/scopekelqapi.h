// ScopeKelq: the TQ210 oscilloscope built for Kelq devices, whose drives
// are modules: every parameter read and write and every upload of a capture
// goes to the module chosen in the channel panel's device selector, and the
// window captures by trigger only (no continuous sampling). No page of the
// workbench opens it; a host uses CScopeKelqAPI as the oscilloscope page
// uses CScopeTQ210API, with a SCOPE_DEVICE that lists the device's modules.
#pragma once

#include <QRect>
#include <QString>

#include "scopebase/scopefacade.h"
#include "scopebase/tq210chndlg.h"
#include "scopebase/tq210wnd.h"

class QComboBox;
class QGroupBox;
class QLabel;

// The Kelq build of the window: module addressing and the Kelq panel.
class CScopeKelqWnd : public CScopeTQ210Wnd {
 public:
  static constexpr int kTextNoModule = 41400;

  CScopeKelqWnd(QWidget* parent, FAM_TRIG_MEMORY* memory, const TQ210_TIMINGS& timings = TQ210_TIMINGS());
  // The data service and folder as the TQ210 build; the application codes
  // of module 0; the description of the first module offering two or more
  // module-oscilloscope variables (else of the last module).
  bool BindDevice(const SCOPE_DEVICE& device) override;
  // The module whose description the channels show.
  int DescriptionModule() const { return descriptionModule_; }

 protected:
  std::shared_ptr<IOscAddressing> MakeCaptureDrive() override;
  CTq210ChnDlg* MakeChannelPanel() override;

 private:
  int descriptionModule_ = -1;
};

// The Kelq channel panel: the TQ210 panel with the device (module) selector.
class CKelqChnDlg : public CTq210ChnDlg {
 public:
  enum : int { IDC_MODULE_BOX = 17020, IDC_MODULE = 20013, IDC_MODULE_LABEL = 0x3007, IDC_MODULE_HINT = 0x3008 };

  explicit CKelqChnDlg(CScopeKelqWnd* wnd);
  void Init() override;
  void LockSettings(int running) override;
  int NameCurves() override;
  // The modules of the device, the first selected.
  void FillModuleCombo();
  QComboBox* ModuleCombo() const { return module_; }

 protected:
  void LayoutControls() override;
  void SetTexts() override;

 private:
  QGroupBox* moduleBox_ = nullptr;
  QLabel* moduleLabel_ = nullptr;
  QLabel* moduleHint_ = nullptr;
  QComboBox* module_ = nullptr;
};

class CScopeKelqAPI : public CScopeFacadeAPI<CScopeKelqWnd> {
 public:
  void EnableSimulator();
  int CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                   const TQ210_TIMINGS& timings = TQ210_TIMINGS());
};

bool ScopeKelqDeviceMode();
FAM_TRIG_MEMORY& ScopeKelqTrigMemory();
