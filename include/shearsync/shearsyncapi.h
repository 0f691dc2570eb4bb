// CFlyingSawAPI and CFlyingShearAPI: the flying-saw and flying-shear pages
// as the workbench's pages of kinds 61 and 60 host them.
//
//   CFlyingSawAPI saw;                              // with the page object
//   saw.CreateFlySawWnd(rect, pageWidget, "QS7_1");
//   saw.UpdateFlySawWndSize(rect);                  // from the page's resize
//   saw.DestroyFlySawWnd();                         // when the page closes
//
// Each facade owns its own window: two pages never share or delete each
// other's. Destroying the window stops and joins its I/O monitor. The
// created flag stays set after a destroy, as the hosts expect.
#pragma once

#include <QRect>
#include <QString>

class QWidget;
class IDeviceManage;

namespace shearsync {
class CFlyingSawDlg;
class CFlyingShearDlg;
}  // namespace shearsync

class CFlyingSawAPI {
 public:
  CFlyingSawAPI() = default;
  ~CFlyingSawAPI();  // the page goes with its facade
  CFlyingSawAPI(const CFlyingSawAPI&) = delete;
  CFlyingSawAPI& operator=(const CFlyingSawAPI&) = delete;

  // 1 when the page window exists (made now), else 0.
  int CreateFlySawWnd(const QRect& rect, QWidget* parent, const QString& device, IDeviceManage* db = nullptr);
  void ShowFlySawWnd(int showCommand);
  void UpdateFlySawWnd();
  void UpdateFlySawWndSize(const QRect& rect);
  void GetClientFlyingSawWndRect(QRect& out) const;
  int IsFlySawCreate() const { return created_; }
  void DestroyFlySawWnd();
  shearsync::CFlyingSawDlg* Page() const { return page_; }

 private:
  int created_ = 0;
  shearsync::CFlyingSawDlg* page_ = nullptr;
};

class CFlyingShearAPI {
 public:
  CFlyingShearAPI() = default;
  ~CFlyingShearAPI();
  CFlyingShearAPI(const CFlyingShearAPI&) = delete;
  CFlyingShearAPI& operator=(const CFlyingShearAPI&) = delete;

  int CreateFlyShearWnd(const QRect& rect, QWidget* parent, const QString& device, IDeviceManage* db = nullptr);
  void ShowFlyShearWnd(int showCommand);
  void UpdateFlyShearWnd();
  void UpdateFlyShearWndSize(const QRect& rect);
  void GetClientFlyShearWndRect(QRect& out) const;
  int IsFlyShearCreate() const { return created_; }
  void DestroyFlyShearWnd();
  shearsync::CFlyingShearDlg* Page() const { return page_; }

 private:
  int created_ = 0;
  shearsync::CFlyingShearDlg* page_ = nullptr;
};
