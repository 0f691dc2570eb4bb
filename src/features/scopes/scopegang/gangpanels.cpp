/*
 * Fills the side column of a four-slot oscilloscope window: a property grid per channel, a grid
 * for choosing module and variables, and a tool strip that also stores and loads recordings. The
 * slots, the variable list, the trigger settings and the current module belong to CScopeGangWnd;
 * the pages read and change them there. A choice on the selection page first writes the slot and
 * then has the channel page redraw titles, switches and steps from it. Opening a file hands its
 * settings to the window, which binds the slots through the same path as an upload from the drive.
 * Grid items are found by position or by displayed text, so the order in the BuildGrid methods
 * matters.
 */
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "scopebase/famwave.h"
#include "scopebase/filenamedlg.h"
#include "scopebase/nwave.h"
#include "scopebase/scopepanel.h"
#include "scopebase/scopesupport.h"
#include "scopegang/scopegangwnd.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {
constexpr int kTextExpandAll = 1027;
constexpr int kTextCollapseAll = 1028;
constexpr int kTextResetChannels = 1029;
constexpr int kTextTrigSettings = 1030;
constexpr int kTextAutoRange = 1077;
constexpr int kTextTimeAxis = 397;
constexpr int kTextMissingCurveOpen = 440;
constexpr int kTextMissingCurveSave = 443;
constexpr int kTextSamplesRead = 442;
constexpr int kTextOpenTitle = 439;
constexpr int kCoefEditWidth = 50;
// The number of trigger lines in a wave file. BuildTrigParams writes this many, and OpenWaveFile
// accepts a file with exactly this many.
constexpr int kTrigParams = 11;
constexpr int kFormatCode = 5;

// The place of the variable numbered `id` in `list`, or -1.
int IndexOfId(const std::vector<tagChannelPar>& list, int id) {
  // Slots store the place in the list, while drive and files use the number, so this is the bridge
  // between the two. If a number occurs twice, the first entry wins.
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (list[k].id == id) return static_cast<int>(k);
  }
  return -1;
}
}  // namespace

// ==== the channel page ==========================================================================

CGangChnDlg::CGangChnDlg(CScopeGangWnd* wnd)
    : CScopeGridPage(wnd, {{kTextExpandAll, [this] { grid_->ExpandAllGroups(); }},
                           {kTextCollapseAll, [this] { grid_->CollapseAllGroups(); }},
                           {kTextAutoRange, [this] { AutoRangeAll(); }}}),
      wnd_(wnd),
      time_(
          this, kTextTimeAxis, [this] { OnTimeAxisDown(); }, [this] { OnTimeAxisUp(); }) {
  grid_->onChanged = [this](CPropItem* item) { OnPropertyChanged(item); };
  // ShiftChannel uses the item's channel directly as a slot index, so it has to be 0 to 3, as
  // BuildGrid passes it with the two shift buttons.
  grid_->onShift = [this](CPropItem* item, int left) { ShiftChannel(item->Channel(), left); };
  EnableTimeButtons();
}

// The title counts slots from 1: slot 0 holding variable 12, "Speed", with unit "rpm" gives
// "1-12:Speed(rpm)". An unbound slot 0 gives "1-0:".
QString CGangChnDlg::ChannelTitle(int slot) const {
  if (slot < 0 || slot > 3) return QString();
  const tagChannelPar* p = wnd_->SlotVar(slot);
  // The unit in brackets after the name; no brackets for a value without one.
  const QString unit = p ? p->unit.trimmed() : QString();
  return QString::asprintf("%d-%d:", slot + 1, p ? p->id : 0) + (p ? p->name : QString()) +
         (unit.isEmpty() ? QString() : QStringLiteral("(") + unit + QStringLiteral(")"));
}

