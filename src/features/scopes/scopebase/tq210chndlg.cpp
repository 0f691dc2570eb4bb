/*
 * Provides the settings panel of a scope window: one row per channel for choosing a variable,
 * sampling coefficients for continuous and trigger mode, and the time span shown on the graph. The
 * constructor only binds the channel slots to the window's variable list; Init creates the curves
 * and controls, loads the stored settings and builds the rows. The slots hold the variable and
 * curve of each channel, and rows, storage and the window's queries all work through them.
 * Coefficients live in the edit fields themselves and are parsed on demand. The settings are
 * written back when the panel is destroyed.
 */
#include "scopebase/tq210chndlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "scopebase/famtrigdlg.h"
#include "scopebase/numparse.h"
#include "scopebase/scopesupport.h"
#include "scopebase/tq210wnd.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "zelkcontrols/notify.h"

namespace {

constexpr int kTextPeriod = 396;
constexpr int kTextSpan = 397;
constexpr int kTextNoCurve = 398;
constexpr int kLabelHeight = 13;
constexpr const char* kLabelFace = "宋体";
constexpr int kMaxWidth = 750;
constexpr COLORREF kFrameColour = 0xF0BEA5;
constexpr int kFrameWidth = 4;
constexpr int kRowsTop = 15;
constexpr int kFirstRowHeight = CChnUnitDlg::kHeaderRowHeight + CChnUnitDlg::kRowHeight;
// RZ250 servos show 10000 samples by default, other devices 2000.
constexpr int kRz250SpanId = 10;
// The statics: period title, "连续:", "*2ms", "触发:", the unit, span title, "ms".
enum : int { ST_PERIOD = 0, ST_CONT, ST_CONT_UNIT, ST_TRIG, ST_UNIT, ST_SPAN, ST_MS };

// The byte array is kept in a local because the parser gets raw pointers into it.
int EditInt(const QLineEdit* edit) {
  const QByteArray b = edit->text().toLatin1();
  return static_cast<int>(scope::LeadingInteger(b.constData(), b.constData() + b.size()));
}

}  // namespace

CTq210ChnDlg::CTq210ChnDlg(CScopeTQ210Wnd* wnd) : QWidget(wnd), wnd_(wnd) {
  SLOT_RULES rules;
  rules.inactiveId = wnd->Build().inactiveId;
  rules.hiddenId = CScopeTQ210Wnd::kNoVariable;
  slots_.Bind(&wnd->Variables(), rules);
}

// The edit fields are child widgets and still exist here, since QWidget deletes its children only
// after this body has run.
CTq210ChnDlg::~CTq210ChnDlg() { SaveSettings(); }

// Must run once before the panel is used. The order matters: curves come before settings because
// stored ranges are applied to them, the sample counts are needed to fill the span list, and the
// rows take their selection from the loaded slots.
void CTq210ChnDlg::Init() {
  slots_.SetAllTo(wnd_->Build().firstVariable);
  rowBox_ = new QGroupBox(this);
  SetDlgCtrlID(rowBox_, IDC_ROW_BOX);
  periodBox_ = new QGroupBox(this);
  SetDlgCtrlID(periodBox_, IDC_PERIOD_BOX);
  const QFont font = win::MakeFont(kLabelHeight, 100, QString::fromUtf8(kLabelFace));
  for (int i = 0; i < 7; ++i) {
    statics_[i] = new QLabel(this);
    SetDlgCtrlID(statics_[i], IDC_STATIC_FIRST + i);
    statics_[i]->setFont(font);
  }
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    SetDlgCtrlID(e, id);
    e->setValidator(new QIntValidator(0, 999999, e));
    return e;
  };
  contCoef_ = edit(IDC_CONT_COEF);
  trigCoef_ = edit(IDC_TRIG_COEF);
  span_ = new QComboBox(this);
  SetDlgCtrlID(span_, IDC_SPAN);
  connect(span_, qOverload<int>(&QComboBox::activated), this, [this](int index) { OnSpanSelected(index); });
  CreateCurves();
  wnd_->Graph()->GetSampNumbArray(sampNumbers_);
  LoadSettings();
  MakeRows();
  // Set before the layout call, which returns at once while this is false. The same flag keeps
  // early resize events away from rows that do not exist yet.
  created_ = true;
  SetTexts();
  LayoutControls();
}

