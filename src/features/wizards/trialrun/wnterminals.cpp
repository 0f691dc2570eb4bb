// Steps 9 and 10 of the WN wizard: the analog-input curves and the digital
// terminals of modules 1 to 4.
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>

#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"
#include "winui/bitmap.h"
#include "winui/ctrlid.h"
#include "wnpages.h"
#include "wntexts.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkstatic.h"

namespace trialrun {

namespace {

// The curve codes in edit order (input min, setting min, knee 1 ..., max).
constexpr const char* kAi1Codes[8] = {"F2-31", "F2-32", "F2-33", "F2-34", "F2-35", "F2-36", "F2-37", "F2-38"};
// Same order as kAi1Codes, because position i of either table belongs to kCurveEdits[i]. Even
// positions are inputs and odd positions are settings.
constexpr const char* kAi2Codes[8] = {"F2-39", "F2-40", "F2-41", "F2-42", "F2-43", "F2-44", "F2-45", "F2-46"};
// Besides the rows per block, this fixes the lamp numbering: 0 to 4 are the inputs and 5 to 9 the
// outputs.
constexpr int kTerminals = 5;
constexpr int kDropDownExtra = 30;

// The two blocks of terminal rows, inputs then outputs: per terminal a
// label, the valid-mode combo, the function combo and the lamp.
struct TerminalBlock {
  const char* name;  // "DI" or "DO"
  int labelId;       // of terminal 1
  // The mode and function pointers lead to arrays of control ids with kTerminals entries each.
  // Labels and lamps have consecutive ids instead, counted from that of terminal 1.
  const int* mode;
  const int* function;
  int lamp;  // of terminal 1
  int top;
  const char* modeWord;                   // the code of the valid-mode word
  const char* functionCodes[kTerminals];  // the terminals' function codes (the first lists the options)
};
// The order is relied on elsewhere: entry 0 must stay the inputs and entry 1 the outputs, as
// Lamp(), DropDown() and m_Values index by it.
const TerminalBlock kBlocks[2] = {
    {"DI",
     0x3210,
     CWNDigitSub::kDiMode,
     CWNDigitSub::kDiFunc,
     CWNDigitSub::kDiLamp,
     28,
     "F2-10",
     {"F2-00", "F2-01", "F2-02", "F2-03", "F2-04"}},
    {"DO",
     0x3220,
     CWNDigitSub::kDoMode,
     CWNDigitSub::kDoFunc,
     CWNDigitSub::kDoLamp,
     178,
     "F3-14",
     {"F3-00", "F3-01", "F3-02", "F3-03", "F3-04"}},
};

// Gives null when the page has no such control or when it is no combo box.
QComboBox* Combo(const QWidget* page, int id) { return dynamic_cast<QComboBox*>(GetDlgItem(page, id)); }

}  // namespace

// ---- step 9: the analog inputs -----------------------------------------------------------

CWNAnalogSub::CWNAnalogSub(CWNModules* modules, int module) : CWNPage(modules), m_nModule(module) {
  setObjectName(QStringLiteral("CWNAnalogSub%1").arg(module));
}

CWNAnalogSub::~CWNAnalogSub() { m_Timers.KillTimer(kPollTimer); }

void CWNAnalogSub::BuildTemplate(int) {
  AddStatic(2452, QRect(20, 12, 80, 22), LanText(55458));
  AddCombo(kAiCombo, QRect(100, 10, 100, 24));
  const int inputs[4] = {55459, 55460, 55461, 55462};
  // Each row holds one point of the curve, input on the left and setting on the right. Row 3
  // stands at y 148 and uses kCurveEdits 6 and 7.
  for (int i = 0; i < 4; ++i) {
    const int y = 46 + 34 * i;
    AddStatic(2454 + 2 * i, QRect(20, y + 2, 170, 22), LanText(inputs[i]));
    AddEdit(kCurveEdits[2 * i], QRect(190, y, 100, 24));
    AddStatic(2455 + 2 * i, QRect(320, y + 2, 90, 22), LanText(55463));
    AddEdit(kCurveEdits[2 * i + 1], QRect(410, y, 100, 24));
  }
  AddStatic(2462, QRect(20, 184, 170, 22), LanText(55464));
  AddEdit(kVoltage, QRect(190, 182, 100, 24))->setEnabled(false);
  AddStatic(2453, QRect(20, 220, 170, 22), LanText(55465));
  AddRadioPair(kYes, QRect(190, 220, 60, 22), LanText(55466), kNo, QRect(260, 220, 60, 22), LanText(55467));
}

void CWNAnalogSub::InitControls() {
  QComboBox* ai = Combo(this, kAiCombo);
  ai->clear();
  ai->addItems({QStringLiteral("AI1"), QStringLiteral("AI2")});
  ai->setCurrentIndex(0);
  // Connected after the list is filled, so filling it doesn't call ShowCurve(). The first curve is
  // shown explicitly below. The index is -1 when the list is emptied, and that is ignored.
  connect(ai, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (index >= 0) ShowCurve(index);
  });
  ShowCurve(0);
  CheckRadio(kYes, kNo);
  SetMonitor(1);
  StartPoll();
}

