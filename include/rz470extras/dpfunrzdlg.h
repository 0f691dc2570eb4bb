// CDPFunRZDlg: the DP-bridge variant of the fieldbus mapping page, for the
// DP bridge of an RZ470 multi-drive system, and its facade IDPFunRZ470 (of
// the shape of IMappingDesk). Its texts are the page's own Chinese texts;
// every drive access runs on the user-interface thread. No page of the
// workbench hosts it: a host creates it the way the mapping page is hosted.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>

#include "pdokit/pdopage.h"
#include "winui/dialog.h"
#include "winui/timers.h"

class CDPBridgeExport;
class CDPBridgeModel;
class IDeviceManage;

class CDPFunRZDlg : public CDialog {
 public:
  static constexpr int kPageTimer = 1;
  static constexpr UINT kPagePeriodMs = 1000;
  static constexpr int kMaxPlcBase = 255;
  static constexpr int kMaxExportCount = 30;

  // The model is the facade's (the device is set before the page is made).
  CDPFunRZDlg(QWidget* parent, std::unique_ptr<CDPBridgeModel> model);
  ~CDPFunRZDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- commands (the controls call these) ----
  void SetMode(int mode);
  void OnDriveChosen(int drive);  // 1..30
  void OnEntryChanged(int group, int row);
  void OnKindChanged(int slot);
  void ReadSelected();
  void ReadAll();
  void WriteSelected();
  void Export();
  void OnPlcEdit(int id);
  void OnExportCountEdit();
  void Tick();
  // Another period of the page's timer (tests).
  void SetPagePeriod(UINT ms);

  CDPBridgeModel* Model() const { return model_.get(); }
  CDPBridgeExport* BridgeExport() const { return export_.get(); }
  pdokit::tagPageControls& Controls() { return c_; }
  void SetFileDialog(std::unique_ptr<pdokit::IExportFileDialog> dialog);
  // The file choice: the path with ".xls", empty when cancelled or the name is not allowed.
  QString ChooseExportFile();

 private:
  void FillDriveList();
  void RefreshDriveList();
  // The kind whose lists the slot's combos show: its kind combo's item, else its kind.
  int ListKind(int slot) const;
  void FillCombos(int slot);
  void ShowEntries(int slot);
  void StoreSelections(int slot);
  void Tell(const QString& text, UINT type = 0);

  std::unique_ptr<CDPBridgeModel> model_;
  std::unique_ptr<CDPBridgeExport> export_;
  std::unique_ptr<pdokit::IExportFileDialog> dialog_;
  pdokit::tagPageControls c_;
  bool inCountEdit_ = false;
  win::CTimerSet timers_{this, [this](UINT_PTR id) {
                           if (id == kPageTimer) Tick();
                         }};
};

class IDPFunRZ470 {
 public:
  IDPFunRZ470() = default;
  ~IDPFunRZ470();
  IDPFunRZ470(const IDPFunRZ470&) = delete;
  IDPFunRZ470& operator=(const IDPFunRZ470&) = delete;

  // 1 when the page was made for the device as a child of `parent`; 0
  // without a parent or when a page exists already.
  int CreateFCodelistWnd(const QRect& rect, QWidget* parent, const QString& device, int unused,
                         IDeviceManage* db = nullptr);
  int IsCreate() const { return created_; }
  void ShowWnd(int showCommand, int unused = 0);
  void UpdateWndSize(const QRect& rect);
  CDPFunRZDlg* Page() const;

 private:
  int created_ = 0;
  QPointer<CDPFunRZDlg> page_;
};
