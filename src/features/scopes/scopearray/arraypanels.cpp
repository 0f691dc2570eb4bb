/*
 * Implements the panels beside the graph of a bus scope: a property grid for how channels are
 * drawn, a grid that picks the source variable of a slot, a check tree for showing channels, and a
 * tool strip that saves and opens wave files. The shared state lies in the window, a flat slot
 * array indexed by module * kBusModuleChannels + channel, which the pages read and write directly.
 * A new source goes from the selection page into the slot and then through OnChannelsChanged,
 * which renews titles, switches and steps. Grid events are traced back to a slot by comparing
 * titles, so group names must agree with the window's data.
 */
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "scopearray/scopearraywnd.h"
#include "scopebase/famwave.h"
#include "scopebase/nwave.h"
#include "scopebase/scopepanel.h"
#include "scopebase/scopesupport.h"
#include "scopebase/wavefile.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {
constexpr int kTextExpandAll = 1027;
constexpr int kTextCollapseAll = 1028;
constexpr int kTextResetChannels = 1029;
constexpr int kTextAutoRange = 1077;
constexpr int kTextChannelView = 1315;
constexpr int kTextTimeAxis = 397;
constexpr int kTextCheckAll = 262;
constexpr int kTextUncheckAll = 263;
constexpr int kTextOk = 38;
constexpr int kTextCancel = 379;
constexpr int kTextOpenTitle = 439;
constexpr int kTextMissingCurveOpen = 440;
constexpr int kTextMissingCurveSave = 443;
constexpr int kTextSamplesRead = 442;
constexpr int kTextNotInList = 1090;
constexpr int kCoefEditWidth = 60;

bool IsEnterOrEscape(const QKeyEvent* e) {
  return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape;
}

// The index of the first entry of `list` whose "%d-%s" text is `text`; -1 when none.
int FindSourceIndex(const std::vector<tagChannelPar>& list, const QString& text) {
  for (std::size_t k = 0; k < list.size(); ++k) {
    // The options of the selection grid are built with the same EntryText, so a chosen text can be
    // compared exactly. Id and name must both agree.
    if (CArraySelDlg::EntryText(list[k]) == text) return static_cast<int>(k);
  }
  return -1;
}

// Holds the replacement for the dialog's modal run. The static is built on first use, and an empty
// function means that OnChannelView calls exec().
std::function<bool(CConfigChnViewDlg&)>& ViewRunner() {
  static std::function<bool(CConfigChnViewDlg&)> runner;
  return runner;
}
}  // namespace

// ==== the channel page ==========================================================================

CArrayChnDlg::CArrayChnDlg(CScopeArrayWnd* wnd)
    : CScopeGridPage(wnd, {{kTextExpandAll, [this] { grid_->ExpandAllGroups(); }},
                           {kTextCollapseAll, [this] { grid_->CollapseAllGroups(); }},
                           {kTextAutoRange, [this] { AutoRangeAll(); }},
                           {kTextChannelView, [this] { OnChannelView(); }}}),
      wnd_(wnd),
      time_(
          this, kTextTimeAxis, [this] { OnTimeAxisDown(); }, [this] { OnTimeAxisUp(); }) {
  // The base class got the button actions before wnd_ was set. The lambdas read the members when
  // they run, so they must not run before this point.
  grid_->onChanged = [this](CPropItem* item) { OnPropertyChanged(item); };
  grid_->onShift = [this](CPropItem* item, int left) { ShiftChannel(item->Module(), item->Channel(), left); };
  // Shows the span index the window holds by now, so the window loads its settings before it
  // creates this page.
  ShowTimeSpan(wnd_->SampNumbId());
  EnableTimeButtons();
}

// For channel index 2 with variable 7, name Speed and unit rpm the title is "3: 7-Speed(rpm)"; a
// slot without a variable gives "3: 0-". The title also serves as a key: FindChannelOfItem
// compares it with the group's name, so a group must be renamed when its source changes.
QString CArrayChnDlg::ChannelTitle(int module, int channel) const {
  const int slot = module * kBusModuleChannels + channel;
  const tagChannelPar* p = wnd_->SlotVar(slot);
  // The unit in brackets after the name; no brackets for a value without one.
  const QString unit = p ? p->unit.trimmed() : QString();
  return QString::asprintf("%d: %d-", channel + 1, p ? p->id : 0) + (p ? p->name : QString()) +
         (unit.isEmpty() ? QString() : QStringLiteral("(") + unit + QStringLiteral(")"));
}

