/*
 * Builds the mapping page's controls at fixed dialog-unit places and keeps the entry combos of
 * each group in step. CreatePageControls comes first, since it fills the tagPageControls that the
 * group functions index. FillGroup then loads a group's list, SelectItemStartingWith picks a
 * stored mapping, and CascadeGroup decides which rows are open. EntrySelection reads a row back,
 * with a closed row counting as no choice. The last functions serve the export: its file dialog
 * and the checks on its file name.
 */
#include "pdokit/pdopage.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "paramcatalog/funcode.h"
#include "winui/ctrlid.h"
#include "winui/dialog.h"
#include "zelkcontrols/skinstyle.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkstatic.h"

namespace pdokit {

namespace {

// Template places, in dialog units.
constexpr int kGroupX[kGroups] = {11, 171, 346, 506};
constexpr int kLabelX[kGroups] = {21, 181, 356, 516};
constexpr int kComboX[kGroups] = {91, 251, 426, 589};
constexpr int kRowDy[kGroups] = {0, 0, 1, 1};  // the transmit groups' rows sit one unit lower
constexpr int kGroupY = 36, kGroupW = 154, kGroupH = 82;
constexpr int kFirstRowY = 49, kRowStep = 16;
constexpr int kLabelW = 65, kLabelH = 8, kComboW = 70, kComboH = 12;
constexpr int kRadioX[6] = {16, 124, 232, 341, 450, 559};
// Slot i takes column i % 6 and row i / 6 of these tables, so they have room for 30 slots; kSlots
// must not exceed that.
constexpr int kRadioY[5] = {197, 219, 241, 263, 286};
// A drive's radio shows "Drive n" over its state: two lines, so it reaches
// from its frame's top line to its bottom line.
constexpr int kRadioW = 44, kRadioH = 22, kRadioDy = -3, kKindDx = 48, kKindW = 50, kKindH = 12;
// Offsets from the slot's place in kRadioX and kRadioY. Slot 0 at (16, 197) has its frame at (12,
// 192), reaching down to 217, and its radio from 194 to 216.
constexpr int kFrameW = 103, kFrameH = 25, kFrameDx = -4, kFrameDy = -5;
constexpr int kPerRow = 6;
const QString kNullNumber = QStringLiteral("NULL");
// The dot and both slashes are in the set, so it suits a bare name: a path or a name with a suffix
// is refused.
const QString kForbidden = QStringLiteral("\"'*./:<>?[\\]`|");

// The page is not used here, so the caller must already have given the control its parent; that
// parent also owns it. The template hands back the concrete type, which saves the callers a cast.
template <class T>
T* Make(CDialog* /*page: the control's parent*/, int id, int x, int y, int w, int h, T* control) {
  SetDlgCtrlID(control, id);
  CDialog::PlaceInDialogUnits(control, x, y, w, h);
  return control;
}

QPushButton* Button(CDialog* page, int id, int x, int y, int w, int h) {
  auto* b = Make(page, id, x, y, w, h, new QPushButton(page));
  win::RouteClicksAsCommands(b);
  return b;
}

// A skinned label painted while its window is disabled (a transfer's wait
// holds the main window) takes the disabled colours and keeps them: the
// page's labels take their own colours back when they are enabled again.
class CLabelColours : public QObject {
 public:
  using QObject::QObject;
  // Qt sends EnabledChange once isEnabled() has its new value, so the test below picks out the
  // change to enabled. The result is false on each path, so the label still handles the event
  // itself.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::EnabledChange) return false;
    auto* label = dynamic_cast<CZelkStatic*>(watched);
    // Only the disabled state is reset; a label in another skin state keeps it.
    if (label && label->isEnabled() && label->m_skin.m_nState == SKIN_DISABLED) {
      label->m_skin.m_nState = SKIN_NORMAL;
      label->update();
    }
    return false;
  }
};

CZelkStatic* Label(CDialog* page, int id, int x, int y, int w, int h) {
  auto* l = Make(page, id, x, y, w, h, new CZelkStatic(page, id));
  l->setAutoFillBackground(false);
  // The label is the filter's parent, so the filter lives exactly as long as the label it watches.
  l->installEventFilter(new CLabelColours(l));
  return l;
}

// The drop-down of an entry combo names each code ("H0E-10 16bit  Speed
// reference"); the box, too narrow for names, keeps the code and names the
// chosen one in its tip.
constexpr int kNameRole = Qt::UserRole + 1;
class CEntryNames : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The name is added to the painted text only. The item's own text stays "H0E-10 16bit", which
  // the box shows and SelectItemStartingWith compares.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString name = index.data(kNameRole).toString();
    if (!name.isEmpty()) option->text += QStringLiteral("  ") + name;
  }
};

