// CMappingDeskDlg: the fieldbus mapping page of a multi-drive device (page
// kind 130): up to 30 drives by bus address; for the chosen drive the code
// each of its 16 PDO entries carries; reading one or all drives, writing
// one, and the workbook export with PLC addresses.
#pragma once

#include <QString>
#include <memory>

#include "pdokit/pdopage.h"
#include "winui/dialog.h"
#include "winui/timers.h"

class CPDOController;
class CPDOControls;
class CPDOModel;
class IDeviceManage;
class IGetDeviceInfo;

class CMappingDeskDlg : public CDialog {
 public:
  static constexpr int kTemplate = pdokit::kTemplate;
  static constexpr int kPageTimer = 1;
  static constexpr UINT kPagePeriodMs = 500;

  // `db`: the device database (null: the workbench's).
  explicit CMappingDeskDlg(QWidget* parent = nullptr, IDeviceManage* db = nullptr);
  ~CMappingDeskDlg() override;

  void SetDeviceName(const QString& device) { device_ = device; }
  // The device's accessor to use instead of the device database's (tests).
  void SetDeviceAccessor(IGetDeviceInfo* accessor) { accessor_ = accessor; }
  BOOL OnInitDialog() override;
  void OnOK() override {}  // Enter and Escape do not close the page
  void OnCancel() override {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Mode 0 (DP to CANopen) or 1 (CANopen).
  void SetMode(int mode);
  // The page timer's tick (tests call it instead of waiting).
  void Tick();
  // A shorter page period (tests).
  void SetPagePeriod(UINT ms);

  CPDOModel* Model() const { return model_.get(); }
  CPDOController* Controller() const { return controller_.get(); }
  CPDOControls* ControlMap() const { return controls_.get(); }
  pdokit::tagPageControls& Controls();

 private:
  void OnCommand(int id);

  QString device_;
  IGetDeviceInfo* accessor_ = nullptr;
  std::unique_ptr<CPDOModel> model_;
  std::unique_ptr<CPDOControls> controls_;
  std::unique_ptr<CPDOController> controller_;
  pdokit::tagPageControls c_;
  UINT periodMs_ = kPagePeriodMs;
  win::CTimerSet timers_{this, [this](UINT_PTR id) {
                           if (id == kPageTimer) Tick();
                         }};
};
