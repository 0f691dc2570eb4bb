// CParamGridDlg: the parameter-list page window. It owns the list model,
// the panel, the controller and the two panes (module tree, grids), routes
// the window messages to them and lays out its two panes.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "childdialogs.h"
#include "funclistproc.h"
#include "parampanel.h"
#include "projectcore/driverobserver.h"
#include "smallcontrols.h"
#include "winui/messages.h"

class CLogicManage;
class IDeviceManage;

class CParamGridDlg : public QWidget, public CMsgReceiver, public IDriverObserver {
 public:
  static constexpr int kSwitchId = 2004;
  static constexpr int kTreeWidth = 200;
  static constexpr int kTopBand = 80;
  static constexpr int kBottomBand = 60;
  static constexpr int kSwitchMaxHeight = 497;

  explicit CParamGridDlg(CLogicManage* logic = nullptr);
  ~CParamGridDlg() override;

  // Creates the window's contents: loads the device and makes the controls
  // (WM_CREATE and OnInitDialog of the page).
  void Create(QWidget* parent, const QString& device, IDeviceManage* db = nullptr);

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DriveRename(QString newName, QString oldName, QString device) override;
  void DriveAdd(QString, QString) override {}
  void DriveDel(QString, QString) override {}

  void LayoutPanes();
  CParamListModel* Model() { return model_.get(); }
  CParamPanel* Panel() { return panel_.get(); }
  CFuncListProc* Controller() { return controller_.get(); }
  CClickSwitchPicBtn* SwitchButton() { return switch_; }
  CTreeDlg* TreePane() { return treeDlg_; }
  CListDlg* ListPane() { return listDlg_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void OnComboChanged(WPARAM wParam);
  void OnExcludeRadio(int id);
  CLogicManage* Logic() const;

  CLogicManage* logic_;
  std::unique_ptr<CParamListModel> model_;
  std::unique_ptr<CParamPanel> panel_;
  std::unique_ptr<CFuncListProc> controller_;
  CClickSwitchPicBtn* switch_ = nullptr;
  CTreeDlg* treeDlg_ = nullptr;
  CListDlg* listDlg_ = nullptr;
  bool registered_ = false;
};