// Adds modules and channels in index order, which ChannelGroup relies on when it uses the module
// and channel as positions. The check values are only starting values; ApplyAllChannelSwitches
// later fits them to the assigned sources.
bool CArrayChnDlg::BuildGrid() {
  QStringList steps;
  wnd_->Graph()->GetGridArray(steps, 0);
  for (int m = 0; m < wnd_->ModuleCount(); ++m) {
    CPropItem* group = grid_->AddGroup(nullptr, wnd_->ModuleTitle(m));
    if (!group) return false;
    for (int c = 0; c < kBusModuleChannels; ++c) {
      // The curve is used below without a null check, so CreateCurves must have succeeded for
      // every slot before the grid is built.
      CCurveBase* curve = wnd_->Slots()[static_cast<std::size_t>(m * kBusModuleChannels + c)].curve;
      CPropItem* ch = grid_->AddGroup(group, ChannelTitle(m, c));
      if (!ch || !grid_->AddCheck(ch, LanText(kTextShown), 1) || !grid_->AddCheck(ch, LanText(kTextOwnScale), 0) ||
          !grid_->AddColour(ch, LanText(kTextColour), curve->GetColor(true)) ||
          !grid_->AddList(ch, LanText(kTextYStep), steps.value(0), steps) ||
          !grid_->AddTwoButtons(ch, LanText(kTextShift), m, c)) {
        // Removing the module's group takes the partly built channel out of the grid before the
        // message appears. The window then gives up its setup.
        grid_->RemoveGroup(group);
        MessageBoxLan(this, kTextBuildFailed, MB_OK);
        return false;
      }
    }
  }
  return true;
}

// Finds the group by position, not by name, so it works even while a title is out of date. An
// index outside the grid gives null.
CPropItem* CArrayChnDlg::ChannelGroup(int module, int channel) const {
  const std::vector<CPropItem*>& top = grid_->TopGroups();
  if (module < 0 || module >= static_cast<int>(top.size())) return nullptr;
  const std::vector<CPropItem*>& ch = top[static_cast<std::size_t>(module)]->Children();
  if (channel < 0 || channel >= static_cast<int>(ch.size())) return nullptr;
  return ch[static_cast<std::size_t>(channel)];
}

// The property is looked up by its text in the current language, the same LanText that BuildGrid
// used as its name. Callers must expect null.
CPropItem* CArrayChnDlg::Item(int module, int channel, int text) const {
  CPropItem* g = ChannelGroup(module, channel);
  return g ? grid_->Find(g, LanText(text)) : nullptr;
}

void CArrayChnDlg::ShowTimeSpan(int index) { time_.ShowSpan(index); }

// A span is its sample count times the sample step of 2 ms per coefficient unit: with coefficient
// 3, 500 samples become 500 * 6 = 3000. GetSampCoef reads the edit field and stores the value in
// the window, so the field must be filled before this is called.
void CArrayChnDlg::UpdateTimeSpans() {
  const int a = 2 * wnd_->Selection()->GetSampCoef();
  for (int k = 0; k < CScopeTimeAxis::kSpans; ++k) time_.spans[k] = static_cast<float>(wnd_->SampNumbers()[k] * a);
  ShowTimeSpan(wnd_->SampNumbId());
}

void CArrayChnDlg::EnableTimeButtons() { time_.EnableButtons(wnd_->SampNumbId()); }

void CArrayChnDlg::OnTimeAxisDown() { time_.Step(wnd_->SampNumbId(), -1, wnd_->SampNumbers(), wnd_->Graph()); }

void CArrayChnDlg::OnTimeAxisUp() { time_.Step(wnd_->SampNumbId(), 1, wnd_->SampNumbers(), wnd_->Graph()); }

// Works in two passes so that the names change all together or not at all: one slot without a
// curve or a variable returns 0 before the first SetName.
int CArrayChnDlg::ApplyCurveNames() {
  std::vector<ARRAY_SLOT>& slotList = wnd_->Slots();
  for (std::size_t s = 0; s < slotList.size(); ++s) {
    if (!slotList[s].curve || !wnd_->SlotVar(static_cast<int>(s))) return 0;
  }
  for (std::size_t s = 0; s < slotList.size(); ++s) {
    QString name = wnd_->SlotVar(static_cast<int>(s))->name;
    slotList[s].curve->SetName(name);
  }
  return 1;
}

// Number 0 stands for an unassigned slot, and SlotNumber also gives 0 for a slot without a valid
// variable, so neither is counted.
int CArrayChnDlg::GetModuleAssignedCount(int module) const {
  int n = 0;
  for (int c = 0; c < kBusModuleChannels; ++c) {
    if (wnd_->SlotNumber(module * kBusModuleChannels + c) != 0) ++n;
  }
  return n;
}

int CArrayChnDlg::GetAssignedCount() const {
  int n = 0;
  for (int m = 0; m < wnd_->ModuleCount(); ++m) n += GetModuleAssignedCount(m);
  return n;
}