void CTq210ChnDlg::CreateCurves() {
  CWaveViewAPI* graph = wnd_->Graph();
  for (int i = 0; i < kRows; ++i) {
    QString name = QStringLiteral("---");
    CCurveBase* c = graph->CreateNewCurve(name, 0);
    // Leaves before the slots get any curve, so the panel goes on with unbound rows; later code
    // therefore tests the curve pointers.
    if (!c) {
      ShowOscMessageLan(kTextNoCurve, OSC_MSG_ERROR);
      return;
    }
    c->SetLabel(QString::asprintf("CH%d", i + 1));
    c->SetColor(kColours[i]);
    c->Show(TRUE);
    c->SetShowYScale(FALSE);
  }
  // Slot i takes the graph's curve at index i, so the curves made above must be the first ones in
  // the graph.
  for (int i = 0; i < kRows; ++i) slots_[i].curve = graph->GetCurve(static_cast<unsigned>(i));
}

// Reading and writing share this schema, so the keys cannot drift apart. Key 0 belongs to the
// continuous coefficient and key 1 to the trigger one, matching coef[0] and coef[1].
OSC_INI_SCHEMA CTq210ChnDlg::Schema() const {
  OSC_INI_SCHEMA schema;
  schema.coefKeys[0] = "CONT_SAMP_COEF";
  schema.coefKeys[1] = "SING_SAMP_COEF";
  schema.coefDefault = 1;
  schema.chnSelDefault = 1;
  schema.channelRule = OSC_INI_SCHEMA::CLAMP_TO_LAST;
  schema.readColour = false;
  return schema;
}

void CTq210ChnDlg::LoadSettings() {
  const SCOPE_DEVICE& d = wnd_->Device();
  const bool rz250 = d.productLine == QLatin1String("RZ") && d.series == QLatin1String("250");
  const OSC_INI_VALUES v =
      oscini::Read(wnd_->WaveFolder(), Schema(), slots_.ListSize(), rz250 ? kRz250SpanId : oscini::kDefaultSpanId);
  for (int ch = 0; ch < kRows; ++ch) {
    slots_.SetVarIndex(ch, v.chnSel[ch]);
    if (CCurveBase* c = slots_[ch].curve) {
      c->SetViewRange(v.maxValue[ch], v.minValue[ch]);
      c->SetRange(v.maxValue[ch], v.minValue[ch]);
    }
  }
  // The coefficients must be in the edit fields before FillSpanCombo and GetSampInterval run,
  // because both get their numbers from that text.
  contCoef_->setText(QString::asprintf("%d", v.coef[0]));
  trigCoef_->setText(QString::asprintf("%d", v.coef[1]));
  sampNumbId_ = v.spanId;
  FillSpanCombo();
  wnd_->Graph()->SetSampInterval(GetSampInterval());
  wnd_->Graph()->SetXSampNumb(sampNumbers_[sampNumbId_]);
}

void CTq210ChnDlg::SaveSettings() {
  // Without Init there are no edit fields to read, and without a folder there is nowhere to write.
  if (!created_ || wnd_->WaveFolder().isEmpty()) return;
  OSC_INI_VALUES v;
  for (int ch = 0; ch < kRows; ++ch) {
    v.chnSel[ch] = GetChannelVarIndex(ch);
    if (CCurveBase* c = slots_[ch].curve) {
      v.colour[ch] = c->GetColor(true);
      const CURVE_RANGE r = c->GetViewRange();
      v.maxValue[ch] = r.max;
      v.minValue[ch] = r.min;
    }
  }
  v.coef[0] = EditInt(contCoef_);
  v.coef[1] = EditInt(trigCoef_);
  v.spanId = sampNumbId_;
  oscini::Write(wnd_->WaveFolder(), Schema(), v);
}

