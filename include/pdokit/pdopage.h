// The window side that the mapping pages share: the controls of the page
// (mode buttons, the four groups of four entry combos with their row labels,
// the PLC base and export-count edits, the read, write and export buttons,
// 30 drive radios with their kind combos), placed in dialog units as the
// page template lays them out; the enabling rule of a group's combos; the
// entry lists of the combos; and the export file choice.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "pdokit/pdoaccess.h"

class CDialog;
class CFunCode;
class CZelkComboBox;
class CZelkStatic;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace pdokit {

// Control ids of the page template.
enum EPageId {
  kTemplate = 4002,
  kModeDp = 4016,
  kModeCanOpen = 4017,
  kModeGroup = 4018,
  kDriveListLabel = 4019,
  kExportCount = 4020,
  kExportCountLabel = 4021,
  kGroupBox = 4030,  // 4030..4033
  kPlcBox = 4034,
  kCommandBox = 4035,
  kPlcQLabel = 4170,
  kPlcILabel = 4171,
  kPlcQ = 4180,
  kPlcI = 4181,
  kExport = 4190,
  kReadSelected = 4197,
  kWriteSelected = 4198,
  kReadAll = 4199,
  kKindCombo = 4201,   // 4201..4230
  kDriveRadio = 4301,  // 4301..4330
};
// First label and combo id of each group (rows follow).
constexpr std::array<int, kGroups> kLabelIds = {4055, 4069, 4078, 4087};
constexpr std::array<int, kGroups> kComboIds = {4059, 4073, 4082, 4091};
// Page size in dialog units.
constexpr int kPageWidthDu = 730;
constexpr int kPageHeightDu = 312;

// The group and row of an entry combo's id; false for another id.
bool EntryComboPosition(int id, int* group, int* row);

struct tagPageControls {
  QCheckBox* modeDp = nullptr;
  QCheckBox* modeCanOpen = nullptr;
  QGroupBox* modeGroup = nullptr;
  std::array<QGroupBox*, kGroups> groups{};
  std::array<std::array<CZelkStatic*, kRows>, kGroups> labels{};
  std::array<std::array<CZelkComboBox*, kRows>, kGroups> combos{};
  std::array<QRadioButton*, kSlots> radios{};
  std::array<CZelkComboBox*, kSlots> kinds{};
  QLineEdit* plcQ = nullptr;
  QLineEdit* plcI = nullptr;
  QLineEdit* exportCount = nullptr;
  CZelkStatic* plcQLabel = nullptr;
  CZelkStatic* plcILabel = nullptr;
  CZelkStatic* exportCountLabel = nullptr;
  CZelkStatic* driveListLabel = nullptr;
  QPushButton* readSelected = nullptr;
  QPushButton* writeSelected = nullptr;
  QPushButton* readAll = nullptr;
  QPushButton* exportButton = nullptr;
};

// Makes every control of the template as a child of `page` (buttons and
// check boxes tell the page with WM_COMMAND, combos with
// WM_ZELK_COMBO_SELCHANGE) and sizes the page.
void CreatePageControls(CDialog* page, tagPageControls* c);

// Combo k + 1 of a group is enabled while combo k shows an item above 0;
// combo 0 always. Rows at or beyond `rows` (the entries the drive's kind
// has) are disabled in any case.
void CascadeGroup(tagPageControls& c, int group, int rows = kRows);

// The item text of a code in an entry combo: number, a blank, the width and
// `unit` ("H0E-12 16bit"); a code numbered "NULL" shows its number and the
// blank only.
QString EntryItemText(const CFunCode& code, const QString& unit);
// Refills a group's four combos with the codes (item 0 first), selects item
// 0 in each and disables rows 1 to 3. Each item carries its code's name
// (Qt::ToolTipRole): the drop-down shows it after the item text, the box
// names its choice in its tip.
void FillGroup(tagPageControls& c, int group, const std::vector<CFunCode*>* codes, const QString& unit);
// Selects the first item that begins with `number`; false (the combo as it
// was) when none does.
bool SelectItemStartingWith(CZelkComboBox* combo, const QString& number);
// The combo's item, -1 while it is disabled.
int EntrySelection(const CZelkComboBox* combo);

// ---- the export file ---------------------------------------------------------------
// The save dialog of an export; tests answer it. An empty path: cancelled.
class IExportFileDialog {
 public:
  virtual ~IExportFileDialog() = default;
  virtual QString SaveFileName(QWidget* owner, const QString& filter) = 0;
};
std::unique_ptr<IExportFileDialog> DesktopExportFileDialog();
constexpr char kExportFilter[] = "xls Files (*xls);;All Files (*)";

// Characters an export file's name may not hold.
bool HasForbiddenNameCharacter(const QString& name);
// A chosen path with ".xls" appended when it does not contain ".xls".
QString WithXlsSuffix(const QString& path);

}  // namespace pdokit