// Makes one top group for the module with four channel groups below it in slot order. ChannelGroup
// relies on exactly this layout, so a group added in front would shift the slots.
void CGangChnDlg::BuildGrid() {
  QStringList steps;
  wnd_->Graph()->GetGridArray(steps, 0);
  const QStringList names = wnd_->AllModuleNames();
  // QStringList::value gives an empty string for an index outside the list, so a bad module index
  // yields an empty title and no crash.
  CPropItem* group = grid_->AddGroup(nullptr, names.value(wnd_->CurrentModule()));
  for (int k = 0; k < 4; ++k) {
    CPropItem* ch = grid_->AddGroup(group, ChannelTitle(k));
    // A refused group is tried again with k blanks after its title, two for slot 2. The blanks
    // last until ApplyChannelSwitches writes the plain title.
    if (!ch) ch = grid_->AddGroup(group, ChannelTitle(k) + QString(k, QLatin1Char(' ')));
    grid_->AddCheck(ch, LanText(kTextShown), 1);
    grid_->AddCheck(ch, LanText(kTextOwnScale), 1);
    grid_->AddColour(ch, LanText(kTextColour), wnd_->Slots()[k].curve->GetColor(true));
    grid_->AddList(ch, LanText(kTextYStep), steps.value(0), steps);
    grid_->AddTwoButtons(ch, LanText(kTextShift), 0, k);
  }
}

// Finds the group by its place below the first top group. The result is null before BuildGrid has
// run or for a slot outside 0 to 3, and callers test for that.
CPropItem* CGangChnDlg::ChannelGroup(int slot) const {
  if (grid_->TopGroups().empty() || slot < 0 || slot > 3) return nullptr;
  const std::vector<CPropItem*>& ch = grid_->TopGroups()[0]->Children();
  return slot < static_cast<int>(ch.size()) ? ch[static_cast<std::size_t>(slot)] : nullptr;
}

// Looks the item up by its displayed text, so `text` must be the same text number that BuildGrid
// used for it.
CPropItem* CGangChnDlg::Item(int slot, int text) const {
  CPropItem* g = ChannelGroup(slot);
  return g ? grid_->Find(g, LanText(text)) : nullptr;
}

// Packs the occupied slots to the front: with channels in slots 0 and 2 `out` becomes {2, 0, 2, 0,
// 0}. A slot whose variable has number 0 counts as empty, just like an unbound one.
int CGangChnDlg::GetActiveChannels(int out[5]) const {
  for (int i = 0; i < 5; ++i) out[i] = 0;
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    // Counting up before storing keeps out[0] free for the total.
    if (wnd_->SlotNumber(k) != 0) out[++n] = k;
  }
  out[0] = n;
  return n;
}

// Gives the list position that SaveSettings stores. An unbound slot or an unknown number becomes
// 0, so no negative position reaches the settings.
int CGangChnDlg::GetSourceIndex(int slot) const {
  if (slot < 0 || slot > 3) return 0;
  return std::max(0, IndexOfId(wnd_->List(), wnd_->SlotNumber(slot)));
}

// Binds a slot by variable number. When the list does not hold the number it returns 0 and the
// slot keeps its variable, which ApplyUploadedConfig counts on for files and drives with foreign
// channels.
int CGangChnDlg::SetChannelSource(int slot, int number) {
  if (slot < 0 || slot > 3) return 0;
  const int k = IndexOfId(wnd_->List(), number);
  if (k < 0) return 0;
  wnd_->Slots()[slot].var = k;
  QString unit = wnd_->List()[static_cast<std::size_t>(k)].unit;
  wnd_->Slots()[slot].curve->SetUnit(unit);
  return 1;
}

int CGangChnDlg::ApplyCurveNames() {
  // The check runs over the four slots before anything is named, so either all four curves get new
  // names and decimals or none does.
  for (int k = 0; k < 4; ++k) {
    if (!wnd_->Slots()[k].curve || !wnd_->SlotVar(k)) return 0;
  }
  for (int k = 0; k < 4; ++k) {
    QString name = wnd_->SlotVar(k)->name;
    wnd_->Slots()[k].curve->SetName(name);
    wnd_->Slots()[k].curve->SetDecimals(wnd_->SlotVar(k)->decimals);
  }
  return 1;
}