QGroupBox* Box(CDialog* page, int id, int x, int y, int w, int h) {
  return Make(page, id, x, y, w, h, new QGroupBox(page));
}

}  // namespace

// Turns a control id back into its place: kComboIds[2] + 1 gives group 2, row 1. The id ranges of
// the groups must not overlap, or the lower group would win. On false, group and row are left as
// they were.
bool EntryComboPosition(int id, int* group, int* row) {
  for (int g = 0; g < kGroups; ++g) {
    const int r = id - kComboIds[static_cast<std::size_t>(g)];
    if (r >= 0 && r < kRows) {
      *group = g;
      *row = r;
      return true;
    }
  }
  return false;
}

void CreatePageControls(CDialog* page, tagPageControls* c) {
  page->SetDialogUnitSize(kPageWidthDu, kPageHeightDu);
  // Frames first, so that the controls inside them are drawn over them.
  c->modeGroup = Box(page, kModeGroup, 12, 8, 186, 27);
  for (int g = 0; g < kGroups; ++g)
    c->groups[static_cast<std::size_t>(g)] = Box(page, kGroupBox + g, kGroupX[g], kGroupY, kGroupW, kGroupH);
  Box(page, kPlcBox, 202, 122, 270, 41);
  Box(page, kCommandBox, 487, 122, 166, 41);
  // Slot 7 falls in column 1, row 1: its place is (124, 219) and its frame starts at (120, 214).
  for (int i = 0; i < kSlots; ++i)
    Box(page, 0, kRadioX[i % kPerRow] + kFrameDx, kRadioY[i / kPerRow] + kFrameDy, kFrameW, kFrameH);

  c->modeDp = Make(page, kModeDp, 25, 21, 80, 10, new QCheckBox(QStringLiteral("DP To CANopen"), page));
  c->modeCanOpen = Make(page, kModeCanOpen, 116, 21, 46, 10, new QCheckBox(QStringLiteral("CANopen"), page));
  win::RouteClicksAsCommands(c->modeDp);
  win::RouteClicksAsCommands(c->modeCanOpen);
  for (int g = 0; g < kGroups; ++g) {
    for (int r = 0; r < kRows; ++r) {
      // Group 2, row 1 gives 49 + 16 + 1 = 66 for the label. The taller combo starts two units
      // higher, at 64, so that the two line up.
      const int y = kFirstRowY + kRowStep * r + kRowDy[g];
      c->labels[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)] =
          Label(page, kLabelIds[static_cast<std::size_t>(g)] + r, kLabelX[g], y, kLabelW, kLabelH);
      auto* combo = Make(page, kComboIds[static_cast<std::size_t>(g)] + r, kComboX[g], y - 2, kComboW, kComboH,
                         new CZelkComboBox(page, kComboIds[static_cast<std::size_t>(g)] + r));
      combo->setItemDelegate(new CEntryNames(combo));
      // The combo is also the connection's context, so the lambda cannot run after the combo is
      // gone. For index -1 the item data is empty, which clears the tip.
      QObject::connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), combo,
                       [combo](int i) { combo->setToolTip(combo->itemData(i, kNameRole).toString()); });
      c->combos[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)] = combo;
    }
  }
  c->plcQLabel = Label(page, kPlcQLabel, 19, 127, 83, 11);
  c->plcQ = Make(page, kPlcQ, 18, 140, 46, 14, new QLineEdit(page));
  c->plcILabel = Label(page, kPlcILabel, 116, 127, 83, 11);
  c->plcI = Make(page, kPlcI, 115, 140, 46, 14, new QLineEdit(page));
  c->readSelected = Button(page, kReadSelected, 208, 138, 77, 16);
  c->writeSelected = Button(page, kWriteSelected, 292, 138, 77, 16);
  c->readAll = Button(page, kReadAll, 387, 138, 77, 16);
  c->exportCountLabel = Label(page, kExportCountLabel, 498, 131, 106, 10);
  c->exportCount = Make(page, kExportCount, 499, 143, 40, 14, new QLineEdit(page));
  c->exportButton = Button(page, kExport, 561, 142, 77, 16);
  auto* line = Make(page, 4012, 15, 175, 635, 1, new QFrame(page));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  c->driveListLabel = Label(page, kDriveListLabel, 15, 180, 288, 9);
  for (int i = 0; i < kSlots; ++i) {
    const int x = kRadioX[i % kPerRow];
    const int y = kRadioY[i / kPerRow];
    auto* radio = Make(page, kDriveRadio + i, x, y + kRadioDy, kRadioW, kRadioH, new QRadioButton(page));
    win::RouteClicksAsCommands(radio);
    c->radios[static_cast<std::size_t>(i)] = radio;
    c->kinds[static_cast<std::size_t>(i)] =
        Make(page, kKindCombo + i, x + kKindDx, y + 2, kKindW, kKindH, new CZelkComboBox(page, kKindCombo + i));
  }
}

