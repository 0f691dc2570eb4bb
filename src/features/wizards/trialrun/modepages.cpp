/*
 * Builds two kinds of trial-run page from tables: a mode page with one column of function-code
 * rows, groups and pictures, and a tab container whose sub-pages hold sixteen segments each.
 * Controls are created first, then bound, and only then are selections read, because binding fills
 * the lists. On a mode page the source lists decide which rows are enabled and which page code
 * comes next; disabled rows are skipped when the bindings are stored. In the container a table has
 * the same index in m_SubPages, in m_Group and in its tab's id, which leads a click to its page.
 */
#include "modepages.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <algorithm>

#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"
#include "trialrun/trialrunbase.h"
#include "trialruntexts.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkstatic.h"

using namespace trialrun;

namespace {

// The template layout of a mode page, in dialog units.
constexpr int kRowTop = 8;
constexpr int kRowPitch = 17;
constexpr int kRowHeight = 12;
constexpr int kLabelLeft = 10;
constexpr int kLabelWidth = 140;
constexpr int kValueLeft = 154;
constexpr int kValueWidth = 108;
constexpr int kGroupTitle = 12;  // room above a group's first row
constexpr int kGroupBottom = 6;  // below its last row
constexpr int kPictureLeft = 272;
constexpr int kPictureWidth = 152;
constexpr int kPictureHeight = 112;
constexpr int kPictureGap = 6;
constexpr int kLabelFont = 14;
constexpr int kComboFont = 13;

// The analog-input rows (labels, values and, for the torque page, the group
// boxes) of each input.
const std::vector<int> kSpeedAi1 = {2596, 2597, 2598, 2599, 2602, 2603, 2642, 2605};
const std::vector<int> kSpeedAi2 = {2606, 2607, 2608, 2609, 2612, 2613, 2614, 2615};
const std::vector<int> kTorqueAi1 = {2115, 2095, 2094, 2096, 2097, 2100, 2101, 2102, 2103};
const std::vector<int> kTorqueAi2 = {2114, 2106, 2107, 2108, 2109, 2112, 2113, 2104, 2105};

}  // namespace

CModePage::CModePage(const ModePageTable& table) : table_(table) { setObjectName(QString::fromLatin1(table.name)); }

// Lays the page out in dialog units in one pass that records each row's top, then a second pass
// that creates the row controls at those tops. y runs down the left column; the pictures have
// their own counter on the right.
void CModePage::BuildTemplate(int) {
  // Rows top-down; a group takes room for its title, the gear choice is the
  // first line of its group.
  int y = kRowTop;
  const auto groupStarting = [this](int row) -> const ModeGroup* {
    for (const ModeGroup& g : table_.groups)
      if (g.first == row) return &g;
    return nullptr;
  };
  std::vector<int> rowTop(table_.rows.size(), 0);
  for (std::size_t i = 0; i < table_.rows.size(); ++i) {
    const ModeGroup* g = groupStarting(static_cast<int>(i));
    if (g) {
      const int groupTop = y;
      y += kGroupTitle;
      // A group with id 0 gets no gear line.
      if (table_.gearChoice && g->id) {
        AddStatic(table_.gearCaption, Du(kLabelLeft, y, kLabelWidth, kRowHeight), LanText(kTextGearChoice));
        AddCombo(table_.gearChoice, Du(kValueLeft, y - 1, kValueWidth, kRowHeight + 1));
        y += kRowPitch;
      }
      const int groupRows = g->last - g->first + 1;
      // The last row ends kRowPitch - kRowHeight = 5 units before the next row would start, so
      // that gap is taken off. With y = 20 and three rows, the rows start at 20, 37 and 54, the
      // last ends at 66 and bottom is 20 + 51 + 6 - 5 = 72.
      const int bottom = y + groupRows * kRowPitch + kGroupBottom - (kRowPitch - kRowHeight);
      // Spans units 4 to 268: 6 units beyond the labels and the values on either side, and 4 short
      // of the pictures at 272.
      AddGroup(g->id, Du(kLabelLeft - 6, groupTop, kValueLeft + kValueWidth - kLabelLeft + 12, bottom - groupTop),
               LanText(g->text));
    }
    rowTop[i] = y;
    y += kRowPitch;
    // Leaves room after the row that closes a group. In the example above the next row starts at
    // 20 + 51 + 6 = 77, 5 units below the box.
    for (const ModeGroup& e : table_.groups)
      if (e.last == static_cast<int>(i)) y += kGroupBottom;
  }
  for (std::size_t i = 0; i < table_.rows.size(); ++i) {
    const ModeRow& r = table_.rows[i];
    // The number is a first text; a successful binding replaces it with the code's name, a failed
    // one leaves it visible.
    AddStatic(r.labelId, Du(kLabelLeft, rowTop[i] + 2, kLabelWidth, kRowHeight), QString::fromLatin1(r.number));
    if (r.combo) AddCombo(r.valueId, Du(kValueLeft, rowTop[i], kValueWidth, kRowHeight + 1));
    else AddEdit(r.valueId, Du(kValueLeft, rowTop[i], kValueWidth, kRowHeight));
  }
  // These rows take their place below the visible ones, so their ids exist on the page, but
  // CreateControls hides them and InitControls does not bind them.
  for (const ModeRow& r : table_.hiddenRows) {
    AddStatic(r.labelId, Du(kLabelLeft, y, kLabelWidth, kRowHeight), QString::fromLatin1(r.number));
    AddCombo(r.valueId, Du(kValueLeft, y, kValueWidth, kRowHeight + 1));
    y += kRowPitch;
  }
  int py = kRowTop;
  for (const ModePicture& p : table_.pictures) {
    AddPicture(p.staticId, Du(kPictureLeft, py, kPictureWidth, kPictureHeight));
    // Pictures are stacked at tops 8, 126, 244 and so on, whatever the height of the rows beside
    // them.
    py += kPictureHeight + kPictureGap;
  }
}