// CheckSampling needs the fullest module, not the total: modules with 2, 5 and 0 assigned channels
// give 5.
int CArrayChnDlg::GetMaxModuleAssignedCount() const {
  int n = 0;
  for (int m = 0; m < wnd_->ModuleCount(); ++m) n = std::max(n, GetModuleAssignedCount(m));
  return n;
}

// OpenWaveFile hands this to ReadBusWave as the question whether a slot's module knows a channel
// number. It changes nothing; SetChannelSource is the callback that assigns.
bool CArrayChnDlg::ListsChannel(int slot, int number) const {
  if (slot < 0 || slot >= static_cast<int>(wnd_->Slots().size())) return false;
  const std::vector<tagChannelPar>& list = wnd_->List(wnd_->Slots()[static_cast<std::size_t>(slot)].module);
  return std::any_of(list.begin(), list.end(), [number](const tagChannelPar& v) { return v.id == number; });
}

// Takes the first entry with this number and returns 1. An unknown number or slot returns 0 and
// leaves the slot as it was.
int CArrayChnDlg::SetChannelSource(int slot, int number) {
  if (slot < 0 || slot >= static_cast<int>(wnd_->Slots().size())) return 0;
  ARRAY_SLOT& s = wnd_->Slots()[static_cast<std::size_t>(slot)];
  const std::vector<tagChannelPar>& list = wnd_->List(s.module);
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (list[k].id != number) continue;
    s.var = static_cast<int>(k);
    QString unit = list[k].unit;
    s.curve->SetUnit(unit);
    // Number 0 hides the curve at once. Another number does not show it here; OpenWaveFile calls
    // ApplyAllChannelSwitches afterwards for the switches.
    if (number == 0) s.curve->Show(FALSE);
    return 1;
  }
  return 0;
}

// Takes the channel first and the module second, the reverse of ChannelGroup and Item, so check
// the order at each call.
int CArrayChnDlg::ApplyChannelSwitches(int channel, int module) {
  CPropItem* group = ChannelGroup(module, channel);
  if (!group) return 0;
  // The title contains the variable's id, name and unit. Without the renaming, FindChannelOfItem
  // would no longer match this group and changes to its properties would be dropped.
  group->SetName(ChannelTitle(module, channel));
  const int slot = module * kBusModuleChannels + channel;
  CCurveBase* curve = wnd_->Slots()[static_cast<std::size_t>(slot)].curve;
  CPropItem* shown = Item(module, channel, kTextShown);
  CPropItem* scale = Item(module, channel, kTextOwnScale);
  ApplySlotSwitches(curve, wnd_->SlotNumber(slot) != 0, shown, scale);
  wnd_->Graph()->UpdateWnd();
  return 1;
}

// Stops at the first channel that has no group, which leaves the channels behind it unchanged.
int CArrayChnDlg::ApplyAllChannelSwitches() {
  for (int m = 0; m < wnd_->ModuleCount(); ++m) {
    for (int c = 0; c < kBusModuleChannels; ++c) {
      if (!ApplyChannelSwitches(c, m)) return 0;
    }
  }
  return 1;
}

// Shows only channels with a real source: index 0 is the entry that a reset selects, and its group
// is hidden. A text that is not found leaves the group as it is.
void CArrayChnDlg::UpdateGroupVisibility() {
  for (int m = 0; m < wnd_->ModuleCount(); ++m) {
    for (int c = 0; c < kBusModuleChannels; ++c) {
      const tagChannelPar* p = wnd_->SlotVar(m * kBusModuleChannels + c);
      if (!p) continue;
      const int k = FindSourceIndex(wnd_->List(m), CArraySelDlg::EntryText(*p));
      if (k != -1) grid_->SetItemShown(ChannelGroup(m, c), k != 0);
    }
  }
}

// Brings the step item in line with the graph: curve to graph index, graph index to grid index,
// grid index to text. If the graph has no grid index for the curve, the item keeps its text; an
// index past the list gives an empty one.
void CArrayChnDlg::UpdateYStepItem(int module, int channel) {
  CPropItem* step = Item(module, channel, kTextYStep);
  if (!step) return;
  CCurveBase* curve = wnd_->Slots()[static_cast<std::size_t>(module * kBusModuleChannels + channel)].curve;
  int g = 0;
  if (!wnd_->Graph()->GetYGridIndex(wnd_->Graph()->GetIndex(curve), g)) return;
  QStringList steps;
  wnd_->Graph()->GetGridArray(steps, 0);
  grid_->SetText(step, steps.value(g));
}

