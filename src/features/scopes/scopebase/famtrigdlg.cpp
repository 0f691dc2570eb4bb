/*
 * Dialog that edits a trigger made of two objects, each with a condition and a level, plus a
 * combination and a time base. OnInitDialog fills the lists and restores the remembered choice,
 * OnObject adapts the fields whenever an object changes, and OnOK checks the levels before it
 * writes the settings block and the memory. Cancelling leaves both as they were. List positions
 * carry meaning throughout: they index objects_ and are stored as the condition, combination and
 * time base values.
 */
#include "scopebase/famtrigdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "scopebase/numparse.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

// The position in each of these three arrays is the combo index that OnOK stores, so reordering
// the numbers changes what a stored setting means.
constexpr int kConditions[3] = {55110, 55111, 55112};  // text numbers
constexpr int kCombinations[3] = {55113, 55114, 55115};
constexpr int kTimeBases[3] = {55116, 55190, 55191};

QComboBox* Combo(QWidget* parent, int id) {
  auto* c = new QComboBox(parent);
  SetDlgCtrlID(c, id);
  return c;
}

// The integer of a text as _wtoi reads it (0 without leading digits).
int TextToInt(const QString& text) {
  const QByteArray b = text.toLatin1();
  const long long v = scope::LeadingInteger(b.constData(), b.constData() + b.size());
  // Clamped before the cast, so a too large entry stays too large: 3000000000 becomes 2147483647
  // instead of wrapping to a negative level.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

}  // namespace

QString TimeBaseText(int unit) { return unit >= 0 && unit < 3 ? LanText(kTimeBases[unit]) : QString(); }

CFamTrigSetDlg::CFamTrigSetDlg(const std::vector<FAM_TRIG_VAR>& objects, TRIG_SETTINGS* block, FAM_TRIG_MEMORY* memory,
                               QWidget* parent)
    : CDialog(parent), objects_(objects), block_(block), memory_(memory) {
  setWindowTitle(LanText(55117));
  auto* grid = new QGridLayout(this);
  // Builds one object's box and hands the new controls back through the reference parameters. The
  // four controls take the ids idBase to idBase + 3, so the two bases must lie at least four
  // apart.
  auto group = [this, grid](int row, const QString& title, QComboBox*& object, QComboBox*& condition, QLineEdit*& level,
                            QLabel*& range, int idBase) {
    auto* box = new QGroupBox(title, this);
    auto* g = new QGridLayout(box);
    object = Combo(box, idBase);
    condition = Combo(box, idBase + 1);
    level = new QLineEdit(box);
    SetDlgCtrlID(level, idBase + 2);
    range = new QLabel(box);
    SetDlgCtrlID(range, idBase + 3);
    g->addWidget(new QLabel(LanText(55118), box), 0, 0);
    g->addWidget(object, 0, 1);
    g->addWidget(new QLabel(LanText(55119), box), 1, 0);
    g->addWidget(condition, 1, 1);
    g->addWidget(new QLabel(LanText(55120), box), 2, 0);
    g->addWidget(level, 2, 1);
    g->addWidget(new QLabel(LanText(55121), box), 3, 0);
    g->addWidget(range, 3, 1);
    grid->addWidget(box, row, 0, 1, 2);
  };
  group(0, LanText(55122), objectA, conditionA, levelA, rangeA, IDC_OBJECT_A);
  group(1, LanText(55123), objectB, conditionB, levelB, rangeB, IDC_OBJECT_B);
  combination = Combo(this, IDC_COMBINATION);
  unit = Combo(this, IDC_UNIT);
  grid->addWidget(new QLabel(LanText(55124), this), 2, 0);
  grid->addWidget(combination, 2, 1);
  grid->addWidget(new QLabel(LanText(55125), this), 3, 0);
  grid->addWidget(unit, 3, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(LanText(55126));
  buttons->button(QDialogButtonBox::Cancel)->setText(LanText(55127));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  grid->addWidget(buttons, 4, 0, 1, 2);
  // QComboBox emits activated only when the user chooses, not on setCurrentIndex. OnInitDialog
  // therefore calls OnObjectA and OnObjectB itself after each Select.
  connect(objectA, QOverload<int>::of(&QComboBox::activated), this, [this] { OnObjectA(); });
  connect(objectB, QOverload<int>::of(&QComboBox::activated), this, [this] { OnObjectB(); });
}

BOOL CFamTrigSetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ApplyOscDialogFont(this);
  if (objects_.empty()) {
    ShowOscMessageLan(kTextNoObjects, OSC_MSG_WARNING);
  } else {
    for (const FAM_TRIG_VAR& v : objects_) {
      objectA->addItem(v.name);
      objectB->addItem(v.name);
    }
  }
  for (int c : kConditions) {
    conditionA->addItem(LanText(c));
    conditionB->addItem(LanText(c));
  }
  for (int c : kCombinations) combination->addItem(LanText(c));
  for (int t : kTimeBases) unit->addItem(LanText(t));
  // The remembered choice; a remembered object that this list lacks stays unselected.
  const FAM_TRIG_MEMORY m = memory_ ? *memory_ : FAM_TRIG_MEMORY();
  // The order matters: OnObjectA resets the level to 0, so the remembered level can only be set
  // after it. The same holds for object B below.
  Select(objectA, m.objectA);
  OnObjectA();
  Select(conditionA, m.conditionA);
  if (objectA->currentIndex() >= 0) levelA->setText(QString::asprintf("%d", m.levelA));
  Select(objectB, m.objectB);
  OnObjectB();
  Select(conditionB, m.conditionB);
  if (objectB->currentIndex() >= 0) levelB->setText(QString::asprintf("%d", m.levelB));
  Select(combination, m.combination);
  Select(unit, m.unit);
  return TRUE;
}

