// The control dialog's tables, from which the main frame builds its menu bar
// and its ten tool bars: the menus (three fixed ones, and one of the selected
// device's function entries) and the tool-bar buttons. Commands are numbered;
// a menu item or button of command n carries the id 0x3C00 + n.
#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <vector>

#include "modelcatalog/funcqueryer.h"
#include "textbank/lanservices.h"

// One menu item.
struct tagMenuItemInfo {
  int nValue = 0;
  int nCommand = 0;  // the command number
  QString strText = "item";
  int nDeviceItem = 0;  // 1 for the items of the device menu
  std::vector<unsigned> values;
};

// One menu of the menu bar.
struct tagMenuInfo {
  int nKind = 1;
  QString strCaption;
  QRect rect;
  std::vector<tagMenuItemInfo> items;  // in display order
};

// One tool-bar button.
struct tagToolbarButtonInfo {
  int nShowText = 0;  // 1: the text stands beside the image
  int nValue1 = 1;
  int nValue2 = 1;
  int nImage = -1;   // index in the tool bars' image strip
  int nCommand = 0;  // -1: a separator
  QString strText = LanText(60500);
  QString strTip = LanText(60501);
  int layout[6] = {40, 34, 30, 40, 34, 0};  // the button's layout values (kept with the entry)
};

namespace shell {

// Command ids: command n is kCommandBase + n.
constexpr int kCommandBase = 0x3C00;
constexpr int kCommandLast = 0x3EFF;       // last id of a hot key or a table command
constexpr int kFrameCommandLast = 0x3F00;  // last id the main frame passes to the dispatcher
constexpr int kToolBarCount = 10;
constexpr int kCommandsPerBar = 10;  // command n (1..100) sits on bar (n - 1) / 10

// Commands with a fixed meaning.
enum Command : int {
  kCmdNewProject = 1,
  kCmdOpenProject = 2,
  kCmdSaveAs = 5,
  kCmdAddDevice = 11,
  kCmdCheckDevice = 13,
  kCmdDeviceComm = 17,
  kCmdButtonFirst = 21,  // 21..30: the button whose text names function entries
  kCmdButtonLast = 30,
  kCmdHomePage = 31,
  kCmdClosePages = 41,
  kCmdPreviousPage = 42,
  kCmdNextPage = 43,
  kCmdLineComm = 44,
  kCmdUpload = 51,
  kCmdDownload = 52,
  kCmdSwitchConnect = 61,
  kCmdConnect = 62,
  kCmdDisconnect = 63,
  kCmdServoOn = 71,
  kCmdServoOff = 72,
  kCmdPin = 81,
  kCmdFlashbay = 85,
  kCmdSyncClock = 99,
  kCmdMenuFirst = 101,  // 101..239: items of the menus, by their text
  kCmdMenuLast = 239,
  kCmdSettings = 241,
  kCmdAbout = 244,
  kCmdManual = 245,
  kCmdDeviceMenuFirst = 250,  // 250 and above: entries of the selected device, by their text
};

// The industry and product line a start without any project sets up.
inline constexpr const char* kDefaultIndustry = "Inv_ProductLine";
inline constexpr const char* kDefaultProductLine = "Line470";

// Function entry group of a device's home page.
constexpr int kHomePageGroup = 17;

// The ten buttons, in table order, with their texts in the current language
// (languageIndex above 0 pads the wide texts with blanks).
std::vector<tagToolbarButtonInfo> BuildButtonTable(int languageIndex);
// The three fixed menus: project, options, help.
std::vector<tagMenuInfo> BuildFixedMenus();
// The device menu from the entries at index path (0): the first entry names
// the menu, every further entry i becomes command 101 + i. False (and `out`
// untouched) for an absent or empty list.
bool BuildFunctionMenu(const FunctionList* entries, tagMenuInfo& out);

// The bar of command n: (n - 1) / 10 for n from 1 to 100, else `previousBar`.
int ToolBarOfCommand(int n, int previousBar);

// Where each button-table entry goes: per bar the table indexes in order (a
// separator is an index whose entry has command -1), and the bar of the last
// entry (-1 for an empty table).
struct ToolBarPlan {
  std::array<std::vector<int>, kToolBarCount> bars;
  int lastBar = -1;
};
ToolBarPlan PlanToolBars(const std::vector<tagToolbarButtonInfo>& table);

}  // namespace shell