// Ranging can change the vertical step of a curve, so the step items are read back after all
// curves are done.
void CArrayChnDlg::AutoRangeAll() {
  for (int i = 0; i < wnd_->Graph()->GetCurveCount(); ++i) wnd_->Graph()->AutoRange(i);
  for (int m = 0; m < wnd_->ModuleCount(); ++m) {
    for (int c = 0; c < kBusModuleChannels; ++c) UpdateYStepItem(m, c);
  }
}

// Module -1 means that every slot may have changed, and the channel is then ignored. Other values
// must name an existing slot. Visibility is renewed for the whole grid in both cases.
void CArrayChnDlg::OnChannelsChanged(int module, int channel) {
  if (module == -1) {
    ApplyAllChannelSwitches();
    for (int m = 0; m < wnd_->ModuleCount(); ++m) {
      for (int c = 0; c < kBusModuleChannels; ++c) UpdateYStepItem(m, c);
    }
  } else {
    ApplyChannelSwitches(channel, module);
    UpdateYStepItem(module, channel);
  }
  UpdateGroupVisibility();
}

// Walks up from a property to its channel group and module group and compares both names with the
// current titles. An item directly under a module has no grandparent and is refused. The outputs
// are written only on success.
bool CArrayChnDlg::FindChannelOfItem(const CPropItem* item, int& module, int& channel) const {
  const CPropItem* parent = item ? item->Parent() : nullptr;
  const CPropItem* grand = parent ? parent->Parent() : nullptr;
  if (!grand) return false;
  for (int m = 0; m < wnd_->ModuleCount(); ++m) {
    if (wnd_->ModuleTitle(m) != grand->Name()) continue;
    for (int c = 0; c < kBusModuleChannels; ++c) {
      if (ChannelTitle(m, c) == parent->Name()) {
        module = m;
        channel = c;
        return true;
      }
    }
    // The first module with the matching title decides; later modules are not searched when none
    // of its channels fits.
    return false;
  }
  return false;
}

// The grid reports just the item, so its slot is found through the titles. An item that belongs to
// no channel is ignored.
void CArrayChnDlg::OnPropertyChanged(CPropItem* item) {
  int m = 0;
  int c = 0;
  if (!FindChannelOfItem(item, m, c) || !ChannelGroup(m, c)) return;
  ApplyChannelItem(*wnd_->Graph(), wnd_->Slots()[static_cast<std::size_t>(m * kBusModuleChannels + c)].curve, *item);
}

void CArrayChnDlg::ShiftChannel(int module, int channel, int left) {
  ShiftCurve(*wnd_->Graph(), wnd_->Slots()[static_cast<std::size_t>(module * kBusModuleChannels + channel)].curve,
             Item(module, channel, kTextYStep), left);
}

// Collects the assigned channels with their present check state, lets the dialog edit its own copy
// and carries the result back only when the dialog was accepted.
void CArrayChnDlg::OnChannelView() {
  std::vector<CHN_VIEW_GROUP> list;
  for (int m = 0; m < static_cast<int>(grid_->TopGroups().size()); ++m) {
    CHN_VIEW_GROUP g;
    g.module = m;
    g.name = grid_->TopGroups()[static_cast<std::size_t>(m)]->Name();
    for (int c = 0; c < kBusModuleChannels; ++c) {
      // Unassigned channels are left out, so a position in the list is not a channel index. With
      // only channels 0 and 3 assigned, the second item carries channel 3, and that stored number
      // leads back to the slot.
      if (wnd_->SlotNumber(m * kBusModuleChannels + c) == 0) continue;
      CPropItem* shown = Item(m, c, kTextShown);
      g.items.push_back({c, ChannelGroup(m, c)->Name(), shown ? (shown->Int() & 0xFFFF) : 0});
    }
    list.push_back(std::move(g));
  }
  CConfigChnViewDlg dlg(list, this);
  // A runner that was set takes the place of exec(), and its result counts as accepted or not.
  const bool ok = ViewRunner() ? ViewRunner()(dlg) : dlg.exec() == QDialog::Accepted;
  if (!ok) return;
  for (const CHN_VIEW_GROUP& g : dlg.List()) {
    for (const CHN_VIEW_ITEM& i : g.items) {
      CPropItem* shown = Item(g.module, i.channel, kTextShown);
      if (!shown) continue;
      // The curve and its check item are set together so that the grid shows what the graph draws.
      // The repaint waits until all channels are done.
      wnd_->Slots()[static_cast<std::size_t>(g.module * kBusModuleChannels + i.channel)].curve->Show(i.checked ? TRUE
                                                                                                               : FALSE);
      grid_->SetInt(shown, i.checked);
    }
  }
  wnd_->Graph()->UpdateWnd();
}