// Fills the eight fields from the codes of the chosen input, 0 for AI1 and 1 for AI2. Text typed
// for the other input and not yet written is replaced.
void CWNAnalogSub::ShowCurve(int ai) {
  if (ai != 0 && ai != 1) return;
  const char* const* codes = ai == 0 ? kAi1Codes : kAi2Codes;
  for (int i = 0; i < 8; ++i) ShowCode(kCurveEdits[i], QLatin1String(codes[i]), m_nModule);
  ShowCode(kVoltage, ai == 0 ? QStringLiteral("U0-12") : QStringLiteral("U0-13"), m_nModule);
}

void CWNAnalogSub::SetMonitor(int on) {
  if (on) {
    // Both voltages are monitored together, so changing the input in the combo needs no new
    // registration.
    Monitor({"U0-12", "U0-13"}, m_nModule);
  } else {
    Unmonitor();
  }
}

// Writes the curve selected in the combo and leaves the other one alone. The result lists the
// codes that failed, and offline it is empty, the same as after full success.
QStringList CWNAnalogSub::WriteCurve() {
  if (!M().Connected()) return {};
  const char* const* codes = Combo(this, kAiCombo)->currentIndex() == 0 ? kAi1Codes : kAi2Codes;
  std::vector<std::pair<int, const char*>> rows;
  for (int i = 0; i < 8; ++i) rows.emplace_back(kCurveEdits[i], codes[i]);
  return WriteTexts(rows, m_nModule);  // every code is written, failed or not
}

// Refreshes the voltage and leaves the curve fields alone, so values being edited survive the
// ticks.
void CWNAnalogSub::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) return;
  const int ai = Combo(this, kAiCombo)->currentIndex();
  if (ai == 0) ShowCode(kVoltage, QStringLiteral("U0-12"), m_nModule);
  else if (ai == 1) ShowCode(kVoltage, QStringLiteral("U0-13"), m_nModule);
}

CWNAnalogDlg::CWNAnalogDlg(CWNModules* modules) : CWNModulePages(modules) {
  setObjectName(QStringLiteral("CWNAnalogDlg"));
}

void CWNAnalogDlg::BuildTemplate(int) {
  AddStatic(2448, QRect(20, 20, 600, 22), LanText(55468), 14);
  AddStatic(2449, QRect(40, 50, 600, 22), LanText(55469));
  AddStatic(2450, QRect(40, 76, 700, 22), LanText(55470));
  AddStatic(2451, QRect(40, 102, 600, 22), LanText(55471));
  BuildModuleButtons();
}

void CWNAnalogDlg::CreateControls() {
  CreateSubs(CWNAnalogSub::kTemplate, [this](int m) { return new CWNAnalogSub(m_pModules, m); });
}

// The cast holds because CreateControls() makes each sub page as a CWNAnalogSub. A change there
// must be matched here.
CWNAnalogSub* CWNAnalogDlg::Sub(int module) const { return static_cast<CWNAnalogSub*>(SubPage(module)); }