void CGangChnDlg::UpdateModuleGroupName() {
  if (grid_->TopGroups().empty()) return;
  grid_->TopGroups()[0]->SetName(wnd_->AllModuleNames().value(wnd_->CurrentModule()));
}

// Brings title, curve and check items of one slot in line with its variable. It returns 0 when the
// slot has no group yet; callers looping over the slots may stop there.
int CGangChnDlg::ApplyChannelSwitches(int slot) {
  CPropItem* group = ChannelGroup(slot);
  if (!group) return 0;
  group->SetName(ChannelTitle(slot));
  CCurveBase* curve = wnd_->Slots()[slot].curve;
  CPropItem* shown = Item(slot, kTextShown);
  CPropItem* scale = Item(slot, kTextOwnScale);
  // The second argument tells whether the slot has a channel at all, judged by a variable number
  // other than 0.
  ApplySlotSwitches(curve, wnd_->SlotNumber(slot) != 0, shown, scale);
  wnd_->Graph()->UpdateWnd();
  return 1;
}

void CGangChnDlg::UpdateGroupVisibility() {
  for (int k = 0; k < 4; ++k) {
    CPropItem* group = ChannelGroup(k);
    // This test goes by list position, not by variable number: position 0 hides the group,
    // position 3 shows it, and -1 leaves the group as it was.
    if (!group || wnd_->Slots()[k].var < 0) continue;
    grid_->SetItemShown(group, wnd_->Slots()[k].var != 0);
  }
}

// Asks the graph for the curve's present grid step and shows it as text. The graph is the source
// here; the item merely follows it.
void CGangChnDlg::UpdateYStepItem(int slot) {
  CPropItem* step = Item(slot, kTextYStep);
  if (!step) return;
  int g = 0;
  // If the graph has no step for this curve, the item keeps its old text.
  if (!wnd_->Graph()->GetYGridIndex(wnd_->Graph()->GetIndex(wnd_->Slots()[slot].curve), g)) return;
  QStringList steps;
  wnd_->Graph()->GetGridArray(steps, 0);
  grid_->SetText(step, steps.value(g));
}

void CGangChnDlg::AutoRangeAll() {
  for (int i = 0; i < wnd_->Graph()->GetCurveCount(); ++i) wnd_->Graph()->AutoRange(i);
  // The steps are read after the ranging, so the grid shows what the graph uses now and not the
  // steps from before.
  for (int k = 0; k < 4; ++k) UpdateYStepItem(k);
}

// Redraws one slot, or all four for -1. The caller must have stored the new variable in the slot
// first, since titles, switches and visibility are taken from there.
void CGangChnDlg::OnChannelsChanged(int slot) {
  if (slot == -1) {
    UpdateModuleGroupName();
    for (int k = 0; k < 4; ++k) ApplyChannelSwitches(k);
    for (int k = 0; k < 4; ++k) UpdateYStepItem(k);
  } else {
    ApplyChannelSwitches(slot);
    UpdateYStepItem(slot);
  }
  UpdateGroupVisibility();
}

void CGangChnDlg::OnPropertyChanged(CPropItem* item) {
  const CPropItem* parent = item ? item->Parent() : nullptr;
  if (!parent) return;
  int slot = -1;
  for (int k = 0; k < 4; ++k) {
    // The slot is found by comparing the parent group itself, not its name. Items that do not sit
    // directly in a channel group match nothing and are ignored.
    if (ChannelGroup(k) == parent) slot = k;
  }
  if (slot < 0) return;
  ApplyChannelItem(*wnd_->Graph(), wnd_->Slots()[slot].curve, *item);
}

void CGangChnDlg::ShiftChannel(int slot, int left) {
  ShiftCurve(*wnd_->Graph(), wnd_->Slots()[slot].curve, Item(slot, kTextYStep), left);
}

