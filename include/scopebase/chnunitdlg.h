// The four channels of a family oscilloscope and the row that edits one.
//
// CChannelSlots is the channel model: per channel the graph curve and the
// variable it shows (an entry of the window's variable list), and the rule
// that says which variable shows nothing. Two rules, because the
// oscilloscopes differ: which id records nothing when the drive samples
// (GetActiveChannels: 10 on the TQ210, 0 on the Kelq and TQ170 drives), and
// which choice hides the row's curve (id 10 on the TQ210 and Kelq rows, the
// list's first entry on the TQ170 and fault-recorder rows).
//
// CChnUnitDlg is one row: the channel's id, its variable combo, colour,
// show and own-Y-scale checks, automatic range, the Y scale per division and
// the shifts by one division. The row knows nothing of variables: the panel
// fills its combo, is told of every choice (onVariableChosen) and answers
// with SetInUse, which shows or hides the curve and enables or disables the
// row's other controls.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "defstore/paramrecords.h"
#include "win/types.h"
#include "winui/messages.h"

class CWaveViewAPI;
class CCurveBase;
class CColourPicker;
class CIconButton;
class QCheckBox;
class QComboBox;
class QLabel;

// One channel: its curve and the variable it shows.
struct tagChnCurve {
  int module = 0;                      // module index (bus oscilloscopes)
  CCurveBase* curve = nullptr;         // owned by the graph
  const tagChannelPar* var = nullptr;  // an entry of the window's variable list
};

struct SLOT_RULES {
  static constexpr int kFirstEntry = -1;
  int inactiveId = 10;  // a channel showing this id records nothing
  int hiddenId = 10;    // a row choosing this id hides its curve; kFirstEntry: the list's first entry does
};

class CChannelSlots {
 public:
  static constexpr int kChannels = 4;

  void Bind(const std::vector<tagChannelPar>* list, const SLOT_RULES& rules);
  const std::vector<tagChannelPar>* List() const { return list_; }
  int ListSize() const { return list_ ? static_cast<int>(list_->size()) : 0; }
  const SLOT_RULES& Rules() const { return rules_; }
  tagChnCurve& operator[](int ch) { return slots_[ch]; }
  const tagChnCurve& operator[](int ch) const { return slots_[ch]; }

  // The id of the channel's variable; the inactive id when it has none.
  int VarId(int ch) const;
  // Every channel's variable := list entry `index` (none when the list has no such entry).
  void SetAllTo(int index);
  // out[0] = the active channels (variable id not the inactive id), out[1..]
  // their indexes in ascending order; returns out[0].
  int GetActiveChannels(int* out) const;
  // Each curve takes its variable's name (and its decimals when asked); 0
  // and nothing changed when a channel lacks curve or variable.
  int NameCurves(bool withDecimals = false);
  // The index of the first list entry with the channel's variable id; 0 when none.
  int VarIndex(int ch) const;
  // The channel shows list entry `index`; false for an index outside the list.
  bool SetVarIndex(int ch, int index);
  // The first entry with that id; false (channel unchanged) when none.
  bool SelectVarById(int ch, int id);
  // Whether list entry `index` hides its row's curve.
  bool HidesCurve(int index) const;

 private:
  const std::vector<tagChannelPar>* list_ = nullptr;
  SLOT_RULES rules_;
  tagChnCurve slots_[kChannels];
};

class CChnUnitDlg : public QWidget, public CMsgReceiver {
 public:
  enum : int {
    IDC_STATIC_FIRST = 0x3000,
    IDC_VARIABLE = 20003,
    IDC_COLOUR = 1038,
    IDC_SHOW = 1114,
    IDC_OWN_SCALE = 17020,
    IDC_AUTO = 17008,
    IDC_UP = 17009,
    IDC_DOWN = 17010,
    IDC_SCALE = 20005,
  };
  static constexpr int kHeaders = 6;
  static constexpr int kHeaderRowHeight = 24;
  static constexpr int kRowHeight = 24;

  // `headers`: the six column titles, shown when `withHeader`. A row whose
  // curve the graph does not hold is unbound: it shows its controls and
  // ignores everything.
  CChnUnitDlg(QWidget* parent, CWaveViewAPI* graph, CCurveBase* curve, const QString& id, bool withHeader,
              const QStringList& headers);
  ~CChnUnitDlg() override;

  bool Bound() const { return bound_; }
  int CurveIndex() const { return curveIndex_; }
  CCurveBase* Curve() const { return curve_; }

  // The variable combo's items (no selection handling).
  void SetItems(const QStringList& items);
  // Selects item `index` (nothing when outside) and handles the choice.
  void ChooseItem(int index);
  int CurrentItem() const;
  // The first item after the first (wrapping round) whose text begins with
  // `prefix`, ignoring case; -1 when none.
  int FindItemByPrefix(const QString& prefix) const;
  // Told of every choice of a variable (the user's or ChooseItem's).
  std::function<void(int index)> onVariableChosen;
  // The choice shows a variable (curve shown as its checks say, controls
  // enabled) or nothing (curve and its scale hidden, controls disabled).
  void SetInUse(bool inUse);
  bool InUse() const { return inUse_; }
  // While sampling the variable combo is locked.
  void LockVariable(bool locked);

  // The row's Y axis.
  void AutoRange();
  void Shift(bool up);
  void SyncScaleCombo();
  void ApplyScale();
  // The curve's colour from the picker, and the picker's from the curve.
  void ApplyColour();
  void LoadColour();

  // The row's width at which its variable (the current choice) and scale
  // boxes show their texts whole; the panels widen their rows to it.
  int WholeTextsWidth() const;

  QComboBox* VariableCombo() const { return variable_; }
  QComboBox* ScaleCombo() const { return scale_; }
  CColourPicker* Picker() const { return picker_; }
  QCheckBox* ShowBox() const { return show_; }
  QCheckBox* OwnScaleBox() const { return ownScale_; }
  CIconButton* Button(int id) const;
  QLabel* Header(int i) const { return i >= 0 && i < kHeaders ? headers_[i] : nullptr; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void LayoutControls();
  void ApplyChecks();

  CWaveViewAPI* graph_;
  CCurveBase* curve_;
  int curveIndex_ = -1;
  // The widths of the show and own-scale columns: at least their titles'
  // (every row of a table gets the same titles, so the columns line up).
  int showWidth_ = 30;
  int ownScaleWidth_ = 30;
  bool bound_ = false;
  bool withHeader_;
  bool inUse_ = true;
  QLabel* headers_[kHeaders] = {};
  QLabel* idText_ = nullptr;
  QComboBox* variable_ = nullptr;
  CColourPicker* picker_ = nullptr;
  QCheckBox* show_ = nullptr;
  QCheckBox* ownScale_ = nullptr;
  CIconButton* auto_ = nullptr;
  QComboBox* scale_ = nullptr;
  CIconButton* up_ = nullptr;
  CIconButton* down_ = nullptr;
};
