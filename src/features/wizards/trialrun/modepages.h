// The mode pages of the servo wizard's step 3 (and the control-mode page of
// step 2) as data: each page is a table of rows (value control, function
// code, label), its own texts, pictures and drop-down widths, and a rule for
// the page that follows. CModePage builds and runs any of them; the two tab
// containers (the position tables and the multi-speed tables) are
// CTabContainer pages over table sub-pages.
//
// Page codes read as a path of decimal digits: 21, 22 and 23 start the
// position, speed and torque chains; each deeper page appends a digit, so
// code / 10 is the page before.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "fastdebugpage.h"
#include "zelkcontrols/funcgroupinfo.h"

namespace trialrun {

struct ModeRow {
  int valueId;
  const char* number;
  int labelId;
  bool combo;  // a drop-down list, else an edit
};

struct ModePicture {
  const char* chinese;  // the file for language 0
  const char* english;  // for language 1
  int staticId;
};

// A static or group box whose text is a language text.
struct ModeText {
  int id;
  int text;
};

// A group box framing rows [first, last] of the table.
struct ModeGroup {
  int id;
  int text;  // its caption (a language text)
  int first, last;
};

enum class NextRule { Default, PositionSource, SpeedSource, TorqueSource };
enum class AnalogRows { None, Speed, Torque };

struct ModePageTable {
  const char* name;  // the page's class name
  int templateId;
  std::vector<ModeRow> rows;
  std::vector<int> dropDowns;  // combos whose list widens to its widest item
  std::vector<ModePicture> pictures;
  std::vector<ModeGroup> groups;
  int gearCaption = 0;  // the gear choice's caption static (text 5009) and box, 0: none
  int gearChoice = 0;
  std::vector<int> combo13;         // combos with the height-13 font
  int fontToCombo = 0;              // the height-14 font goes to this combo ...
  int fontNotToLabel = 0;           // ... instead of this label
  std::vector<ModeRow> hiddenRows;  // template rows hidden and never bound
  NextRule next = NextRule::Default;
  AnalogRows analog = AnalogRows::None;
};

// Every mode page, by name.
const std::vector<ModePageTable>& ModePageTables();
const ModePageTable* FindModePageTable(const QString& name);

// The choice rules (selection indexes, -1 for no selection).
// Next code after the position source page (H05-00 index).
int PositionNextCode(int source);
// Next code after the speed source page: S of H06-02, A of H06-00, B of H06-01.
int SpeedNextCode(int s, int a, int b);
// Next code after the torque source page: T of H07-02, A of H07-00, B of H07-01 (0: the chain ends).
int TorqueNextCode(int t, int a, int b);
// The analog inputs the choices use: bit 0 input 1, bit 1 input 2.
int AnalogInputMask(int s, int a, int b);
// Which source rows are enabled: first the A row, second the B row.
std::pair<bool, bool> SourceRowsEnabled(int s);

}  // namespace trialrun

// A mode page built from its table.
class CModePage : public CFastDebugPageBase {
 public:
  explicit CModePage(const trialrun::ModePageTable& table);

  const trialrun::ModePageTable& Table() const { return table_; }
  QString Name() const { return QString::fromLatin1(table_.name); }

  void BuildTemplate(int templateId) override;
  void CreateControls() override;
  void InitControls() override;
  void AdjustLayout() override {}
  int GetNextCode(int code) override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The source pages: the selection index of a row's combo (-1 none).
  int Selection(int valueId) const;
  // The source pages' mask of the analog inputs their choices use.
  int GetAnalogInputMask() const;
  // The analog-input pages: enables the rows of the inputs in the mask.
  void EnableAnalogInputs(int mask);
  // The source pages: enables the rows the choice uses.
  void UpdateSourceRows();

 private:
  // A row's label as tall as its wrapped name needs ("H05-21 Positioning
  // complete condition" takes two lines): the rows and groups below it move
  // down by what it grew, a group around it grows with it.
  void FitRowLabels();

  const trialrun::ModePageTable& table_;
};

// A tab container (the position tables, the multi-speed tables): no rows of
// its own, a strip of tab buttons and one table sub-page shown at a time.
class CTabContainer : public CFastDebugPageBase {
 public:
  struct Table {
    const char* name;
    int templateId;
    int caption;          // the tab's language text
    int firstIndex;       // the code index of segment 1
    int step;             // index step between segments
    const char* group;    // "H11", "H12"
    bool combos;          // the values are drop-down lists
    const int (*ids)[2];  // value / label id of each of the 16 segments
  };
  struct Settings {
    const char* name;
    std::vector<Table> tables;
    int tabPitch;  // tab k at left pitch * k
    int tabWidth;
    int pageWidth;     // the sub-pages' width (at left 0, top 50, 350 high)
    bool storeOnShow;  // the position tables are stored whenever the container is shown or hidden
  };
  static constexpr int kSegments = 16;
  static constexpr int kTabTop = 2;
  static constexpr int kTabBottom = 34;
  static constexpr int kSubPageTop = 50;
  static constexpr int kSubPageHeight = 350;

  explicit CTabContainer(const Settings& settings);
  ~CTabContainer() override;

  QString Name() const { return QString::fromLatin1(settings_.name); }
  void CreateControls() override;
  void InitControls() override;
  void AdjustLayout() override;
  void FreeControls() override;
  int GetPageStatus() override { return 0; }
  // Every table, in tab order; always 0 (a refused value does not keep the
  // user here: its table showed the message and the stored value).
  int StoreBindings() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void SelectTab(int k);
  int CurrentTab() const { return m_nCurTab; }
  CFuncGroupInfo& Group() { return m_Group; }
  // The code number of a table's segment (1..16).
  static QString SegmentNumber(const Table& t, int segment);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void CreateSubPages();
  // Shows every table's values from the parameter set, then stores them all.
  void RefreshAndStore();

  const Settings& settings_;
  CFuncGroupInfo m_Group;
  int m_nCurTab = 0;
  bool created_ = false;
};

// The settings of the two containers.
const CTabContainer::Settings& PositionTables();
const CTabContainer::Settings& SpeedTables();