// WriteModules() gets a writer that returns a module's failed codes, a test of its yes radio and
// the number of the question text. Its result decides the step.
int CWNAnalogDlg::CanSwitch() {
  return WriteModules([this](int m) { return Sub(m)->WriteCurve(); },
                      [this](int m) { return Sub(m)->Radio(CWNAnalogSub::kYes)->isChecked(); }, kTextWnAiQuestion);
}

// ---- step 10: the terminals ---------------------------------------------------------------

CWNDigitSub::CWNDigitSub(CWNModules* modules, int module) : CWNPage(modules), m_nModule(module) {
  setObjectName(QStringLiteral("CWNDigitSub%1").arg(module));
}

CWNDigitSub::~CWNDigitSub() { m_Timers.KillTimer(kPollTimer); }

void CWNDigitSub::BuildTemplate(int) {
  AddStatic(0x3200, QRect(80, 4, 150, 20), LanText(55472));
  AddStatic(0x3201, QRect(240, 4, 200, 20), LanText(55473));
  // One loop lays out both blocks. For the third output i is 2, so its row is at y 178 + 56 = 234,
  // with label id 0x3222 and the text "DO3".
  for (const TerminalBlock& b : kBlocks) {
    for (int i = 0; i < kTerminals; ++i) {
      const int y = b.top + 28 * i;
      AddStatic(b.labelId + i, QRect(10, y + 2, 40, 20), QStringLiteral("%1%2").arg(QLatin1String(b.name)).arg(i + 1));
      AddCombo(b.mode[i], QRect(60, y, 160, 24));
      AddCombo(b.function[i], QRect(230, y, 200, 24));
      AddPicture(b.lamp + i, QRect(440, y, 24, 24));
    }
  }
  AddStatic(0x3230, QRect(500, 30, 90, 22), LanText(55474));
  AddEdit(kFilter, QRect(590, 28, 70, 24));
  AddStatic(0x3231, QRect(665, 30, 30, 22), QStringLiteral("ms"));
  AddStatic(0x3232, QRect(500, 70, 200, 22), LanText(55475));
  AddRadioPair(kYes, QRect(500, 96, 60, 22), LanText(55466), kNo, QRect(570, 96, 60, 22), LanText(55467));
  // A function or valid-mode combo is filled when the user first opens it.
  for (const TerminalBlock& b : kBlocks) {
    for (int i = 0; i < kTerminals; ++i) {
      for (int id : {b.mode[i], b.function[i]}) {
        if (auto* c = dynamic_cast<CZelkComboBox*>(GetDlgItem(this, id))) {
          // The filter lets eventFilter() see the mouse press before the combo does. The property
          // marks the combo as one of these and carries its control id.
          c->installEventFilter(this);
          c->setProperty("wnCombo", id);
        }
      }
    }
  }
}

void CWNDigitSub::InitControls() {
  const QString first = QStringLiteral("0:") + LanText(kTextWnValidHigh);
  // Collects the option values of a code in list order and returns the caption of the first, in
  // the form "value:text". With no such code, or no options, the values are left empty and so is
  // the caption.
  const auto options = [this](const char* number, std::vector<int>& values) -> QString {
    values.clear();
    const CFunCode* code = M().Find(m_nModule, QLatin1String(number));
    if (!code) return QString();
    for (const tagParamOption& o : code->options) values.push_back(o.value);
    if (code->options.empty()) return QString();
    return QString::number(code->options.front().value) + QStringLiteral(":") + code->options.front().text;
  };
  for (int k = 0; k < 2; ++k) {
    const TerminalBlock& b = kBlocks[k];
    // The options of the first terminal's code serve all five terminals of the block. m_Values[k]
    // lets Apply() turn a combo position back into the value to write.
    const QString functionFirst = options(b.functionCodes[0], m_Values[k]);
    for (int i = 0; i < kTerminals; ++i) {
      QComboBox* mode = Combo(this, b.mode[i]);
      mode->clear();
      // A single entry is what DropDown() takes as the sign that the list hasn't been filled yet.
      mode->addItem(first);
      mode->setCurrentIndex(0);
      QComboBox* function = Combo(this, b.function[i]);
      function->clear();
      if (!functionFirst.isEmpty()) function->addItem(functionFirst);
      // Without options nothing is selected, and Apply() then skips the terminal.
      function->setCurrentIndex(functionFirst.isEmpty() ? -1 : 0);
    }
  }
  // The two pictures are made once; a tick only swaps a lamp whose state changed.
  const QString files[2] = {QStringLiteral(".\\icon\\off_24.bmp"), QStringLiteral(".\\icon\\on2_24.bmp")};
  for (int i = 0; i < 2; ++i) {
    QImage image;
    // If a bitmap can't be loaded its pixmap stays null, and Lamp() leaves the picture alone for
    // that state.
    if (LoadBitmapFile(files[i], &image)) m_Lamps[i] = QPixmap::fromImage(image);
  }
  // Until the first tick the inputs are shown lit and the outputs dark. OnTimer() then brings in
  // the real states.
  for (int i = 0; i < kTerminals; ++i) Lamp(i, true);
  for (int i = 0; i < kTerminals; ++i) Lamp(kTerminals + i, false);
  SetText(kFilter, QStringLiteral("1000"));
  CheckRadio(kYes, kNo);
  Monitor({"U0-14", "U0-15"}, m_nModule);
  StartPoll();
}