// Turns sample counts into times: a span of 200 samples at 2.0 ms each is 400 ms. It has to run
// again whenever the interval changes, and it needs the selection page to exist, because the
// interval comes from its coefficient field.
void CGangChnDlg::UpdateTimeSpans() {
  const float x = wnd_->Selection()->GetSampInterval();
  for (int k = 0; k < CScopeTimeAxis::kSpans; ++k) time_.spans[k] = static_cast<float>(wnd_->SampNumbers()[k]) * x;
  ShowTimeSpan(wnd_->SampNumbId());
}

void CGangChnDlg::ShowTimeSpan(int index) { time_.ShowSpan(index); }

void CGangChnDlg::EnableTimeButtons() { time_.EnableButtons(wnd_->SampNumbId()); }

void CGangChnDlg::LockTimeAxis(bool locked) {
  time_.span->setEnabled(!locked);
  if (locked) {
    time_.down->setEnabled(false);
    time_.up->setEnabled(false);
  } else {
    // Unlocking does not simply switch both buttons on; their state is worked out again from the
    // current span index.
    EnableTimeButtons();
  }
}

void CGangChnDlg::OnTimeAxisDown() { time_.Step(wnd_->SampNumbId(), -1, wnd_->SampNumbers(), wnd_->Graph()); }

void CGangChnDlg::OnTimeAxisUp() { time_.Step(wnd_->SampNumbId(), 1, wnd_->SampNumbers(), wnd_->Graph()); }

// ==== the selection page ========================================================================

CGangSelDlg::CGangSelDlg(CScopeGangWnd* wnd)
    : CScopeSelPage(wnd,
                    {{kTextExpandAll, [this] { grid_->ExpandAllGroups(); }},
                     {kTextCollapseAll, [this] { grid_->CollapseAllGroups(); }},
                     {kTextResetChannels, [this] { OnResetChannels(); }},
                     {kTextTrigSettings, [this] { wnd_->OpenTrigSettings(); }}},
                    kCoefEditWidth),
      wnd_(wnd) {
  grid_->onChanged = [this](CPropItem* item) { OnPropertyChanged(item); };
}

// Variable 12 named "Speed" reads "12:Speed". The text doubles as a key: OnPropertyChanged finds
// the chosen variable by comparing it, so the option list and the comparison must use this same
// form. The number keeps variables of equal name apart.
QString CGangSelDlg::EntryText(const tagChannelPar& p) { return QString::asprintf("%d:", p.id) + p.name; }

void CGangSelDlg::BuildGrid() {
  // The module group must come first and the channel group second, because RefreshGrid and the
  // module methods reach them as top[0] and top[1].
  CPropItem* modules = grid_->AddGroup(nullptr, LanText(kTextModuleGroup));
  // The current name is looked up among all modules, since the module index counts rectifiers too,
  // while the choices leave rectifiers out.
  grid_->AddList(modules, LanText(kTextModule), wnd_->AllModuleNames().value(wnd_->CurrentModule()),
                 wnd_->ScopeModuleNames());
  QStringList options;
  for (const tagChannelPar& p : wnd_->List()) options << EntryText(p);
  CPropItem* channels = grid_->AddGroup(nullptr, LanText(kTextChannels));
  for (int k = 0; k < 4; ++k) {
    const tagChannelPar* p = wnd_->SlotVar(k);
    // The item names "1" to "4" are read back as slot numbers by OnPropertyChanged, so they must
    // stay plain digits.
    grid_->AddList(channels, QString::number(k + 1), p ? EntryText(*p) : QString(), options);
  }
}

// Text that is not a whole number gives 0, and with it an interval of 0 in the carrier and fixed
// time bases. StartCapture therefore calls CheckSampCoef before it uses the value.
int CGangSelDlg::GetSampCoef() const { return CoefEdit()->text().trimmed().toInt(); }

// The interval in milliseconds, worked out from the coefficient field and the time base. A
// coefficient of 5 gives 0.625 ms on a 125 us carrier (5 * 125 / 1000) and 2.5 ms on time base 1.
float CGangSelDlg::GetSampInterval() const {
  const int c = GetSampCoef();
  switch (wnd_->Trig()[TRIG_SETTINGS::TIME_BASE]) {
    case 0: return static_cast<float>(c) * wnd_->CarrierPeriodUs() / 1000.0f;
    case 1: return static_cast<float>(c) * 0.5f;
    case 2: return static_cast<float>(c) * 2.0f;
    default: return 10.0f;
  }
}