// Returning without the base call leaves the event accepted, so Enter and Escape do not travel on
// to the parent widget.
void CArrayChnDlg::keyPressEvent(QKeyEvent* e) {
  if (IsEnterOrEscape(e)) return;
  QWidget::keyPressEvent(e);
}

// ==== the selection page ========================================================================

CArraySelDlg::CArraySelDlg(CScopeArrayWnd* wnd)
    : CScopeSelPage(wnd,
                    {{kTextExpandAll, [this] { grid_->ExpandAllGroups(); }},
                     {kTextCollapseAll, [this] { grid_->CollapseAllGroups(); }},
                     {kTextResetChannels, [this] { OnResetChannels(); }}},
                    kCoefEditWidth),
      wnd_(wnd) {
  // The edit field holds a multiple of 2 ms: a coefficient of 3 means one sample every 6 ms.
  UnitLabel()->setText(QStringLiteral("*2ms"));
  grid_->onChanged = [this](CPropItem* item) { OnPropertyChanged(item); };
}

// Gives for example "12-Speed". The same text is the option in the list, the shown value and the
// key by which FindSourceIndex gets back to the entry, so a change here affects all three.
QString CArraySelDlg::EntryText(const tagChannelPar& p) { return QString::asprintf("%d-", p.id) + p.name; }

// The items are named by channel number from 1, and OnPropertyChanged turns that name back into an
// index. A slot without a variable starts with an empty text.
bool CArraySelDlg::BuildGrid() {
  for (int m = 0; m < wnd_->ModuleCount(); ++m) {
    QStringList options;
    for (const tagChannelPar& p : wnd_->List(m)) options << EntryText(p);
    CPropItem* group = grid_->AddGroup(nullptr, wnd_->ModuleTitle(m));
    if (!group) return false;
    for (int c = 0; c < kBusModuleChannels; ++c) {
      const tagChannelPar* p = wnd_->SlotVar(m * kBusModuleChannels + c);
      if (!grid_->AddList(group, QString::number(c + 1), p ? EntryText(*p) : QString(), options)) {
        grid_->RemoveGroup(group);
        MessageBox(this, LanText(57200), QString(), MB_OK);
        return false;
      }
    }
  }
  return true;
}

void CArraySelDlg::ShowSampCoef() { CoefEdit()->setText(QString::number(wnd_->SampCoef())); }

// This is more than a read: the text of the field replaces the window's coefficient. Text that is
// no whole number becomes 0, which is why StartSampling calls CheckSampCoef first.
int CArraySelDlg::GetSampCoef() {
  wnd_->SampCoef() = CoefEdit()->text().trimmed().toInt();
  return wnd_->SampCoef();
}

// Sets the window's value along with the page's, so that settings saved later contain the new
// coefficient.
void CArraySelDlg::SetSampCoef(int n) {
  wnd_->SampCoef() = n;
  CScopeSelPage::SetSampCoef(n);
}

// Needed after code has changed the slots directly, as a reset or an opened file does. Both loops
// also stop at the end of the grid, so a partly built one is tolerated.
void CArraySelDlg::RefreshGrid() {
  const std::vector<CPropItem*>& groups = grid_->TopGroups();
  for (int m = 0; m < wnd_->ModuleCount() && m < static_cast<int>(groups.size()); ++m) {
    const std::vector<CPropItem*>& items = groups[static_cast<std::size_t>(m)]->Children();
    for (int c = 0; c < kBusModuleChannels && c < static_cast<int>(items.size()); ++c) {
      const tagChannelPar* p = wnd_->SlotVar(m * kBusModuleChannels + c);
      grid_->SetText(items[static_cast<std::size_t>(c)], p ? EntryText(*p) : QString());
    }
  }
}

// Turns a changed grid item into a slot: the group's name gives the module, the item's name the
// channel, and the chosen text the variable. If one of them cannot be resolved, the slot stays
// unchanged.
void CArraySelDlg::OnPropertyChanged(CPropItem* item) {
  const CPropItem* group = item ? item->Parent() : nullptr;
  if (!group) return;
  int m = -1;
  for (int i = 0; i < wnd_->ModuleCount(); ++i) {
    if (wnd_->ModuleTitle(i) == group->Name()) {
      m = i;
      break;
    }
  }
  // Item "3" becomes channel index 2. A name that is no number converts to 0 and so to -1, which
  // the next check rejects.
  const int c = item->Name().toInt() - 1;
  if (m < 0 || c < 0 || c >= kBusModuleChannels) return;
  const int k = FindSourceIndex(wnd_->List(m), item->Text());
  if (k < 0) return;
  ARRAY_SLOT& s = wnd_->Slots()[static_cast<std::size_t>(m * kBusModuleChannels + c)];
  s.var = k;
  QString unit = wnd_->List(m)[static_cast<std::size_t>(k)].unit;
  s.curve->SetUnit(unit);
  // The slot must hold its new variable by now, because the channel page builds its title and
  // switches from it.
  wnd_->Channels()->OnChannelsChanged(m, c);
}

