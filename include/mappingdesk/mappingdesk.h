// IMappingDesk: the fieldbus mapping page as the workbench's page of kind
// 130 hosts it.
//
//   IMappingDesk desk;                              // with the page object
//   desk.CreateFCodelistWnd(rect, pageWidget, "TQ470_1", 0);
//   desk.UpdateWndSize(rect);                       // from the page's resize
//   // the facade's destructor deletes the page (its worker stopped and joined)
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

class CMappingDeskDlg;
class IDeviceManage;
class QWidget;

class IMappingDesk {
 public:
  IMappingDesk() = default;
  ~IMappingDesk();
  IMappingDesk(const IMappingDesk&) = delete;
  IMappingDesk& operator=(const IMappingDesk&) = delete;

  // 1 when the page was made as a child of `parent` for the device; 0
  // without a parent or when a page exists already. The rectangle and the
  // last argument are not used (the host sizes the page).
  int CreateFCodelistWnd(const QRect& rect, QWidget* parent, const QString& device, int unused);
  // The same in a given device database (tests); null takes the workbench's.
  int CreateFCodelistWnd(const QRect& rect, QWidget* parent, const QString& device, int unused, IDeviceManage* db);
  int IsCreate() const { return created_; }
  void ShowWnd(int showCommand, int unused = 0);
  void UpdateWndSize(const QRect& rect);
  CMappingDeskDlg* Page() const;

 private:
  int created_ = 0;
  QPointer<CMappingDeskDlg> page_;
};