// Shows what the coefficient is multiplied by, such as "*125.0us" for time base 0. It must be
// called again after the carrier period or the time base changes.
void CGangSelDlg::ShowSampUnit() {
  switch (wnd_->Trig()[TRIG_SETTINGS::TIME_BASE]) {
    case 0: UnitLabel()->setText(QString::asprintf("*%.1fus", static_cast<double>(wnd_->CarrierPeriodUs()))); break;
    case 1: UnitLabel()->setText(QStringLiteral("*0.5ms")); break;
    default: UnitLabel()->setText(QStringLiteral("*2.0ms")); break;
  }
}

void CGangSelDlg::RefreshGrid() {
  const std::vector<CPropItem*>& top = grid_->TopGroups();
  // Both top groups are needed; before BuildGrid has made them there is nothing to refresh.
  if (top.size() < 2) return;
  if (!top[0]->Children().empty()) {
    grid_->SetText(top[0]->Children()[0], wnd_->AllModuleNames().value(wnd_->CurrentModule()));
  }
  for (int k = 0; k < 4 && k < static_cast<int>(top[1]->Children().size()); ++k) {
    const tagChannelPar* p = wnd_->SlotVar(k);
    grid_->SetText(top[1]->Children()[static_cast<std::size_t>(k)], p ? EntryText(*p) : QString());
  }
}

void CGangSelDlg::SelectModuleByName(const QString& name) {
  const QStringList all = wnd_->AllModuleNames();
  const int i = static_cast<int>(all.indexOf(name));
  // CurrentModule gives access to the window's own index, counted over all modules. An unknown
  // name leaves it alone.
  if (i >= 0) wnd_->CurrentModule() = i;
  wnd_->Channels()->UpdateModuleGroupName();
}

// Here `index` counts the modules without the rectifiers, so it goes through the name to reach the
// full list. With Rectifier, A and B, index 1 means B, and the current module becomes 2.
void CGangSelDlg::SelectModule(int index) {
  const QStringList names = wnd_->ScopeModuleNames();
  if (index < 0 || index >= names.size()) return;
  const std::vector<CPropItem*>& top = grid_->TopGroups();
  if (!top.empty() && !top[0]->Children().empty()) grid_->SetText(top[0]->Children()[0], names[index]);
  SelectModuleByName(names[index]);
}

void CGangSelDlg::RefreshModuleList() {
  const std::vector<CPropItem*>& top = grid_->TopGroups();
  if (top.empty() || top[0]->Children().empty()) return;
  CPropItem* item = top[0]->Children()[0];
  // After a rename the choices still hold the old name. Choosing that would find no module, so the
  // options are replaced together with the shown text.
  grid_->SetOptions(item, wnd_->ScopeModuleNames());
  grid_->SetText(item, wnd_->AllModuleNames().value(wnd_->CurrentModule()));
}

// Serves both groups and tells them apart by displayed names: a module choice changes the current
// module, a channel choice binds a slot.
void CGangSelDlg::OnPropertyChanged(CPropItem* item) {
  if (item->Name() == LanText(kTextModule)) {
    SelectModuleByName(item->Text());
    return;
  }
  if (!item->Parent() || item->Parent()->Name() != LanText(kTextChannels)) return;
  // Item "3" is slot 2. A name that is no number turns into 0 and then -1, which the next check
  // rejects.
  const int slot = item->Name().toInt() - 1;
  if (slot < 0 || slot > 3) return;
  const std::vector<tagChannelPar>& list = wnd_->List();
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (EntryText(list[k]) != item->Text()) continue;
    wnd_->Slots()[slot].var = static_cast<int>(k);
    QString unit = list[k].unit;
    wnd_->Slots()[slot].curve->SetUnit(unit);
    // Comes after the slot and the unit are set, because the channel page builds its title from
    // the slot's new variable.
    wnd_->Channels()->OnChannelsChanged(slot);
    return;
  }
}

