/*
 * Builds the rows that describe tool-bar buttons and menus, with their texts fetched from the text
 * bank at the moment of the call, so another language needs a new build. Nothing is kept between
 * calls. Each row carries a command number, and for a button that number, together with the order
 * of the rows, decides the bar on which it is placed.
 */
#include "commandtables.h"

#include "textbank/lanservices.h"

namespace shell {

namespace {

constexpr int kTextLineCommTip = 41100;

// The five blanks that wide texts get in languages other than the first, ten for the loader's.
const QString kPad = QStringLiteral("     ");

tagToolbarButtonInfo Button(int command, int image, const QString& text, const QString& tip, bool showText) {
  tagToolbarButtonInfo b;
  b.nCommand = command;
  b.nImage = image;
  b.strText = text;
  b.strTip = tip;
  b.nShowText = showText ? 1 : 0;
  return b;
}

tagMenuItemInfo Item(int command, const QString& text) {
  tagMenuItemInfo i;
  i.nCommand = command;
  i.strText = text;
  return i;
}

}  // namespace

// Row order matters: settings (241) lies outside 1..100 and so stays on the bar of the row before
// it. Save as (5) gives bar 0, so settings lands there too; put after connect (62), it would land
// on bar 6.
std::vector<tagToolbarButtonInfo> BuildButtonTable(int languageIndex) {
  const QString pad = languageIndex > 0 ? kPad : QString();
  const QString pad2 = languageIndex > 0 ? kPad + kPad : QString();
  return {
      Button(kCmdNewProject, 0, LanText(86), LanText(86), false),
      Button(kCmdOpenProject, 1, LanText(87), LanText(87), false),
      Button(kCmdSaveAs, 17, LanText(960), LanText(960), false),
      Button(kCmdSettings, 5, LanText(91), LanText(91), false),
      Button(kCmdHomePage, 16, LanText(1151) + pad, LanText(97), true),
      // The line's link settings: the tip says that the open pages close and the search opens.
      Button(kCmdLineComm, 2, LanText(1152) + pad, LanText(kTextLineCommTip), true),
      Button(kCmdConnect, 10, LanText(102) + pad, LanText(102), true),
      Button(kCmdDisconnect, 11, LanText(103) + pad, LanText(103), true),
      Button(kCmdPin, 15, LanText(903), LanText(903), true),
      Button(kCmdFlashbay, 18, LanText(966) + pad2, LanText(966), true),
  };
}

std::vector<tagMenuInfo> BuildFixedMenus() {
  tagMenuInfo project;
  project.strCaption = LanText(148) + "(&P)";
  project.items = {Item(kCmdNewProject, LanText(531) + "(Ctrl+N)"), Item(kCmdOpenProject, LanText(544) + "(Ctrl+L)"),
                   Item(kCmdSaveAs, LanText(961))};
  tagMenuInfo options;
  options.strCaption = LanText(149) + "(&O)";
  options.items = {Item(kCmdSettings, LanText(91))};
  tagMenuInfo help;
  help.strCaption = LanText(150) + "(&H)";
  help.items = {Item(kCmdManual, LanText(152)), Item(kCmdAbout, LanText(153))};
  return {project, options, help};
}

bool BuildFunctionMenu(const FunctionList* entries, tagMenuInfo& out) {
  if (!entries || entries->empty() || !entries->front()) return false;
  tagMenuInfo menu;
  menu.strCaption = entries->front()->strName;
  for (std::size_t i = 1; i < entries->size(); ++i) {
    // A null entry is left out but still uses up its number: in a list of name, null, entry, the
    // last one becomes 101 + 2 = 103. Its text stays the bare entry name, because the dispatcher
    // looks the entry up by that text.
    if (!(*entries)[i]) continue;
    tagMenuItemInfo item = Item(kCmdMenuFirst + static_cast<int>(i), (*entries)[i]->strName);
    item.nDeviceItem = 1;
    menu.items.push_back(item);
  }
  out = menu;
  return true;
}

int ToolBarOfCommand(int n, int previousBar) {
  // Taking 1 off first keeps the tens together: 10 gives bar 0, 11 gives bar 1, 100 gives bar 9.
  if (n >= 1 && n <= kToolBarCount * kCommandsPerBar) return (n - 1) / kCommandsPerBar;
  return previousBar;
}

ToolBarPlan PlanToolBars(const std::vector<tagToolbarButtonInfo>& table) {
  ToolBarPlan plan;
  // Starting at 0 gives a leading separator a valid bar.
  int bar = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    bar = ToolBarOfCommand(table[i].nCommand, bar);
    plan.bars[static_cast<std::size_t>(bar)].push_back(static_cast<int>(i));
    plan.lastBar = bar;
  }
  return plan;
}

}  // namespace shell