// Takes 0 to 4 for the inputs and 5 to 9 for the outputs. Index 7 gives block 7 / 5 = 1 and row 7
// % 5 = 2, which is the lamp of DO3.
void CWNDigitSub::Lamp(int index, bool on) {
  const auto i = static_cast<size_t>(index);
  // m_Shown is needed beside m_Lit: a lamp that was not drawn yet could already match the wanted
  // state and would then stay without a picture.
  if (m_Shown[i] && m_Lit[i] == on) return;
  m_Lit[i] = on;
  m_Shown[i] = true;
  const int id = kBlocks[index / kTerminals].lamp + index % kTerminals;
  auto* l = dynamic_cast<QLabel*>(GetDlgItem(this, id));
  if (!l) return;
  if (!m_Lamps[on ? 1 : 0].isNull()) l->setPixmap(m_Lamps[on ? 1 : 0]);
  l->setProperty("lit", on);
}

// Completes the list of one combo, told by its id. It first finds out whether the id is a
// valid-mode combo or an input's function combo. Any other id is treated as an output's function
// combo.
void CWNDigitSub::DropDown(int comboId) {
  QComboBox* c = Combo(this, comboId);
  if (!c) return;
  bool isMode = false, isDi = false;
  for (int i = 0; i < kTerminals; ++i) {
    for (const TerminalBlock& b : kBlocks)
      if (comboId == b.mode[i]) isMode = true;
    if (comboId == kBlocks[0].function[i]) isDi = true;
  }
  if (isMode) {
    // Once the second entry is in, the count is 2 and later openings change nothing, so the user's
    // choice is kept.
    if (c->count() == 1) {
      c->addItem(QStringLiteral("1:") + LanText(kTextWnValidLow));
      c->setCurrentIndex(0);
      FitDropDown(comboId);
    }
    return;
  }
  const CFunCode* code = M().Find(m_nModule, QLatin1String(kBlocks[isDi ? 0 : 1].functionCodes[0]));
  if (!code || code->options.empty()) return;
  const auto fill = [&] {
    // The entries follow the order of code->options, as m_Values does, so a position in the combo
    // and a position in m_Values mean the same option.
    for (const tagParamOption& o : code->options) c->addItem(QString::number(o.value) + QStringLiteral(":") + o.text);
    c->setCurrentIndex(0);
  };
  if (c->count() == 1) {
    c->clear();
    fill();
    FitDropDown(comboId);
  } else if (c->count() == 0) {
    // An empty list gets just the first option here. The next opening finds one entry and fills in
    // the rest.
    c->addItem(QString::number(code->options.front().value) + QStringLiteral(":") + code->options.front().text);
    c->setCurrentIndex(0);
  }
}

bool CWNDigitSub::eventFilter(QObject* watched, QEvent* e) {
  // The list is completed before the press is passed on, so the combo opens with all its entries.
  // The event isn't consumed, or the combo wouldn't open.
  if (e->type() == QEvent::MouseButtonPress && watched->property("wnCombo").isValid())
    DropDown(watched->property("wnCombo").toInt());
  return CWNPage::eventFilter(watched, e);
}