// A row is open only if it lies below the limit `rows` and the row above is open with an item past
// the first. With rows = 3 and selections 2, 0, 5, rows 0 and 1 are open and row 2 is closed. A
// closed row keeps its selection. Call it again after a selection or the limit changes.
void CascadeGroup(tagPageControls& c, int group, int rows) {
  if (group < 0 || group >= kGroups) return;
  auto& combos = c.combos[static_cast<std::size_t>(group)];
  bool enable = true;
  for (int r = 0; r < kRows; ++r) {
    CZelkComboBox* combo = combos[static_cast<std::size_t>(r)];
    const bool on = enable && r < rows;
    combo->setEnabled(on);
    // Both index 0 and -1 close the rows below; a closed row closes them too, whatever it still
    // has selected.
    enable = on && combo->currentIndex() > 0;
  }
}

// A code becomes "H0E-10 16bit" when the unit is "bit". The null code has no width worth showing
// and becomes "NULL" with a trailing space.
QString EntryItemText(const CFunCode& code, const QString& unit) {
  if (code.number == kNullNumber) return code.number + QLatin1Char(' ');
  return code.number + QLatin1Char(' ') + QString::number(code.width) + unit;
}

// Gives each row of the group the same list, selects the first item and leaves only the first row
// open, so apply stored selections and CascadeGroup afterwards. A null list empties the combos.
void FillGroup(tagPageControls& c, int group, const std::vector<CFunCode*>* codes, const QString& unit) {
  if (group < 0 || group >= kGroups) return;
  QStringList items, names;
  if (codes) {
    for (const CFunCode* code : *codes) {
      // A null pointer adds no item, so combo indexes match positions in `codes` only when the
      // list holds none.
      if (!code) continue;
      items << EntryItemText(*code, unit);
      names << (code->number == kNullNumber ? QString() : code->name.trimmed());
    }
  }
  for (int r = 0; r < kRows; ++r) {
    CZelkComboBox* combo = c.combos[static_cast<std::size_t>(group)][static_cast<std::size_t>(r)];
    combo->clear();
    combo->addItems(items);
    for (int i = 0; i < items.size(); ++i) {
      combo->setItemData(i, names.value(i), kNameRole);
      combo->setItemData(i, names.value(i), Qt::ToolTipRole);
    }
    // The drop-down as wide as its named items.
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) +
                                   combo->view()->verticalScrollBar()->sizeHint().width());
    combo->setCurrentIndex(items.isEmpty() ? -1 : 0);
    // Set by hand because the change signal cannot be relied on here: item 0 may become current
    // during addItems, before its name is stored, and selecting the same index again sends no
    // signal.
    combo->setToolTip(combo->itemData(combo->currentIndex(), kNameRole).toString());
    combo->setEnabled(r == 0);
  }
}

// Selects the first item whose text begins with the number. An empty number is turned away first,
// because each text starts with it. Without a match the selection stays as it was.
bool SelectItemStartingWith(CZelkComboBox* combo, const QString& number) {
  if (number.isEmpty()) return false;
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemText(i).startsWith(number)) {
      combo->setCurrentIndex(i);
      return true;
    }
  }
  return false;
}

// A disabled combo may still hold an old index, so its state is tested first. -1 stands for a
// closed row as well as for no selection.
int EntrySelection(const CZelkComboBox* combo) { return combo->isEnabled() ? combo->currentIndex() : -1; }

namespace {
class CDesktopExportFileDialog : public IExportFileDialog {
 public:
  // Qt returns an empty string when the user cancels.
  QString SaveFileName(QWidget* owner, const QString& filter) override {
    // The workbench asks about replacing the file it really writes itself.
    return QFileDialog::getSaveFileName(owner, QString(), QString(), filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
  }
};
}  // namespace

std::unique_ptr<IExportFileDialog> DesktopExportFileDialog() { return std::make_unique<CDesktopExportFileDialog>(); }

bool HasForbiddenNameCharacter(const QString& name) {
  for (QChar ch : name) {
    if (kForbidden.contains(ch)) return true;
  }
  return false;
}

// "plan" becomes "plan.xls", while "plan.xlsx" already contains the suffix and stays as it is.
QString WithXlsSuffix(const QString& path) {
  return path.contains(QLatin1String(".xls")) ? path : path + QStringLiteral(".xls");
}

}  // namespace pdokit
