/*
 * Lets the user pick two triggers, their combination and a pre-trigger percentage, and writes the
 * confirmed result into the caller's block. The constructor builds the controls; OnInitDialog
 * fills them and puts back the remembered choice. An object change goes through trigrule::Mode
 * into modeA_ and modeB_, which decide which fields are enabled and how many combinations are
 * offered. On OK, Choice gathers the controls, and Apply either refuses, leaving the dialog open,
 * or fills the block, after which the choice is remembered.
 */
#include "scopeaxis/trigsetdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {
constexpr int kTextCaption = 25015;

QComboBox* Combo(QWidget* parent, int id) {
  auto* c = new QComboBox(parent);
  SetDlgCtrlID(c, id);
  return c;
}
QLineEdit* Edit(QWidget* parent, int id) {
  auto* e = new QLineEdit(parent);
  SetDlgCtrlID(e, id);
  return e;
}
}  // namespace

// block must not be null and must stay valid until the dialog closes, because OnOK writes through
// it.
CTrigSetDlg::CTrigSetDlg(SERVO_OSC_TRIGGER* block, const std::vector<TRIG_VAR>& list, int depth, QWidget* parent)
    : CDialog(parent), block_(block), list_(list), depth_(depth) {
  auto* grid = new QGridLayout(this);
  // The controls are passed as references to pointers, so one lambda creates them for both
  // triggers and stores them in the members named by the call. Object, condition and level take
  // idBase, idBase + 1 and idBase + 2, so the two ids after each base are in use as well.
  auto group = [this, grid](int row, int title, QComboBox*& object, QComboBox*& condition, QLineEdit*& level,
                            QLabel*& factor, QLabel*& range, int idBase) {
    auto* box = new QGroupBox(LanText(title), this);
    auto* g = new QGridLayout(box);
    object = Combo(box, idBase);
    condition = Combo(box, idBase + 1);
    level = Edit(box, idBase + 2);
    factor = new QLabel(box);
    range = new QLabel(box);
    g->addWidget(new QLabel(LanText(25016), box), 0, 0);
    g->addWidget(object, 0, 1, 1, 2);
    g->addWidget(new QLabel(LanText(25017), box), 1, 0);
    g->addWidget(condition, 1, 1, 1, 2);
    g->addWidget(new QLabel(LanText(25018), box), 2, 0);
    g->addWidget(level, 2, 1);
    g->addWidget(factor, 2, 2);
    g->addWidget(new QLabel(LanText(25019), box), 3, 0);
    g->addWidget(range, 3, 1, 1, 2);
    grid->addWidget(box, row, 0, 1, 2);
  };
  group(0, 25026, objectA, conditionA, levelA, factorA_, rangeA_, IDC_OBJECT_A);
  group(1, 25027, objectB, conditionB, levelB, factorB_, rangeB_, IDC_OBJECT_B);
  combination = Combo(this, IDC_COMBINATION);
  preTrigger = Edit(this, IDC_PRETRIGGER);
  grid->addWidget(new QLabel(LanText(25020), this), 2, 0);
  grid->addWidget(combination, 2, 1);
  grid->addWidget(new QLabel(LanText(25021), this), 3, 0);
  grid->addWidget(preTrigger, 3, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(LanText(25001));
  buttons->button(QDialogButtonBox::Cancel)->setText(LanText(25002));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  grid->addWidget(buttons, 4, 0, 1, 2);
  // activated fires for the user's own selection but not for setCurrentIndex, so code that sets an
  // index has to call the handler itself.
  connect(objectA, QOverload<int>::of(&QComboBox::activated), this, [this] { OnSelChangeObjectA(); });
  connect(objectB, QOverload<int>::of(&QComboBox::activated), this, [this] { OnSelChangeObjectB(); });
}

BOOL CTrigSetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ApplyOscDialogFont(this);
  // Items go in by list order, so a combo index is also the position in list_ that the trigger
  // rules expect.
  for (const TRIG_VAR& v : list_) {
    objectA->addItem(v.name);
    objectB->addItem(v.name);
  }
  for (int text : trigrule::kConditionTexts) {
    conditionA->addItem(LanText(text));
    conditionB->addItem(LanText(text));
  }
  // One entry is needed even when no trigger A is restored: UpdateCombination then returns before
  // filling the box, and the index cap below relies on a count of at least 1.
  combination->addItem(LanText(trigrule::kCombinationTexts[0]));
  setWindowTitle(LanText(kTextCaption));
  // The remembered choice, found again by its values.
  const TRIG_CHOICE c = trigrule::Restore(list_, trigrule::Remembered());
  objectA->setCurrentIndex(c.objectA);
  // Has to run before the level is restored, since ApplyMode overwrites the level text with "0" or
  // clears it.
  OnSelChangeObjectA();
  conditionA->setCurrentIndex(c.conditionA);
  levelA->setText(c.levelA);
  objectB->setCurrentIndex(c.objectB);
  // Refills the combination box and selects its first entry, so the remembered combination can
  // only be set after this call.
  OnSelChangeObjectB();
  conditionB->setCurrentIndex(c.conditionB);
  levelB->setText(c.levelB);
  // Caps the index at the last entry on offer: a remembered 2 becomes 0 when the box holds a
  // single item.
  combination->setCurrentIndex(std::min(c.combination, combination->count() - 1));
  preTrigger->setText(c.preTrigger);
  return TRUE;
}