// Points all slots at entry 0 of their lists, then renews this grid and, through module -1, the
// whole channel page.
void CArraySelDlg::OnResetChannels() {
  for (std::size_t s = 0; s < wnd_->Slots().size(); ++s) wnd_->Slots()[s].var = 0;
  RefreshGrid();
  wnd_->Channels()->OnChannelsChanged(-1, 0);
}

void CArraySelDlg::keyPressEvent(QKeyEvent* e) {
  if (IsEnterOrEscape(e)) return;
  QWidget::keyPressEvent(e);
}

// ==== the channel view dialog ===================================================================

CConfigChnViewDlg::CConfigChnViewDlg(const std::vector<CHN_VIEW_GROUP>& list, QWidget* parent)
    : QDialog(parent), list_(list) {
  setWindowTitle(LanText(kTextCaption));
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  SetDlgCtrlID(tree_, 17056);
  auto* side = new QVBoxLayout();
  const std::pair<int, std::function<void()>> buttons[] = {{kTextExpandAll, [this] { ExpandAll(); }},
                                                           {kTextCollapseAll, [this] { CollapseAll(); }},
                                                           {kTextCheckAll, [this] { CheckAll(true); }},
                                                           {kTextUncheckAll, [this] { CheckAll(false); }}};
  for (const auto& [text, run] : buttons) {
    auto* b = new QPushButton(LanText(text), this);
    connect(b, &QPushButton::clicked, this, run);
    side->addWidget(b);
  }
  side->addStretch(1);
  auto* ok = new QPushButton(LanText(kTextOk), this);
  auto* cancel = new QPushButton(LanText(kTextCancel), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  side->addWidget(ok);
  side->addWidget(cancel);
  auto* row = new QHBoxLayout(this);
  row->addWidget(tree_, 1);
  row->addLayout(side);
  resize(420, 330);
  // The tree is filled before itemChanged is connected, so the starting states are not taken for
  // clicks.
  FillTree();
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    // setCheckState emits itemChanged again. Without this flag, each box set below would start its
    // own pass through the tree.
    if (applying_) return;
    // The box was clicked: the tree has toggled it already.
    const bool now = item->checkState(0) == Qt::Checked;
    applying_ = true;
    // Gives all descendants the state of the clicked box and opens each branch on the way, so the
    // user sees what the click has changed.
    std::function<void(QTreeWidgetItem*)> down = [&](QTreeWidgetItem* i) {
      i->setExpanded(true);
      for (int k = 0; k < i->childCount(); ++k) {
        i->child(k)->setCheckState(0, now ? Qt::Checked : Qt::Unchecked);
        down(i->child(k));
      }
    };
    down(item);
    // Parents follow while none of their other children keeps the old state.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
      // If one of three checked items is unchecked, the siblings differ from the new state and the
      // group stays checked. Once the last one is unchecked, the group follows.
      bool mixed = false;
      for (int k = 0; k < p->childCount(); ++k) {
        if ((p->child(k)->checkState(0) == Qt::Checked) != now) mixed = true;
      }
      // A parent that keeps its state gives those above it no reason to change, so the walk ends
      // here.
      if (mixed) break;
      p->setCheckState(0, now ? Qt::Checked : Qt::Unchecked);
    }
    applying_ = false;
  });
  if (root_) ExpandAll();
}

// Rebuilds the tree from list_ in the same order, which accept relies on. An empty list leaves
// root_ null, and the other methods test for that.
void CConfigChnViewDlg::FillTree() {
  applying_ = true;
  tree_->clear();
  root_ = nullptr;
  if (!list_.empty()) {
    root_ = new QTreeWidgetItem(tree_, QStringList{QStringLiteral("Top")});
    bool anyGroup = false;
    for (const CHN_VIEW_GROUP& g : list_) {
      auto* gi = new QTreeWidgetItem(root_, QStringList{g.name});
      bool any = false;
      for (const CHN_VIEW_ITEM& i : g.items) {
        auto* ii = new QTreeWidgetItem(gi, QStringList{i.name});
        ii->setFlags(ii->flags() | Qt::ItemIsUserCheckable);
        // Exactly 1 counts as checked; any other value shows an empty box.
        ii->setCheckState(0, i.checked == 1 ? Qt::Checked : Qt::Unchecked);
        any = any || i.checked == 1;
      }
      gi->setFlags(gi->flags() | Qt::ItemIsUserCheckable);
      // The handler is held off during filling, so parents get their state here: a group is
      // checked when at least one of its items is, and the root when at least one group is.
      gi->setCheckState(0, any ? Qt::Checked : Qt::Unchecked);
      anyGroup = anyGroup || any;
    }
    root_->setFlags(root_->flags() | Qt::ItemIsUserCheckable);
    root_->setCheckState(0, anyGroup ? Qt::Checked : Qt::Unchecked);
  }
  applying_ = false;
}