void CModePage::CreateControls() {
  for (const ModeRow& r : table_.rows) {
    if (r.labelId != table_.fontNotToLabel) SetLabelFont(r.labelId, kLabelFont);
  }
  if (table_.fontToCombo) SetLabelFont(table_.fontToCombo, kLabelFont);
  // Runs after the 14-pixel fonts, so an id named in both places ends with 13.
  for (int id : table_.combo13) SetLabelFont(id, kComboFont);
  if (table_.gearCaption) {
    if (auto* s = dynamic_cast<CZelkStatic*>(GetDlgItem(this, table_.gearCaption)))
      s->SetWindowText(LanText(kTextGearChoice));
  }
  for (const ModeGroup& g : table_.groups) {
    if (auto* box = dynamic_cast<QGroupBox*>(GetDlgItem(this, g.id))) box->setTitle(LanText(g.text));
  }
  for (const ModeRow& r : table_.hiddenRows) {
    if (QWidget* w = GetDlgItem(this, r.labelId)) w->hide();
    if (QWidget* w = GetDlgItem(this, r.valueId)) w->hide();
  }
}

void CModePage::InitControls() {
  // Emptied first, so that running the initialisation again does not double the records.
  m_Binds.clear();
  for (const ModeRow& r : table_.rows) {
    tagFunCodeBind bind(m_strDevice);
    bind.BindLabelValue(r.valueId, this, QString::fromLatin1(r.number), r.labelId);
    // Appended whether or not the binding worked, which keeps record i the record of row i.
    m_Binds.push_back(bind);
  }
  if (auto* gear = dynamic_cast<QComboBox*>(GetDlgItem(this, table_.gearChoice))) {
    gear->insertItem(0, LanText(kTextGearNone));
    gear->insertItem(1, LanText(kTextGearRatio));
    gear->setCurrentIndex(0);
  }
  // Has to follow the bindings: before them the lists are empty, each selection is -1 and the
  // enabled rows would be wrong.
  UpdateSourceRows();
  // Measures the label texts, so it needs the names the bindings have written.
  FitRowLabels();
  for (int id : table_.dropDowns) FitDropDown(id);
  const int language = CurrentLanguage();  // asked once for all the page's pictures
  for (const ModePicture& p : table_.pictures)
    ShowLanguagePicture(p.staticId, QString::fromLatin1(p.chinese), QString::fromLatin1(p.english), language);
}

