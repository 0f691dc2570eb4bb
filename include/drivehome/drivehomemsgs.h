// The messages and the page request of the device main interface: what its
// tiles tell the page, what the page asks of its host, and the names of the
// pages a module can open.
#pragma once

#include <QString>

#include "win/types.h"

// The page to its parent (sent): wParam points at a DriveHomePageRequest,
// valid during the call.
constexpr UINT WM_DRIVEHOME_OPEN_PAGE = 10011;
// A tile to the page (sent): wParam points at the tile's request.
constexpr UINT WM_DRIVEHOME_MODULE_PAGE = 20011;
// The poll to a tile (posted): new values of the tile's codes are waiting.
constexpr UINT WM_DRIVEHOME_VALUES_READ = 6024;
// The tile controls to their tile (posted).
constexpr UINT WM_DRIVEHOME_BTN_RCLICK = WM_USER + 101;      // wParam: the button's tagBtnNotify
constexpr UINT WM_DRIVEHOME_BTN_CLICK = WM_USER + 102;       // wParam: the button's tagBtnNotify
constexpr UINT WM_DRIVEHOME_BTN_HOLD = WM_USER + 103;        // the skin button's press-and-hold notice
constexpr UINT WM_DRIVEHOME_EDIT_KILLFOCUS = WM_USER + 202;  // wParam: the edit's id
constexpr UINT WM_DRIVEHOME_EDIT_SETFOCUS = WM_USER + 203;   // wParam: the edit's id

// Kind of a page request that opens a page (the only kind forwarded).
constexpr int kDriveHomeOpenPage = 0;

struct DriveHomePageRequest {
  int nModuleId = -1;
  int nKind = kDriveHomeOpenPage;
  QString strPageName;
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