// Acts like a click of the mouse: the changed state emits itemChanged, and the handler passes it
// down the tree and up to the parents.
void CConfigChnViewDlg::ClickCheck(QTreeWidgetItem* item) {
  if (!item) return;
  item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Qt reports a change only when the state differs. Setting the root to the opposite first makes
// the following click a real change, so the wanted state reaches every item even if the root
// already showed it.
void CConfigChnViewDlg::CheckAll(bool on) {
  if (!root_) return;
  root_->setCheckState(0, on ? Qt::Unchecked : Qt::Checked);
  ClickCheck(root_);
}

void CConfigChnViewDlg::ExpandAll() {
  if (root_) tree_->expandAll();
}

// The root stays open so that the groups remain visible. Folding goes through all levels, so a
// group opened later does not show branches that were left open.
void CConfigChnViewDlg::CollapseAll() {
  if (!root_) return;
  root_->setExpanded(true);
  for (int k = 0; k < root_->childCount(); ++k) {
    std::function<void(QTreeWidgetItem*)> fold = [&](QTreeWidgetItem* i) {
      i->setExpanded(false);
      for (int j = 0; j < i->childCount(); ++j) fold(i->child(j));
    };
    fold(root_->child(k));
  }
}

// Child positions equal list positions because FillTree made both in one order. The states must be
// in list_ before the dialog closes, since OnChannelView reads them afterwards; a cancelled dialog
// leaves list_ untouched. Only the items are stored, not the boxes of the groups.
void CConfigChnViewDlg::accept() {
  for (int g = 0; root_ && g < root_->childCount() && g < static_cast<int>(list_.size()); ++g) {
    QTreeWidgetItem* gi = root_->child(g);
    std::vector<CHN_VIEW_ITEM>& items = list_[static_cast<std::size_t>(g)].items;
    for (int j = 0; j < gi->childCount() && j < static_cast<int>(items.size()); ++j) {
      items[static_cast<std::size_t>(j)].checked = gi->child(j)->checkState(0) == Qt::Checked ? 1 : 0;
    }
  }
  QDialog::accept();
}

// ==== the tool strip ============================================================================

namespace {
// Ties each tool to its own control id, counted up from IDC_FIRST_TOOL: open has the first id and
// FFT the first plus 9.
std::vector<TOOL_ENTRY> ArrayTools() {
  using T = CArrayParamDlg;
  return {{TOOL_OPEN, T::IDC_FIRST_TOOL},       {TOOL_SAVE, T::IDC_FIRST_TOOL + 1},
          {TOOL_BITMAP, T::IDC_FIRST_TOOL + 2}, {TOOL_ZOOM, T::IDC_FIRST_TOOL + 3},
          {TOOL_MOVE, T::IDC_FIRST_TOOL + 4},   {TOOL_TIP, T::IDC_FIRST_TOOL + 5},
          {TOOL_MARK, T::IDC_FIRST_TOOL + 6},   {TOOL_CURSOR, T::IDC_FIRST_TOOL + 7},
          {TOOL_POINT, T::IDC_FIRST_TOOL + 8},  {TOOL_FFT, T::IDC_FIRST_TOOL + 9}};
}
TOOL_STRIP_RULES ArrayRules() {
  TOOL_STRIP_RULES r;
  r.firstX = 10;
  r.extraGapAfter = 3;
  r.extraGap = 4;
  r.tipCursorExclusive = true;
  r.textButtonId = CArrayParamDlg::IDC_PANEL;
  return r;
}
}  // namespace

CArrayParamDlg::CArrayParamDlg(CScopeArrayWnd* wnd)
    : CScopeToolStrip(wnd, wnd->Graph(), ArrayTools(), ArrayRules()), wnd_(wnd) {
  SetText(QStringLiteral(">>"));
  onFileTool = [this](int kind) {
    if (kind == TOOL_OPEN) OpenWaveFileAsk();
    if (kind == TOOL_SAVE) SaveWaveFileAs();
  };
  onTextButton = [this] {
    wnd_->TogglePanel();
    // Read after the toggle, so the text fits the new state: ">>" while the right column is
    // visible, "<<" while it is hidden.
    SetText(wnd_->RightColumnHidden() ? QStringLiteral("<<") : QStringLiteral(">>"));
  };
}

// An empty path means that no file was chosen, and nothing is written.
void CArrayParamDlg::SaveWaveFileAs() {
  const QString path = CSaveFileNameDlg::Ask(wnd_->GetWaveFolder(), this);
  if (!path.isEmpty()) WriteWaveFile(path);
}

void CArrayParamDlg::OpenWaveFileAsk() {
  const QString path = ScopeFileDialog::Ask(this, false, LanText(kTextOpenTitle), wnd_->GetWaveFolder(),
                                            QStringLiteral("CSV Files(*.csv);;All Files(*.*)"), QString());
  if (!path.isEmpty()) OpenWaveFile(path);
}

// Asks before replacing an existing file, then gathers data, name and channel number slot by slot.
// A slot without a curve ends it before anything is written.
bool CArrayParamDlg::WriteWaveFile(const QString& path) {
  if (path.isEmpty()) return false;
  if (QFileInfo::exists(path) && MessageBoxLan(this, nwavetext::kOverwrite, MB_YESNO) != IDYES) return false;
  std::vector<ARRAY_SLOT>& slotList = wnd_->Slots();
  WAVE_HEADER header = famwave::MakeHeader(wnd_->Device(), path, static_cast<int>(slotList.size()));
  auto data = std::make_unique<WAVE_DATA>();
  for (std::size_t s = 0; s < slotList.size(); ++s) {
    if (!slotList[s].curve) {
      ShowOscMessageLan(kTextMissingCurveSave, OSC_MSG_ERROR);
      return false;
    }
    // Data and units must keep the same slot order, because the position is what links a curve's
    // samples to its name and number.
    data->channelData[s] = slotList[s].curve->GetData();
    data->channelUnits.push_back({slotList[s].curve->GetName(), wnd_->SlotNumber(static_cast<int>(s))});
  }
  // This field carries the number of modules.
  data->reserved = wnd_->ModuleCount();
  data->sampleCount = wnd_->Graph()->GetCurDataLen();
  data->channelCount = static_cast<int>(slotList.size());
  data->samplingCoef = wnd_->Selection()->GetSampCoef();
  data->sampleInterval = wnd_->Graph()->GetSampInterVal();
  data->timeData = wnd_->Graph()->GetTimeData();
  QString error;
  // The leading :: selects the free function; without it the name would mean this method.
  const bool ok = ::WriteWaveFile(header, error, data.get()) != 0;
  if (!ok) ShowOscMessage(error, OSC_MSG_ERROR);
  MessageBox(this, LanText(nwavetext::kSaved) + QStringLiteral("\r\n") + path, QString(), MB_OK);
  return ok;
}

// Reads a saved wave into the graph and the slots, then brings the panels in line with it. The
// steps after the reading use the sources that SetChannelSource has put into the slots.
bool CArrayParamDlg::OpenWaveFile(const QString& path) {
  CWaveViewAPI* graph = wnd_->Graph();
  std::vector<int> ids;
  int errorText = 0;
  // A file whose channel ids cannot be read is reported here, before the graph and the slots are
  // involved.
  if (!ReadWaveChannelIds(path, ids, errorText)) {
    MessageBoxLan(this, errorText, MB_OK);
    return false;
  }
  auto data = std::make_unique<WAVE_DATA>();
  if (!famwave::ReadBusWave(
          *graph, wnd_->Device(), path, static_cast<int>(wnd_->Slots().size()), *data, kTextMissingCurveOpen,
          kTextNotInList, [this](int slot, int number) { return wnd_->Channels()->ListsChannel(slot, number); },
          [this](int slot, int number) { return wnd_->Channels()->SetChannelSource(slot, number); })) {
    return false;
  }
  wnd_->Selection()->RefreshGrid();
  wnd_->Channels()->ApplyAllChannelSwitches();
  wnd_->Channels()->UpdateGroupVisibility();
  // The coefficient comes from the file, so the time step belongs to the loaded samples and not to
  // the earlier setting.
  wnd_->Selection()->SetSampCoef(data->samplingCoef);
  wnd_->Channels()->ApplyCurveNames();
  graph->UpdateWnd();
  // Tab 1 is the channel page, by the order in which CreateChildren adds the tabs.
  wnd_->Tabs()->setCurrentIndex(1);
  wnd_->Channels()->AutoRangeAll();
  ShowOscMessage(LanText(kTextSamplesRead) + QString::asprintf(" = %d  ", data->sampleCount), OSC_MSG_INFO);
  return true;
}

// The test hook of the channel view dialog's modal run.
void SetChannelViewRunner(std::function<bool(CConfigChnViewDlg&)> runner) { ViewRunner() = std::move(runner); }