// Makes room for names that wrap to more lines than the template's label holds. Rows are taken
// from the top down and each reads its position after earlier shifts, so the shifts add up. A
// label that already fits is passed over, so a second run changes nothing.
void CModePage::FitRowLabels() {
  const int pictureLeft = Du(kPictureLeft, 0, 1, 1).left();
  for (const ModeRow& r : table_.rows) {
    auto* label = dynamic_cast<QLabel*>(GetDlgItem(this, r.labelId));
    if (!label || label->isHidden() || label->text().isEmpty()) continue;
    const QRect room = label->contentsRect();
    // Only the width limits the text; the height of 100000 lets the rectangle grow to as many
    // lines as are needed.
    const QRect need =
        label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, label->text());
    // For a text of 34 pixels in a room of 20 this is 14: the label and the group around it grow
    // by 14 and what lies below moves down by 14.
    const int extra = need.height() - room.height();
    if (extra <= 0) continue;
    const int top = label->y();
    const int bottom = label->geometry().bottom();
    // Direct children only: parts inside a control move along with it and must not be moved twice.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Controls from the picture column on keep their place.
      if (w == label || w->x() >= pictureLeft) continue;
      const QRect g = w->geometry();
      if (qobject_cast<QGroupBox*>(w) && g.top() <= top && g.bottom() >= bottom) {
        w->resize(g.width(), g.height() + extra);  // the group around the row
      } else if (g.top() > bottom) {
        w->move(g.x(), g.y() + extra);  // a row or group below it
      }
    }
    label->resize(label->width(), label->height() + extra);
  }
}

// Gives the list index, not the option's value; -1 stands both for no selection and for a missing
// list.
int CModePage::Selection(int valueId) const {
  auto* c = dynamic_cast<QComboBox*>(GetDlgItem(this, valueId));
  return c ? c->currentIndex() : -1;
}

// Enables the rows that fit the selected source. Disabling has an effect beyond the look: the
// binding's store passes over a disabled value control, so its pending value is not changed from
// this page.
void CModePage::UpdateSourceRows() {
  switch (table_.next) {
    case NextRule::PositionSource: {
      // Only the first entry enables the pair; no selection disables it.
      const bool pulse = Selection(2008) == 0;
      EnableControl(2011, pulse);
      EnableControl(2009, pulse);
      break;
    }
    case NextRule::SpeedSource: {
      const auto [a, b] = SourceRowsEnabled(Selection(2082));
      EnableControl(2080, a);
      EnableControl(2083, a);
      EnableControl(2081, b);
      EnableControl(2084, b);
      break;
    }
    case NextRule::TorqueSource: {
      const auto [a, b] = SourceRowsEnabled(Selection(2143));
      EnableControl(2147, a);
      EnableControl(2144, a);
      EnableControl(2148, b);
      EnableControl(2145, b);
      break;
    }
    case NextRule::Default: break;
  }
}

// The three source rules work from the lists' current selections and ignore the code passed in.
// The default rule uses the base's formula: code 3 gives 3 * 10 + 1 = 31.
int CModePage::GetNextCode(int code) {
  switch (table_.next) {
    case NextRule::PositionSource: return PositionNextCode(Selection(2008));
    case NextRule::SpeedSource: return SpeedNextCode(Selection(2082), Selection(2083), Selection(2084));
    case NextRule::TorqueSource: return TorqueNextCode(Selection(2143), Selection(2144), Selection(2145));
    case NextRule::Default: break;
  }
  return CFastDebugPageBase::GetNextCode(code);
}

int CModePage::GetAnalogInputMask() const {
  if (table_.next == NextRule::SpeedSource) return AnalogInputMask(Selection(2082), Selection(2083), Selection(2084));
  if (table_.next == NextRule::TorqueSource) return AnalogInputMask(Selection(2143), Selection(2144), Selection(2145));
  return 0;
}

// Bit 0 of the mask stands for the first input's rows, bit 1 for the second's: a mask of 2
// disables the first set and enables the second, 3 enables both. It uses the same bits for the
// speed and the torque ids.
void CModePage::EnableAnalogInputs(int mask) {
  if (table_.analog == AnalogRows::None) return;
  const bool speed = table_.analog == AnalogRows::Speed;
  for (int id : speed ? kSpeedAi1 : kTorqueAi1) EnableControl(id, (mask & 1) != 0);
  for (int id : speed ? kSpeedAi2 : kTorqueAi2) EnableControl(id, (mask & 2) != 0);
}

LRESULT CModePage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_COMBO_SELCHANGE) {
    const int id = static_cast<int>(wParam);
    // Only the page's main source list changes which rows are enabled; a change in another list is
    // consumed without effect here.
    if ((table_.next == NextRule::PositionSource && id == 2008) ||
        (table_.next == NextRule::SpeedSource && id == 2082) || (table_.next == NextRule::TorqueSource && id == 2143))
      UpdateSourceRows();
    return 0;
  }
  if (msg == WM_ZELK_NOTIFY) return 0;
  return CFastDebugPageBase::OnMessage(msg, wParam, lParam);
}