void CTq210ChnDlg::MakeRows() {
  const QStringList headers = {QStringLiteral("ID"), LanText(55131), LanText(55132),
                               LanText(55133),       LanText(55134), LanText(55135)};
  QStringList items;
  // Items follow the order of the variable list, so a row's item index can be passed to the slots
  // as a list index. Each text is the id, a colon and the name, such as "5:" followed by the name.
  for (const tagChannelPar& v : wnd_->Variables()) items << QString::asprintf("%d:", v.id) + v.name;
  for (int ch = 0; ch < kRows; ++ch) {
    auto* row = new CChnUnitDlg(this, wnd_->Graph(), slots_[ch].curve, QString::number(ch + 1), ch == 0, headers);
    rows_[ch] = row;
    row->SetItems(items);
    // The channel is captured by value because the callback outlives the loop. A variable that
    // hides its curve marks the row as not in use.
    row->onVariableChosen = [this, ch](int index) {
      slots_.SetVarIndex(ch, index);
      rows_[ch]->SetInUse(!slots_.HidesCurve(index));
    };
    if (slots_[ch].var) row->ChooseItem(GetChannelVarIndex(ch));
    row->show();
  }
}

void CTq210ChnDlg::SetTexts() {
  statics_[ST_PERIOD]->setText(LanText(kTextPeriod) + ":");
  statics_[ST_CONT]->setText(LanText(55136));
  statics_[ST_CONT_UNIT]->setText(QStringLiteral("*2ms"));
  statics_[ST_TRIG]->setText(LanText(55137));
  UpdateUnitLabel();
  statics_[ST_SPAN]->setText(LanText(kTextSpan) + ":");
  statics_[ST_MS]->setText(QStringLiteral("ms"));
}

// ---- what the window asks -----------------------------------------------------------------------

void CTq210ChnDlg::AutoRangeAll() {
  for (CChnUnitDlg* row : rows_) {
    if (row && row->Bound()) row->AutoRange();
  }
}

// Coefficients can be edited only while running is 0; the rows' variable choice is locked for any
// other value.
void CTq210ChnDlg::LockSettings(int running) {
  contCoef_->setEnabled(running == 0);
  trigCoef_->setEnabled(running == 0);
  for (CChnUnitDlg* row : rows_) {
    if (row) row->LockVariable(running != 0);
  }
}

int CTq210ChnDlg::NameCurves() { return slots_.NameCurves(false); }

int CTq210ChnDlg::GetActiveChannels(int* out) const { return slots_.GetActiveChannels(out); }

// Null for any mode other than continuous or trigger; GetSampCoef then gives 0 and SetSampCoef
// does nothing.
QLineEdit* CTq210ChnDlg::CoefEdit(int mode) const {
  if (mode == CScopeTQ210Wnd::MODE_CONTINUOUS) return contCoef_;
  if (mode == CScopeTQ210Wnd::MODE_TRIGGER) return trigCoef_;
  return nullptr;
}

int CTq210ChnDlg::GetSampCoef(int mode) const {
  const QLineEdit* edit = CoefEdit(mode);
  return edit ? EditInt(edit) : 0;
}

void CTq210ChnDlg::SetSampCoef(int mode, int coef) {
  if (QLineEdit* edit = CoefEdit(mode)) edit->setText(QString::asprintf("%d", coef));
}

