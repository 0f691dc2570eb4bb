// CRZUniCamAPI: the electronic-cam page as the workbench's page of kind 63
// hosts it.
//
//   CRZUniCamAPI cam;                               // with the page object
//   cam.CreateUniCamWnd(rect, pageWidget, "QS7_1");
//   cam.UpdateUniCamWndSize(rect);                  // from the page's resize
//   cam.DestroyUniCamWnd();                         // when the page closes
//
// Each facade owns its own window: two pages never share or delete each
// other's. Destroying the window stops and joins its transfer.
#pragma once

#include <QRect>
#include <QString>

class QWidget;
class IDeviceManage;

namespace kinemap {
class CKinemapDlg;
}

class CRZUniCamAPI {
 public:
  CRZUniCamAPI() = default;
  ~CRZUniCamAPI();
  CRZUniCamAPI(const CRZUniCamAPI&) = delete;
  CRZUniCamAPI& operator=(const CRZUniCamAPI&) = delete;

  // 1 when the page was made; 0 without a parent or when it exists already.
  int CreateUniCamWnd(const QRect& rect, QWidget* parent, const QString& device);
  // The same in a given device database (tests); null takes the workbench's.
  int CreateUniCamWnd(const QRect& rect, QWidget* parent, const QString& device, IDeviceManage* db);
  int IsUniCamCreate() const { return created_; }
  void ShowUniCamWnd(int showCommand);
  void UpdateUniCamWnd();
  void UpdateUniCamWndSize(const QRect& rect);
  // Deletes the page window; the created flag stays as it was.
  void DestroyUniCamWnd();
  kinemap::CKinemapDlg* Page() const { return page_; }

 private:
  int created_ = 0;
  kinemap::CKinemapDlg* page_ = nullptr;
};