// Builds a decimal word with one digit per terminal, terminal 1 in the units. Selections 0, 1, 0,
// 0, 1 give 10 + 10000 = 10010. A combo with no selection (-1) counts as 0.
unsigned CWNDigitSub::ModeWord(const std::vector<int>& selections) {
  unsigned word = 0, weight = 1;
  for (int s : selections) {
    if (s > 0) word += weight;
    weight *= 10;
  }
  return word;
}

void CWNDigitSub::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) return;
  const unsigned di = M().ReadValue(QStringLiteral("U0-14"), m_nModule);
  const unsigned dout = M().ReadValue(QStringLiteral("U0-15"), m_nModule);
  unsigned weight = 1;
  // The states are packed as in ModeWord(), one decimal digit per terminal. A U0-14 of 101 lights
  // DI1 and DI3 and darkens the other inputs.
  for (int i = 0; i < kTerminals; ++i, weight *= 10) {
    Lamp(i, (di / weight) % 10 != 0);
    Lamp(kTerminals + i, (dout / weight) % 10 != 0);
  }
}

// Writes the settings of one module: for each block the mode word and then the functions, followed
// by F2-09 and F0-02. A failed write is added to the list and the rest still go out.
QStringList CWNDigitSub::Apply() {
  QStringList failed;
  if (!M().Connected()) return failed;  // skipped, as every write offline
  const auto write = [&](const char* number, int value) {
    if (M().WriteValue(QLatin1String(number), value, m_nModule) != 0) failed << QLatin1String(number);
  };
  // The option value at the selected position; a list without options, or a
  // position past it, writes nothing for that terminal.
  const auto function = [&](const char* number, int comboId, const std::vector<int>& values) {
    const int pos = Combo(this, comboId)->currentIndex();
    // The position is checked against the values InitControls() collected, since the combo's own
    // count can differ from them.
    if (pos < 0 || pos >= static_cast<int>(values.size())) return;
    write(number, values[static_cast<size_t>(pos)]);
  };
  for (int k = 0; k < 2; ++k) {
    const TerminalBlock& b = kBlocks[k];
    std::vector<int> modes;
    // The positions serve directly as modes, because the two entries are 0 and 1 in that order.
    for (int i = 0; i < kTerminals; ++i) modes.push_back(Combo(this, b.mode[i])->currentIndex());
    write(b.modeWord, static_cast<int>(ModeWord(modes)));
    for (int i = 0; i < kTerminals; ++i) function(b.functionCodes[i], b.function[i], m_Values[k]);
  }
  // The filter is written from its text, as typed, while the other codes here are written as
  // numbers.
  if (M().WriteText(QStringLiteral("F2-09"), Text(kFilter), m_nModule) != 0) failed << QStringLiteral("F2-09");
  write("F0-02", Radio(kYes)->isChecked() ? 1 : 0);
  return failed;
}

CWNDigitDlg::CWNDigitDlg(CWNModules* modules) : CWNModulePages(modules) {
  setObjectName(QStringLiteral("CWNDigitDlg"));
}

void CWNDigitDlg::BuildTemplate(int) {
  AddStatic(0x3300, QRect(20, 20, 700, 22), LanText(55476), 14);
  AddStatic(0x3301, QRect(20, 50, 700, 22), LanText(55477));
  BuildModuleButtons();
}

void CWNDigitDlg::CreateControls() {
  CreateSubs(CWNDigitSub::kTemplate, [this](int m) { return new CWNDigitSub(m_pModules, m); });
}

// Valid as long as CreateControls() makes nothing but CWNDigitSub pages.
CWNDigitSub* CWNDigitDlg::Sub(int module) const { return static_cast<CWNDigitSub*>(SubPage(module)); }

// Works as in step 9, with Apply() as the writer and the question about the digital terminals.
int CWNDigitDlg::CanSwitch() {
  return WriteModules([this](int m) { return Sub(m)->Apply(); },
                      [this](int m) { return Sub(m)->Radio(CWNDigitSub::kYes)->isChecked(); }, kTextWnDiQuestion);
}

}  // namespace trialrun