// Milliseconds between two samples, worked out from the coefficient of the current mode. In
// continuous mode a coefficient of 3 gives 6 ms. Other modes and unknown time bases fall back to
// 10 ms.
float CTq210ChnDlg::GetSampInterval() const {
  const int mode = wnd_->SamplingMode();
  const float m = static_cast<float>(GetSampCoef(mode));
  if (mode == CScopeTQ210Wnd::MODE_CONTINUOUS) return m * 2.0f;
  if (mode != CScopeTQ210Wnd::MODE_TRIGGER) return 10.0f;
  switch (wnd_->TrigSettings()[TRIG_SETTINGS::TIME_BASE]) {
    // The carrier period is in microseconds, hence the division: 100 us with a coefficient of 5
    // gives 0.5 ms.
    case 0: return (carrierPeriodUs_ * m) / 1000.0f;
    case 1: return m * 0.5f;
    case 2: return m * 2.0f;
    default: return 10.0f;
  }
}

// Shows each sample count as a duration: 2000 samples at 2 ms read "4000". The texts depend on
// mode, coefficient and time base, so they are right only for the values at the time of filling.
// Selecting the index here does not emit activated, so OnSpanSelected is not called.
void CTq210ChnDlg::FillSpanCombo() {
  const float interval = GetSampInterval();
  span_->clear();
  for (int n : sampNumbers_) span_->addItem(QString::asprintf("%0.0f", static_cast<double>(interval * n)));
  span_->setCurrentIndex(sampNumbId_);
}

void CTq210ChnDlg::OnSpanSelected(int index) {
  // A combo box without a selection reports -1, which must not be used as an array index.
  if (index < 0 || index >= kSpans) return;
  sampNumbId_ = index;
  wnd_->Graph()->SetXSampNumb(sampNumbers_[index]);
}

int CTq210ChnDlg::GetChannelVarIndex(int channel) const { return slots_.VarIndex(channel); }

void CTq210ChnDlg::SelectChannelVar(int channel, int variableId) {
  if (channel < 0 || channel >= kRows || !rows_[channel]) return;
  // An id that is not in the list leaves index at 0, so the channel falls back to the first
  // variable.
  int index = 0;
  for (int i = 0; i < slots_.ListSize(); ++i) {
    if ((*slots_.List())[static_cast<std::size_t>(i)].id == variableId) {
      index = i;
      break;
    }
  }
  if (slots_.ListSize() == 0) return;
  rows_[channel]->ChooseItem(index);
  // An unbound row (no curve) still takes the variable.
  if (!rows_[channel]->Bound()) slots_.SetVarIndex(channel, index);
}

// Works out how many channels would be active if these ids were selected, without changing any
// slot. An id missing from the list counts as the first variable, the same fallback as in
// SelectChannelVar. Channels without a row keep their present variable.
int CTq210ChnDlg::ActiveCountFor(const int (&ids)[CChannelSlots::kChannels]) const {
  const std::vector<tagChannelPar>* list = slots_.List();
  int active = 0;
  for (int ch = 0; ch < CChannelSlots::kChannels; ++ch) {
    int id = slots_.VarId(ch);
    if (ch < kRows && rows_[ch] && list && !list->empty()) {
      id = list->front().id;
      for (const tagChannelPar& var : *list) {
        if (var.id == ids[ch]) {
          id = var.id;
          break;
        }
      }
    }
    if (id != slots_.Rules().inactiveId) ++active;
  }
  return active;
}

void CTq210ChnDlg::UpdateUnitLabel() {
  QLabel* unit = statics_[ST_UNIT];
  if (!unit) return;
  switch (wnd_->Trig()[TRIG_SETTINGS::TIME_BASE]) {
    // The period is shown with one decimal, so 62.5 appears as "*62.5us".
    case 0: unit->setText(QString::asprintf("*%.1fus", static_cast<double>(carrierPeriodUs_))); break;
    case 1: unit->setText(QStringLiteral("0.5ms")); break;
    default: unit->setText(QStringLiteral("2.0ms")); break;
  }
}

QLabel* CTq210ChnDlg::Static(int id) const {
  const int i = id - IDC_STATIC_FIRST;
  return i >= 0 && i < 7 ? statics_[i] : nullptr;
}

LRESULT CTq210ChnDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  // The combo box's activated signal leads to the same handler; getting both is harmless because
  // the handler only sets the same span again.
  if (msg == WM_ZELK_COMBO_SELCHANGE && static_cast<int>(wParam) == IDC_SPAN) OnSpanSelected(span_->currentIndex());
  return 0;
}

