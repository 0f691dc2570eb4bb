// IFuncCodeList: the parameter list as the workbench's parameter page binds it.
//
//   IFuncCodeList list;                                  // with the page object
//   list.CreateFCodelistWnd(rect, pageWidget, "QS7_1", 0);
//   list.UpdateWndSize(rect);                           // from the page's resize
//   list.ShowWnd(SW_SHOW, 0);
//
// The window shows one device of the open project for its whole life: its
// modules, their function codes in groups, upload, download, export and
// import. It is deleted with the facade.
#pragma once

#include <QRect>
#include <QString>

class QWidget;
class CParamGridDlg;
class IDeviceManage;
class CLogicManage;

class IFuncCodeList {
 public:
  IFuncCodeList();
  ~IFuncCodeList();
  IFuncCodeList(const IFuncCodeList&) = delete;
  IFuncCodeList& operator=(const IFuncCodeList&) = delete;

  // 1 when the window was made now; 0 with a null parent or when it exists.
  int CreateFCodelistWnd(const QRect& rect, QWidget* parent, const QString& device, int ignored);
  // The same with the project's logic and device database given (tests, or a
  // host that keeps its own); null takes the workbench's.
  int CreateFCodelistWnd(const QRect& rect, QWidget* parent, const QString& device, CLogicManage* logic,
                         IDeviceManage* db);
  int IsCreate() const { return created_; }
  void ShowWnd(int showCommand, int ignored);
  void UpdateWndSize(const QRect& rect);
  void SetCurSelModule(int n);
  // Shows the module named `module` (a module of a cascade device) at once,
  // as if the engineer had chosen it in the module box: uploads and
  // downloads then reach that module. 0 when the box has no such module.
  int SelectModuleByName(const QString& module);
  // The page window (null before CreateFCodelistWnd).
  QWidget* Window() const;
  CParamGridDlg* Page() const { return page_; }

 private:
  int created_ = 0;
  CParamGridDlg* page_ = nullptr;
};