// An index outside the list clears the selection. The -1 has to be set explicitly, since a
// QComboBox selects the first item added to it on its own.
void CFamTrigSetDlg::Select(QComboBox* combo, int index) {
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// Works because OnInitDialog adds the names in the order of objects_, so combo index and vector
// index agree. Null means nothing is selected.
const FAM_TRIG_VAR* CFamTrigSetDlg::Object(const QComboBox* combo) const {
  const int i = combo->currentIndex();
  return i >= 0 && i < static_cast<int>(objects_.size()) ? &objects_[static_cast<std::size_t>(i)] : nullptr;
}

// Without an object the condition and level are disabled and the texts cleared; an empty level
// later parses as 0. With one, the level starts again at 0 and the label shows the permitted
// range.
void CFamTrigSetDlg::OnObject(QComboBox* object, QComboBox* condition, QLineEdit* level, QLabel* range) {
  const FAM_TRIG_VAR* v = Object(object);
  condition->setEnabled(v != nullptr);
  level->setEnabled(v != nullptr);
  if (!v) {
    level->clear();
    range->clear();
    return;
  }
  level->setText(QStringLiteral("0"));
  range->setText(QString::asprintf("%d~%d", v->minimum, v->maximum));
}

void CFamTrigSetDlg::OnObjectA() {
  OnObject(objectA, conditionA, levelA, rangeA);
  // Object B can only be picked once A has an object.
  objectB->setEnabled(Object(objectA) != nullptr);
}

void CFamTrigSetDlg::OnObjectB() { OnObject(objectB, conditionB, levelB, rangeB); }

void CFamTrigSetDlg::OnOK() {
  const FAM_TRIG_VAR* a = Object(objectA);
  const FAM_TRIG_VAR* b = Object(objectB);
  const int la = TextToInt(levelA->text());
  const int lb = TextToInt(levelB->text());
  // Both levels are checked before anything is written.
  if (a && (la < a->minimum || la > a->maximum)) {
    ShowOscMessageLan(kTextLevelA, OSC_MSG_ERROR);
    return;
  }
  if (b && (lb < b->minimum || lb > b->maximum)) {
    ShowOscMessageLan(kTextLevelB, OSC_MSG_ERROR);
    return;
  }
  TRIG_SETTINGS& t = *block_;
  // The block receives the object's id, not its list position, and 0 where no object is chosen.
  // For the combos, max turns an unselected -1 into 0.
  t[TRIG_SETTINGS::OBJECT_A] = a ? a->id : 0;
  t[TRIG_SETTINGS::CONDITION_A] = std::max(0, conditionA->currentIndex());
  t[TRIG_SETTINGS::LEVEL_A] = a ? la : 0;
  t[TRIG_SETTINGS::OBJECT_B] = b ? b->id : 0;
  t[TRIG_SETTINGS::CONDITION_B] = std::max(0, conditionB->currentIndex());
  t[TRIG_SETTINGS::LEVEL_B] = b ? lb : 0;
  t[TRIG_SETTINGS::COMBINATION] = std::max(0, combination->currentIndex());
  t[TRIG_SETTINGS::SPARE] = 0;
  t[TRIG_SETTINGS::TIME_BASE] = std::max(0, unit->currentIndex());
  // The memory is optional and keeps raw combo indexes, including -1, so that Select can bring
  // back an empty choice as empty.
  if (memory_) {
    memory_->objectA = objectA->currentIndex();
    memory_->conditionA = conditionA->currentIndex();
    memory_->levelA = la;
    memory_->objectB = objectB->currentIndex();
    memory_->conditionB = conditionB->currentIndex();
    memory_->levelB = lb;
    memory_->combination = combination->currentIndex();
    memory_->unit = unit->currentIndex();
  }
  EndDialog(IDOK);
}