// ---- the tab containers ------------------------------------------------------------------

namespace {

// A table sub-page: sixteen rows, segment 1 first, in two columns of eight.
class CTablePage : public CFastDebugPageBase {
 public:
  CTablePage(const CTabContainer::Table& table) : table_(table) { setObjectName(QString::fromLatin1(table.name)); }
  // Works in pixels, unlike the mode pages. Segments 1 to 8 fill the left column and 9 to 16 the
  // right: for i = 9, segment 10, the label column starts at x = 20 + 480 = 500 and the row at y =
  // 14 + 40 = 54.
  void BuildTemplate(int) override {
    constexpr int kColumns = 2;
    constexpr int kRowsPerColumn = CTabContainer::kSegments / kColumns;
    constexpr int kColumnWidth = 480, kLabelWidth = 300, kValueLeft = 315, kValueWidth = 140;
    constexpr int kTop = 14, kPitch = 40, kHeight = 24;
    for (int i = 0; i < CTabContainer::kSegments; ++i) {
      const int x = 20 + (i / kRowsPerColumn) * kColumnWidth;
      const int y = kTop + (i % kRowsPerColumn) * kPitch;
      AddStatic(table_.ids[i][1], QRect(x, y + 3, kLabelWidth, kHeight), CTabContainer::SegmentNumber(table_, i + 1));
      const QRect value(x + kValueLeft, y, kValueWidth, kHeight);
      if (table_.combos) AddCombo(table_.ids[i][0], value);
      else AddEdit(table_.ids[i][0], value);
    }
  }
  void CreateControls() override {
    for (int i = 0; i < CTabContainer::kSegments; ++i) SetLabelFont(table_.ids[i][1], 14);
  }
  void InitControls() override {
    m_Binds.clear();
    for (int i = 0; i < CTabContainer::kSegments; ++i) {
      tagFunCodeBind bind(m_strDevice);
      bind.BindLabelValue(table_.ids[i][0], this, CTabContainer::SegmentNumber(table_, i + 1), table_.ids[i][1]);
      m_Binds.push_back(bind);
    }
    // Comes after the bindings, since the width is taken from the items they put into the lists.
    if (table_.combos) {
      for (int i = 0; i < CTabContainer::kSegments; ++i) FitDropDown(table_.ids[i][0]);
    }
  }

 private:
  // Only a reference is kept, so the table must outlive the page; the function-local statics below
  // do.
  const CTabContainer::Table& table_;
};

// Value / label ids of the sixteen segments of each table.
constexpr int kPos1[16][2] = {{2175, 2176}, {2178, 2177}, {2180, 2179}, {2182, 2181}, {2184, 2183}, {2186, 2185},
                              {2188, 2187}, {2190, 2189}, {2192, 2191}, {2194, 2193}, {2196, 2195}, {2198, 2197},
                              {2200, 2199}, {2202, 2201}, {2204, 2203}, {2206, 2205}};
// The ids follow no fixed rule, as 2246 with 2213 in the fourth pair shows, so they are listed and
// cannot be computed from the segment.
constexpr int kPos2[16][2] = {{2208, 2207}, {2210, 2209}, {2212, 2211}, {2246, 2213}, {2215, 2214}, {2217, 2216},
                              {2219, 2218}, {2221, 2220}, {2223, 2222}, {2225, 2224}, {2227, 2226}, {2229, 2228},
                              {2231, 2230}, {2233, 2232}, {2235, 2234}, {2237, 2236}};
constexpr int kPos3[16][2] = {{2239, 2238}, {2241, 2240}, {2243, 2242}, {2245, 2244}, {2248, 2247}, {2249, 2282},
                              {2251, 2250}, {2253, 2252}, {2255, 2254}, {2257, 2256}, {2259, 2258}, {2261, 2260},
                              {2263, 2262}, {2265, 2264}, {2267, 2266}, {2269, 2268}};
constexpr int kPos4[16][2] = {{2271, 2270}, {2273, 2272}, {2275, 2274}, {2277, 2276}, {2279, 2278}, {2281, 2280},
                              {2284, 2283}, {2286, 2285}, {2288, 2287}, {2290, 2289}, {2292, 2291}, {2294, 2293},
                              {2296, 2295}, {2298, 2297}, {2300, 2299}, {2302, 2301}};
constexpr int kSpe1[16][2] = {{2498, 2497}, {2531, 2499}, {2501, 2500}, {2617, 2502}, {2504, 2503}, {2506, 2505},
                              {2508, 2507}, {2510, 2509}, {2512, 2511}, {2514, 2513}, {2516, 2515}, {2518, 2517},
                              {2520, 2618}, {2522, 2521}, {2524, 2523}, {2526, 2525}};
constexpr int kSpe2[16][2] = {{2528, 2527}, {2530, 2529}, {2533, 2532}, {2535, 2534}, {2537, 2536}, {2539, 2538},
                              {2541, 2540}, {2543, 2542}, {2545, 2544}, {2547, 2619}, {2549, 2548}, {2551, 2550},
                              {2553, 2552}, {2555, 2554}, {2557, 2556}, {2559, 2558}};
// Some ids occur in another table too, such as 2505 and 2547. That causes no mix-up because each
// table has its own sub-page and the bindings look ids up within that page.
constexpr int kSpe3[16][2] = {{2562, 2577}, {2565, 2578}, {2568, 2579}, {2571, 2580}, {2574, 2505}, {2566, 2582},
                              {2567, 2583}, {2561, 2584}, {2569, 2585}, {2570, 2546}, {2587, 2586}, {2572, 2588},
                              {2573, 2589}, {2575, 2547}, {2592, 2590}, {2576, 2591}};

}  // namespace