void CGangSelDlg::OnResetChannels() {
  // Position 0 is a valid variable only when the list has an entry, so an empty list leaves the
  // slots as they are.
  if (wnd_->List().empty()) return;
  for (int k = 0; k < 4; ++k) wnd_->Slots()[k].var = 0;
  RefreshGrid();
  wnd_->Channels()->OnChannelsChanged(-1);
}

// ==== the tool strip ============================================================================

namespace {
std::vector<TOOL_ENTRY> GangTools() {
  using T = CGangParamDlg;
  return {
      {TOOL_OPEN, T::IDC_FIRST_TOOL},      {TOOL_SAVE, T::IDC_FIRST_TOOL + 1},   {TOOL_BITMAP, T::IDC_FIRST_TOOL + 2},
      {TOOL_ZOOM, T::IDC_FIRST_TOOL + 3},  {TOOL_MOVE, T::IDC_FIRST_TOOL + 4},   {TOOL_TIP, T::IDC_FIRST_TOOL + 5},
      {TOOL_MARK, T::IDC_FIRST_TOOL + 6},  {TOOL_CURSOR, T::IDC_FIRST_TOOL + 7}, {TOOL_POINT, T::IDC_FIRST_TOOL + 8},
      {TOOL_WHOLE, T::IDC_FIRST_TOOL + 9}, {TOOL_FFT, T::IDC_FIRST_TOOL + 10}};
}
TOOL_STRIP_RULES GangRules() {
  TOOL_STRIP_RULES r;
  r.textButtonId = CGangParamDlg::IDC_PANEL;
  return r;
}
}  // namespace

CGangParamDlg::CGangParamDlg(CScopeGangWnd* wnd)
    : CScopeToolStrip(wnd, wnd->Graph(), GangTools(), GangRules()), wnd_(wnd) {
  SetText(QStringLiteral(">>"));
  onFileTool = [this](int kind) {
    if (kind == TOOL_OPEN) {
      const QString path = ScopeFileDialog::Ask(this, false, LanText(kTextOpenTitle), wnd_->Device().dataFolder,
                                                QStringLiteral("CSV Files(*.csv);;All Files(*.*)"), QString());
      if (!path.isEmpty()) OpenWaveFile(path);
    } else if (kind == TOOL_SAVE) {
      const QString path = CSaveFileNameDlg::Ask(wnd_->Device().dataFolder, this);
      if (!path.isEmpty()) WriteWaveFile(path);
    }
  };
  onTextButton = [this] {
    wnd_->ToggleSideColumn();
    // Read after the toggle, so the arrows show the new state: "<<" while the column is hidden,
    // ">>" while it is visible.
    SetText(wnd_->RightColumnHidden() ? QStringLiteral("<<") : QStringLiteral(">>"));
  };
  onWholeRecord = [this](bool on) {
    wnd_->Channels()->LockTimeAxis(on);
    // A record of 1000 samples spans 999 steps. With fewer than two samples there is no width to
    // show, so the axis stays as it is.
    if (on && wnd_->Graph()->GetCurDataLen() > 1) wnd_->Graph()->SetXSampNumb(wnd_->Graph()->GetCurDataLen() - 1);
  };
}

