// The messages and the page request of the device main interface: what its
// tiles tell the page, what the page asks of its host, and the names of the
// pages a module can open.
#pragma once

#include <QString>

#include "win/msgids.h"
#include "win/types.h"

// Their numbers are in win/msgids.h:
//   WM_DRIVEHOME_OPEN_PAGE    the page to its parent (sent): wParam points at a
//                             DriveHomePageRequest, valid during the call;
//   WM_DRIVEHOME_MODULE_PAGE  a tile to the page (sent): wParam points at the
//                             tile's request;
//   WM_DRIVEHOME_VALUES_READ  the poll to a tile (posted): new values of the
//                             tile's codes are waiting;
//   WM_DRIVEHOME_BTN_*, WM_DRIVEHOME_EDIT_*  the tile controls to their tile
//                             (posted); the skin button's press-and-hold
//                             notice is WM_ZELK_SKINBTN_PRESSED.

// Kind of a page request that opens a page (the only kind forwarded).
constexpr int kDriveHomeOpenPage = 0;

struct DriveHomePageRequest {
  int nModuleId = -1;
  int nKind = kDriveHomeOpenPage;
  QString strPageName;
  QString strDevice;  // the module's device (empty: the page's own device)
};

// The pages a module's tile asks for, and the page of the whole device.
namespace drivehome {
inline const QString kPageParams = QStringLiteral("参数配置");
inline const QString kPageContinuousScope = QStringLiteral("连续示波器");
inline const QString kPageTriggerScope = QStringLiteral("触发示波器");
inline const QString kPageDpBus = QStringLiteral("DP总线配置");
inline const QString kPageCodeList = QStringLiteral("功能码列表");
// The module id the code-list request carries: the whole device.
constexpr int kDeviceModuleId = -1;
}  // namespace drivehome