// The four tables interleave within group H11: each steps by 5 from its own first index, so the
// first segments are H11-12, H11-14, H11-15 and H11-16 and the second ones start again at H11-17.
// The closing true makes this container store its tables whenever it is shown or hidden.
const CTabContainer::Settings& PositionTables() {
  static const CTabContainer::Settings settings{
      "CSiFuTiaoShiStep_3_POS7",
      {{"CSiFuTiaoShiStep_3_POS7_1", 2026, kTextPosTabs, 12, 5, "H11", false, kPos1},
       {"CSiFuTiaoShiStep_3_POS7_2", 2027, kTextPosTabs + 1, 14, 5, "H11", false, kPos2},
       {"CSiFuTiaoShiStep_3_POS7_3", 2028, kTextPosTabs + 2, 15, 5, "H11", false, kPos3},
       {"CSiFuTiaoShiStep_3_POS7_4", 2029, kTextPosTabs + 3, 16, 5, "H11", false, kPos4}},
      180,
      178,
      1000,
      true};
  return settings;
}

// Three tables interleave in steps of 3, from H12-20, H12-21 and H12-22; only the third uses
// drop-down lists. With the closing false, showing or hiding the container stores nothing by
// itself.
const CTabContainer::Settings& SpeedTables() {
  static const CTabContainer::Settings settings{
      "CSiFuTiaoShiStep_3_SPE5",
      {{"CSiFuTiaoShiStep_3_SPE5_1", 2030, kTextSpeedTabs, 20, 3, "H12", false, kSpe1},
       {"CSiFuTiaoShiStep_3_SPE5_2", 2031, kTextSpeedTabs + 1, 21, 3, "H12", false, kSpe2},
       {"CSiFuTiaoShiStep_3_SPE5_3", 2032, kTextSpeedTabs + 2, 22, 3, "H12", true, kSpe3}},
      200,
      198,
      1200,
      false};
  return settings;
}

CTabContainer::CTabContainer(const Settings& settings) : settings_(settings) {
  setObjectName(QString::fromLatin1(settings.name));
}

// Within a destructor the call reaches this class's own FreeControls. It may have run before; it
// then finds no pages left.
CTabContainer::~CTabContainer() { FreeControls(); }

// Segments count from 1. With first index 12 and step 5, segment 1 is H11-12 and segment 16 is 12
// + 5 * 15 = 87, so H11-87.
QString CTabContainer::SegmentNumber(const Table& t, int segment) {
  return QString::asprintf("%s-%02d", t.group, t.firstIndex + t.step * (segment - 1));
}

void CTabContainer::CreateControls() {
  CreateSubPages();
  SelectTab(m_nCurTab);
}

