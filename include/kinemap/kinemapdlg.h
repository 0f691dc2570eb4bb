// CKinemapDlg: the electronic-cam page. A cam as key points (a grid and
// three curve windows: position, speed, acceleration), the unit settings
// (master length, unit, master and slave pulses to units), .ecam files and
// workbook points, the crank calculator, the cam function codes, and the
// transfers of the cam table to and from the drive.
//
// Every check comes before any write: the unit settings, then the whole
// table (a value that does not fit, a master that does not lie after the
// one before, a value that is not a number: refused naming the key point);
// a first key point away from the origin is announced. The transfer runs on
// the page's own worker, which is stopped and joined before the page goes.
// All state is the page's own: two pages never share a table or a count.
#pragma once

#include <QDateTime>
#include <QLineEdit>
#include <QProgressBar>
#include <functional>
#include <memory>

#include "kinemap/camtable.h"
#include "kinemap/camtransfer.h"
#include "motionkit/deviceparamaccess.h"
#include "motionkit/ecampointset.h"
#include "sheetbridge/msexcelhelper.h"
#include "win/msgids.h"
#include "winui/dialog.h"
#include "winui/msgbox.h"

class CZelkButton;
class CZelkEdit;
class CZelkStatic;
class IDeviceManage;

namespace kinemap {

class CECamCurveWnd;
class CSpecListCtrl;

// The file dialogs of the page (tests answer them with fixed paths).
class IKinemapFileDialogs {
 public:
  virtual ~IKinemapFileDialogs() = default;
  // Empty when cancelled.
  virtual QString OpenFile(QWidget* owner, const QString& title, const QString& filter) = 0;
  virtual QString SaveFile(QWidget* owner, const QString& title, const QString& defaultName, const QString& filter) = 0;
};

// A field of the unit group: Enter sends 0x4A5 with its id to the page.
class CUniECamEdit : public QLineEdit {
 public:
  CUniECamEdit(QWidget* parent, int id);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class CKinemapDlg : public CDialog {
 public:
  static constexpr int kTemplate = 6000;
  // Controls.
  enum Id {
    kGroup = 6000,
    kImport = 6024,
    kSave = 6025,
    kCrank = 6032,
    kSpecImport = 6026,
    kSpecSave = 6027,
    kSpecExport = 6028,
    kValidCount = 6029,
    kMasterLength = 6008,
    kUnit = 6009,
    kSlavePulses = 6012,
    kSlaveUnits = 6010,
    kMasterPulses = 6013,
    kMasterUnits = 6011,
    kSlaveUnitLabel = 6016,
    kMasterUnitLabel = 6017,
    kFuncSet = 6005,
    kStandardWrite = 6006,
    kSpecialWrite = 6033,
    kGrid = 6018,
    kProgress = 255,
    kPositionWnd = 16,
    kSpeedWnd = 17,
    kAccWnd = 18,
  };
  // Curve menu commands.
  enum Menu { kMenuAdd = 32775, kMenuDelete = 32776, kMenuMarkers = 32777 };
  static constexpr int kInitialMasterLength = 1000;
  static constexpr int kDefaultValidCount = 270;

  CKinemapDlg(const QString& device, QWidget* parent, IDeviceManage* db = nullptr);
  ~CKinemapDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override {}  // Enter and Escape do not close the page
  void OnCancel() override {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- commands (the buttons call these) ----
  void OnImport();
  void OnSave();
  void OnSpecialImport();
  void OnSpecialSave();
  void OnSpecialExport();
  void OnCrank();
  void OnFuncSet();
  void OnStandardWrite();
  void OnSpecialWrite();
  // The curve menu at a point of the position window.
  void OnCurveMenu(int command, QPoint at);
  bool CurveDeleteEnabled(QPoint at) const;
  // The grid's menu on a row (1 add, 0 delete).
  void OnGridMenu(int row, bool add);
  // A grid edit that ended.
  void OnGridEdit(int row, int column, const QString& text);
  // The master-length (6008) or unit (6009) field committed.
  void CommitField(int id);

  // ---- what tests and the host need ----
  CECamPointSet& Points() { return points_; }
  CDeviceParamAccess& Access() { return access_; }
  CCamTransfer& Transfer() { return *transfer_; }
  CSpecListCtrl* Grid() const { return grid_; }
  CECamCurveWnd* Curve(int kind) const { return curves_[kind]; }
  QWidget* Control(int id) const;
  QLineEdit* Edit(int id) const;
  QProgressBar* Progress() const { return progress_; }
  int MasterLength() const { return masterLength_; }
  ESpecialMode SpecialMode() const { return specialMode_; }
  int ValidCount() const { return validCount_; }
  void SetFileDialogs(std::unique_ptr<IKinemapFileDialogs> dialogs) { dialogs_ = std::move(dialogs); }
  // Runs the page's modal dialogs (crank, function codes); tests answer them.
  void SetModalHook(std::function<int(CDialog&)> hook) { modalHook_ = std::move(hook); }
  void SetTransferTimings(const tagCamTransferTimings& t) { transfer_->SetTimings(t); }
  // The program version and the clock written into .ecam files.
  void SetFileStamp(const QString& version, std::function<QDateTime()> clock);

  // Rebuilds the curve windows (and the grid) from the key points.
  void RebuildCurves();
  void RebuildGrid();
  void FitAxes();
  // Applies a master length (scales the masters to it).
  bool ApplyMasterLength(int length);
  void LayoutControls();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateControls();
  CZelkButton* Button(int id) const;
  void EnableUnitFields(bool on);
  bool ValidateUnits(tagCamUnits& units);
  bool WriteUnits(const tagCamUnits& units);
  bool RequireDataSrv();
  // The count register := 0 before a write; false when the user stops after a failure.
  bool ClearCountFirst();
  void SetTransferRunning(bool running, int range);
  void OnTransferEnd(UINT msg, int code);
  QString TableProblemText(const tagECamTableProblem& p) const;
  QString TransferDetail(const tagCamTransferResult& r) const;
  void Tell(const QString& text, UINT type = MB_OK);
  int RunModal(CDialog& dialog);
  bool SetCam(std::vector<tagECamKeyPoint> keys, bool linearSpeeds);
  void ExportReadTable();
  void FocusField(int id, bool select);

  QString device_;
  IDeviceManage* db_ = nullptr;
  int masterLength_ = kInitialMasterLength;
  CECamPointSet points_;
  CECamCurveWnd* curves_[3] = {nullptr, nullptr, nullptr};
  CSpecListCtrl* grid_ = nullptr;
  QProgressBar* progress_ = nullptr;
  CDeviceParamAccess access_;
  CMSExcelHelper excel_;
  std::vector<QWidget*> controls_;
  bool layoutReady_ = false;
  bool unitsEnabled_ = false;
  ESpecialMode specialMode_ = ESpecialMode::None;
  int validCount_ = kDefaultValidCount;
  std::unique_ptr<CCamTransfer> transfer_;
  ECamTransferKind running_ = ECamTransferKind::Standard;
  bool transferRunning_ = false;
  std::unique_ptr<IKinemapFileDialogs> dialogs_;
  std::function<int(CDialog&)> modalHook_;
  QString version_;
  std::function<QDateTime()> clock_;
  QPoint menuAt_;
};

}  // namespace kinemap