// Lists the trigger settings as name and value pairs for the file. ApplyTrigParams reads them back
// by position, so both tables must keep the same order.
void CGangParamDlg::BuildTrigParams(std::vector<tagTrigParam>& list) const {
  list.clear();
  const TRIG_SETTINGS& t = wnd_->Trig();
  const std::pair<QString, int> entries[kTrigParams] = {
      {QStringLiteral("A") + LanText(494), t[TRIG_SETTINGS::OBJECT_A]},
      {QStringLiteral("A") + LanText(495), t[TRIG_SETTINGS::CONDITION_A]},
      {QStringLiteral("A") + LanText(496), t[TRIG_SETTINGS::LEVEL_A]},
      {QStringLiteral("B") + LanText(494), t[TRIG_SETTINGS::OBJECT_B]},
      {QStringLiteral("B") + LanText(495), t[TRIG_SETTINGS::CONDITION_B]},
      {QStringLiteral("B") + LanText(496), t[TRIG_SETTINGS::LEVEL_B]},
      {LanText(497), t[TRIG_SETTINGS::COMBINATION]},
      {LanText(498), t[TRIG_SETTINGS::SPARE]},
      {LanText(1039), t[TRIG_SETTINGS::CARRIER_HZ]},
      {LanText(1040), t[TRIG_SETTINGS::FAULT_CODE]},
      {LanText(1041), t[TRIG_SETTINGS::TIME_BASE]}};
  for (const auto& [name, value] : entries) list.push_back({name, QString::number(value)});
}

// Takes the values by position and ignores the names, so labels in another language do no harm.
// Extra entries are skipped, and a value that is no number becomes 0.
int CGangParamDlg::ApplyTrigParams(const std::vector<tagTrigParam>& list) {
  // Checked before the first assignment, so a short list cannot leave the settings half replaced.
  if (static_cast<int>(list.size()) < kTrigParams) return 0;
  TRIG_SETTINGS& t = wnd_->Trig();
  const int order[kTrigParams] = {TRIG_SETTINGS::OBJECT_A,    TRIG_SETTINGS::CONDITION_A, TRIG_SETTINGS::LEVEL_A,
                                  TRIG_SETTINGS::OBJECT_B,    TRIG_SETTINGS::CONDITION_B, TRIG_SETTINGS::LEVEL_B,
                                  TRIG_SETTINGS::COMBINATION, TRIG_SETTINGS::SPARE,       TRIG_SETTINGS::CARRIER_HZ,
                                  TRIG_SETTINGS::FAULT_CODE,  TRIG_SETTINGS::TIME_BASE};
  for (int i = 0; i < kTrigParams; ++i) t[order[i]] = list[static_cast<std::size_t>(i)].value.trimmed().toInt();
  return 1;
}

// Stores the four curves with the settings needed to show them again. It returns false if the user
// declines to overwrite, a curve is missing or the writing fails.
bool CGangParamDlg::WriteWaveFile(const QString& path) {
  if (path.isEmpty()) return false;
  if (QFileInfo::exists(path) && MessageBoxLan(this, nwavetext::kOverwrite, MB_YESNO) != IDYES) return false;
  WAVE_HEADER header = famwave::MakeHeader(wnd_->Device(), path, 4);
  auto data = std::make_unique<WAVE_DATA>();
  for (int k = 0; k < 4; ++k) {
    CCurveBase* curve = wnd_->Graph()->GetCurve(static_cast<unsigned>(k));
    if (!curve) {
      ShowOscMessageLan(kTextMissingCurveSave, OSC_MSG_ERROR);
      return false;
    }
    data->channelData[k] = curve->GetData();
    // The slot's variable number is stored next to the curve name; OpenWaveFile binds the slots by
    // that number.
    data->channelUnits.push_back({curve->GetName(), wnd_->SlotNumber(k)});
  }
  data->reserved = 0;
  data->sampleCount = wnd_->Graph()->GetCurDataLen();
  data->channelCount = 4;
  data->formatCode = kFormatCode;
  data->samplingCoef = wnd_->Selection()->GetSampCoef();
  data->basePeriodUs = wnd_->CarrierPeriodUs();
  data->sampleInterval = wnd_->Graph()->GetSampInterVal();
  BuildTrigParams(data->trigParams);
  data->timeData = wnd_->Graph()->GetTimeData();
  QString error;
  // The leading :: picks the free function; without it the name would mean this method.
  if (!::WriteWaveFile(header, error, data.get())) {
    ShowOscMessage(error, OSC_MSG_ERROR);
    return false;
  }
  MessageBox(this, LanText(nwavetext::kSaved) + QStringLiteral("\r\n") + path, QString(), MB_OK);
  return true;
}