void CTabContainer::CreateSubPages() {
  int k = 0;
  for (const Table& t : settings_.tables) {
    auto* page = new CTablePage(t);
    // Must be set before CreatePage, whose initialisation binds the sixteen rows with this device
    // name.
    page->m_strDevice = m_strDevice;
    page->CreatePage(t.templateId, this);
    page->setGeometry(0, kSubPageTop, settings_.pageWidth, kSubPageHeight);
    // Each sub-page is shown at first; SelectTab, called next by CreateControls, leaves only the
    // current one visible.
    page->show();
    m_SubPages.push_back(page);
    const QString caption = LanText(t.caption);
    // The id carries the table's index k, which OnMessage gets back by subtracting the base.
    auto* tab = new CZelkButton(this, CTrialRunBase::kStepButtonBase + k, caption);
    tab->setGeometry(settings_.tabPitch * k, kTabTop, settings_.tabWidth, kTabBottom - kTabTop);
    tab->SetShape(6);
    tab->m_nBrushMode = 4;
    tab->m_nTextMode = 2;
    tab->SetTextFont(PageFace());  // the face only: height 12, thin
    tab->show();
    m_Group.AddPageInfo(page, tab, caption, caption, QString());
    ++k;
  }
  // Until this is set, layout, show and hide events leave the tables alone.
  created_ = true;
}

void CTabContainer::InitControls() {
  for (const CFuncPageInfo& p : m_Group.m_Pages)
    if (p.m_pTab) p.m_pTab->show();
}

void CTabContainer::AdjustLayout() {
  if (created_) SelectTab(m_nCurTab);
}

// Changes the display and the group's own index but not m_nCurTab, which OnMessage updates after
// the call.
void CTabContainer::SelectTab(int k) {
  m_Group.ColourTabs(k);
  m_Group.ShowOnly(k);
  m_Group.m_nCurrent = k;
}

// Deletes sub-pages and tabs through m_Group and then empties both lists; m_SubPages points to the
// same pages and would otherwise be left with dangling pointers.
void CTabContainer::FreeControls() {
  for (CFuncPageInfo& p : m_Group.m_Pages) {
    if (auto* page = dynamic_cast<CFastDebugPageBase*>(p.m_pWnd)) {
      page->DestroyWindow();
      delete page;
    }
    p.m_pWnd = nullptr;
    delete p.m_pTab;
    p.m_pTab = nullptr;
  }
  m_Group.RemoveAll();
  m_SubPages.clear();  // the same objects, deleted above
  created_ = false;
}

// Stores each table and gives 0 whatever the tables return. A refused text is reported and reset
// by its binding, but it does not stop the tables after it and does not hold the user on the page.
int CTabContainer::StoreBindings() {
  for (CFastDebugPageBase* sub : m_SubPages) {
    // A hidden table holds nothing unsaved (its values were stored when its
    // tab was left): show it afresh, so that values pending since are kept.
    if (sub->isHidden()) sub->ShowBindings();
    sub->StoreBindings();
  }
  return 0;
}

// Brings each table up to the pending values before the first one is stored, so no text left from
// an earlier showing is written back. Text typed but not yet stored is replaced.
void CTabContainer::RefreshAndStore() {
  for (CFastDebugPageBase* sub : m_SubPages) sub->ShowBindings();
  for (CFastDebugPageBase* sub : m_SubPages) sub->StoreBindings();
}

LRESULT CTabContainer::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    const int k = static_cast<int>(wParam) - CTrialRunBase::kStepButtonBase;
    // A click on the tab already open is ignored, so its table is neither stored nor shown again.
    if (k >= 0 && k < m_Group.Count() && k != m_nCurTab) {
      // The table being left keeps what was typed into it: store it first.
      if (m_nCurTab >= 0 && m_nCurTab < static_cast<int>(m_SubPages.size()))
        m_SubPages[static_cast<std::size_t>(m_nCurTab)]->StoreBindings();
      SelectTab(k);
      // Set last, because the store above still needs the index of the table being left. The
      // change goes ahead even if that table refused a text.
      m_nCurTab = k;
    }
    return 0;
  }
  return CFastDebugPageBase::OnMessage(msg, wParam, lParam);
}

void CTabContainer::showEvent(QShowEvent* e) {
  CFastDebugPageBase::showEvent(e);
  if (settings_.storeOnShow && created_) RefreshAndStore();
}

void CTabContainer::hideEvent(QHideEvent* e) {
  CFastDebugPageBase::hideEvent(e);
  // Hiding the container does not make its open table isHidden(), which reports only a widget's
  // own hidden state. StoreBindings therefore keeps what was typed there and refreshes just the
  // tables behind the other tabs.
  if (settings_.storeOnShow && created_) StoreBindings();
}