// position is used only in MODE_LEVEL, where it must be a valid index into list_; for the other
// modes its value does not matter.
void CTrigSetDlg::ApplyMode(int mode, QComboBox* condition, QLineEdit* level, QLabel* factor, QLabel* range,
                            int position) {
  condition->setEnabled(mode != trigrule::MODE_NONE);
  level->setEnabled(mode == trigrule::MODE_LEVEL);
  if (mode == trigrule::MODE_LEVEL) {
    const TRIG_VAR& v = list_[static_cast<std::size_t>(position)];
    level->setText("0");
    factor->setText(QString::asprintf("*%0.2f", static_cast<double>(v.factor)));
    range->setText(QString::asprintf("%d~%d", v.minimum, v.maximum));
  } else {
    level->clear();
    factor->clear();
    range->clear();
  }
}

void CTrigSetDlg::OnSelChangeObjectA() {
  modeA_ = trigrule::Mode(list_, objectA->currentIndex());
  if (modeA_ == trigrule::MODE_NONE) {
    // Switching A off takes B with it. Setting objectB's index does not run its handler, so modeB_
    // and B's fields are reset here.
    modeB_ = trigrule::MODE_NONE;
    ApplyMode(modeB_, conditionB, levelB, factorB_, rangeB_, 0);
    objectB->setCurrentIndex(0);
  }
  objectB->setEnabled(modeA_ != trigrule::MODE_NONE);
  ApplyMode(modeA_, conditionA, levelA, factorA_, rangeA_, objectA->currentIndex());
  UpdateCombination();
}

void CTrigSetDlg::OnSelChangeObjectB() {
  modeB_ = trigrule::Mode(list_, objectB->currentIndex());
  ApplyMode(modeB_, conditionB, levelB, factorB_, rangeB_, objectB->currentIndex());
  UpdateCombination();
}

void CTrigSetDlg::UpdateCombination() {
  const bool on = modeA_ != trigrule::MODE_NONE;
  combination->setEnabled(on);
  preTrigger->setEnabled(on);
  // Entries left in the disabled box have no effect, because Apply writes condition 0 when there
  // is no trigger A.
  if (!on) return;
  combination->clear();
  // A combination needs two triggers, so with B off only the first entry is offered. The rebuild
  // also drops the earlier selection, even when just the object of A changed.
  const int items = modeB_ != trigrule::MODE_NONE ? 3 : 1;
  for (int i = 0; i < items; ++i) combination->addItem(LanText(trigrule::kCombinationTexts[i]));
  combination->setCurrentIndex(0);
}

TRIG_CHOICE CTrigSetDlg::Choice() const {
  TRIG_CHOICE c;
  c.objectA = objectA->currentIndex();
  c.conditionA = conditionA->currentIndex();
  c.levelA = levelA->text();
  c.objectB = objectB->currentIndex();
  c.conditionB = conditionB->currentIndex();
  c.levelB = levelB->text();
  // An empty combo box reports index -1, which is raised to 0 here.
  c.combination = std::max(0, combination->currentIndex());
  c.preTrigger = preTrigger->text();
  return c;
}

void CTrigSetDlg::OnOK() {
  const TRIG_CHOICE c = Choice();
  QString suffix;
  const int refused = trigrule::Apply(list_, depth_, c, *block_, &suffix);
  if (refused != 0) {
    ShowOscMessageLan(refused, OSC_MSG_ERROR, suffix);
    return;
  }
  // Reached only after Apply has succeeded, so a refused choice never replaces the remembered one.
  trigrule::Remembered() = trigrule::Remember(list_, c);
  EndDialog(IDOK);
}