// Works in three stages: check the channel numbers, read the data into the graph, then move the
// file's settings into the window and bind the slots. The early refusals come before the graph or
// the window is touched.
bool CGangParamDlg::OpenWaveFile(const QString& path) {
  std::vector<int> ids;
  int errorText = 0;
  if (!ReadWaveChannelIds(path, ids, errorText)) {
    MessageBoxLan(this, errorText, MB_OK);
    return false;
  }
  // Four channel numbers are needed: a file of fewer changes nothing.
  if (ids.size() < 4) {
    ShowOscMessageLan(kTextFewChannels, OSC_MSG_ERROR);
    return false;
  }
  // A slot takes the file's channel where this device offers it and keeps its
  // own otherwise: a file that would leave no slot with a channel is refused
  // before anything changes.
  bool shown = false;
  for (int k = 0; k < 4 && !shown; ++k) {
    const int id = ids[static_cast<std::size_t>(k)];
    // If the file names variable 12, this device lacks it and the slot holds 7, the slot would
    // keep 7 and counts as shown. A result of 0 means the slot would be empty.
    shown = (IndexOfId(wnd_->List(), id) >= 0 ? id : wnd_->SlotNumber(k)) != 0;
  }
  if (!shown) {
    ShowOscMessageLan(CScopeGangWnd::kTextNoChannelBack, OSC_MSG_WARNING);
    return false;
  }
  CWaveViewAPI* graph = wnd_->Graph();
  WAVE_HEADER header = famwave::MakeHeader(wnd_->Device(), path, 4);
  auto data = std::make_unique<WAVE_DATA>();
  QString error;
  // A file without the trigger lines of this oscilloscope is refused before it is shown.
  const auto accept = [](const WAVE_DATA& d) {
    // Returning 0 accepts the file; any other value is the text number of the reason. The exact
    // count also guarantees that ApplyTrigParams below does not turn the list down.
    return static_cast<int>(d.trigParams.size()) == kTrigParams ? 0 : kTextTrigCount;
  };
  if (!famwave::ReadIntoGraph(*graph, header, *data, error, kTextMissingCurveOpen, accept)) {
    ShowOscMessage(error, OSC_MSG_ERROR);
    return false;
  }
  wnd_->Selection()->SetSampCoef(data->samplingCoef);
  // This period stands if the file's carrier frequency is 0; otherwise ApplyUploadedConfig works
  // it out anew from the frequency.
  wnd_->CarrierPeriodUs() = data->basePeriodUs;
  graph->SetSampInterval(data->sampleInterval);
  ApplyTrigParams(data->trigParams);
  for (int k = 0; k < 4; ++k) wnd_->ChannelIds()[k] = data->channelUnits[static_cast<std::size_t>(k)].value;
  // ApplyUploadedConfig writes this value into the coefficient field in read mode. Without this
  // line the window's old coefficient would replace the one from the file.
  wnd_->SampCoef() = data->samplingCoef;
  // Read mode makes the window bind its slots to the channel numbers stored above, so numbers,
  // trigger settings and coefficient must be in place by now.
  if (!wnd_->ApplyUploadedConfig(CScopeGangWnd::MODE_READ)) return false;
  graph->SetCurDataLen(data->sampleCount);
  graph->UpdateWnd();
  wnd_->Selection()->RefreshGrid();
  wnd_->Channels()->UpdateModuleGroupName();
  for (int k = 0; k < 4; ++k) {
    if (!wnd_->Channels()->ApplyChannelSwitches(k)) break;
  }
  wnd_->Channels()->UpdateGroupVisibility();
  // Ranging comes after the data, its length and the channel switches are set, so the steps shown
  // belong to the loaded record.
  wnd_->Channels()->AutoRangeAll();
  wnd_->Tabs()->setCurrentIndex(1);
  ShowOscMessage(LanText(kTextSamplesRead) + QString::asprintf(" = %d  ", data->sampleCount), OSC_MSG_INFO);
  return true;
}