// ---- layout ----------------------------------------------------------------------------------

void CTq210ChnDlg::PlaceRows(int boxX, int boxW) {
  int y = kRowsTop;
  for (int ch = 0; ch < kRows; ++ch) {
    const int h = ch == 0 ? kFirstRowHeight : CChnUnitDlg::kRowHeight;
    rows_[ch]->setGeometry(boxX + 4, y, std::max(0, boxW - 8), h);
    y += h;
  }
}

void CTq210ChnDlg::LayoutControls() {
  if (!created_) return;
  // Wider than kMaxWidth when a row needs it to show its texts whole.
  int rowNeed = 0;
  for (CChnUnitDlg* row : rows_) rowNeed = std::max(rowNeed, row->WholeTextsWidth());
  // Turns a row's width into a panel width: the row box gets three quarters of what three margins
  // leave, and a row is 8 narrower than its box. For a need of 600, 608 * 4 / 3 + 28 gives 838,
  // which leaves a row 602 wide. The panel's real width remains the upper limit.
  const int w = std::min(width(), std::max(kMaxWidth, (rowNeed + 8) * 4 / 3 + 3 * 8 + 4));
  // The scale shrinks below 750 but never exceeds 1: at a width of 375 it is 0.5, so the margin m
  // becomes 4 and the gap g 2.
  const float k = static_cast<float>(std::min(w, kMaxWidth)) / kMaxWidth;
  const int m = static_cast<int>(std::lround(8 * k));
  const int g = static_cast<int>(std::lround(4 * k));
  const int r = w - 3 * m;
  const int boxH = std::max(0, height() - 10);
  rowBox_->setGeometry(m, 5, r * 3 / 4, boxH);
  // At a width of 750, r is 726, the row box is 544 wide and the period box starts at 560.
  const int px = m + r * 3 / 4 + m;
  periodBox_->setGeometry(px, 5, r / 4, boxH);
  PlaceRows(m, r * 3 / 4);
  const int x = px + m;
  const int inner = std::max(0, r / 4 - 2 * m);
  statics_[ST_PERIOD]->setGeometry(x, 19, inner, 20);
  const int lw = 56;  // the labels' column: "Continuous:" in English
  statics_[ST_CONT]->setGeometry(x, 44, lw, 20);
  contCoef_->setGeometry(x + lw + g, 40, static_cast<int>(60 * k), 20);
  statics_[ST_CONT_UNIT]->setGeometry(x + lw + 2 * g + static_cast<int>(60 * k), 44, 30, 20);
  statics_[ST_TRIG]->setGeometry(x, 69, lw, 20);
  trigCoef_->setGeometry(x + lw + g, 65, static_cast<int>(60 * k), 20);
  statics_[ST_UNIT]->setGeometry(x + lw + 2 * g + static_cast<int>(60 * k), 69, static_cast<int>(55 * k), 20);
  statics_[ST_SPAN]->setGeometry(x, 94, inner, 20);
  span_->setGeometry(x, 115, static_cast<int>(80 * k), 20);
  statics_[ST_MS]->setGeometry(x + static_cast<int>(80 * k) + g, 119, 30, 20);
  update();
}

void CTq210ChnDlg::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CTq210ChnDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // COLORREF keeps red in the lowest byte, so 0xF0BEA5 is red 165, green 190 and blue 240.
  QPen pen(QColor(kFrameColour & 0xFF, (kFrameColour >> 8) & 0xFF, (kFrameColour >> 16) & 0xFF));
  pen.setWidth(kFrameWidth);
  p.setPen(pen);
  p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void CTq210ChnDlg::keyPressEvent(QKeyEvent* e) {
  // Returning without ignoring the event ends it here, so Enter and Escape do not travel on to the
  // parent window.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) return;
  QWidget::keyPressEvent(e);
}
