/*
 * Builds the panel under the graph where the user picks a variable for each of four channels, the
 * sampling coefficient and the time span. Init creates the curves and widgets and fills them from
 * the settings file; from then on a choice in a row goes through ApplyChannelState into the shared
 * slots, which the window reads when it starts a stream. The destructor writes the settings back,
 * so the panel must be deleted while its window is still whole. initialised_ keeps saving and
 * layout from running before the rows exist.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "scopebase/numparse.h"
#include "scopebase/scopesupport.h"
#include "scopetq170/scopetq170wnd.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "zelkcontrols/notify.h"

namespace {

constexpr int kTextCoef = 396;
constexpr int kTextSpan = 397;
constexpr int kTextNoCurve = 398;
constexpr int kHeaderTexts[5] = {391, 392, 393, 394, 449};
constexpr int kFontFace = 817;
constexpr int kMaxWidth = 750;
// A COLORREF keeps red in its lowest byte, so this is red 0xA5, green 0xBE, blue 0xF0; paintEvent
// takes it apart in that order.
constexpr COLORREF kFrameColour = 0xF0BEA5;
// The statics: headers 0..5, channel numbers 6..9, coefficient, "*2ms", span, "ms".
enum : int { ST_ID = 0, ST_ROW1 = 6, ST_COEF = 10, ST_COEF_UNIT, ST_SPAN, ST_MS };

int TextInt(const QString& text) {
  const QByteArray b = text.toLatin1();
  return static_cast<int>(scope::LeadingInteger(b.constData(), b.constData() + b.size()));
}

}  // namespace

// The slots keep a pointer to the window's variable list, so that list must outlive this panel.
// Entry 0 stands for an inactive channel.
CTq170ChnDlg::CTq170ChnDlg(CScopeTQ170Wnd* wnd) : QWidget(wnd), wnd_(wnd) {
  SLOT_RULES rules;
  rules.inactiveId = 0;
  rules.hiddenId = SLOT_RULES::kFirstEntry;
  slots_.Bind(&wnd->Variables(), rules);
}

CTq170ChnDlg::~CTq170ChnDlg() { SaveSettings(); }

void CTq170ChnDlg::Init() {
  // Gives every slot entry 1 to begin with; a channel whose stored choice is unusable keeps it.
  slots_.SetAllTo(1);
  rowBox_ = new QGroupBox(this);
  SetDlgCtrlID(rowBox_, IDC_ROW_BOX);
  samplingBox_ = new QGroupBox(this);
  SetDlgCtrlID(samplingBox_, IDC_SAMPLING_BOX);
  const int height = CSingleton<ISysLanServices>::Instance()->GetCurLanguage() < 1 ? 13 : 14;
  const QFont font = win::MakeFont(height, 100, LanText(kFontFace));
  for (int i = 0; i < kStatics; ++i) {
    statics_[i] = new QLabel(this);
    SetDlgCtrlID(statics_[i], IDC_STATIC_FIRST + i);
    statics_[i]->setFont(font);
  }
  coef_ = new QLineEdit(this);
  SetDlgCtrlID(coef_, IDC_COEF);
  // The validator only restrains typing and lets 0 and large numbers through. The limit of 1 to
  // 100 is applied by the window's CheckSampling.
  coef_->setValidator(new QIntValidator(0, 999999, coef_));
  spare_ = new QLineEdit(this);
  SetDlgCtrlID(spare_, IDC_SPARE_EDIT);
  spare_->hide();
  span_ = new QComboBox(this);
  SetDlgCtrlID(span_, IDC_SPAN);
  // activated fires for the user's choice only, so the setCurrentIndex in FillSpanCombo does not
  // come back through here.
  connect(span_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (index < 0) return;
    sampNumbId_ = index;
    wnd_->Graph()->SetXSampNumb(sampNumbers_[index]);
  });
  // The curves, shown with their own Y scales.
  CWaveViewAPI* graph = wnd_->Graph();
  bool made = true;
  for (int i = 0; i < kRows && made; ++i) {
    QString name = QStringLiteral("---");
    CCurveBase* c = graph->CreateNewCurve(name, 0);
    if (!c) {
      ShowOscMessageLan(kTextNoCurve, OSC_MSG_ERROR);
      made = false;
      break;
    }
    c->SetLabel(QString::asprintf("CH%d", i + 1));
    c->SetColor(kColours[i]);
    c->Show(TRUE);
    c->SetShowYScale(TRUE);
  }
  // Slots get their curves only when all four could be made; the later code therefore checks the
  // pointer before using it.
  for (int i = 0; i < kRows && made; ++i) slots_[i].curve = graph->GetCurve(static_cast<unsigned>(i));
  graph->GetSampNumbArray(sampNumbers_);
  // The settings file.
  OSC_INI_SCHEMA schema;
  const OSC_INI_VALUES v = oscini::Read(wnd_->WaveFolder(), schema, slots_.ListSize(), oscini::kDefaultSpanId);
  for (int ch = 0; ch < kRows; ++ch) {
    if (CCurveBase* c = slots_[ch].curve) {
      c->SetViewRange(v.maxValue[ch], v.minValue[ch]);
      c->SetRange(v.maxValue[ch], v.minValue[ch]);
      c->SetColor(v.colour[ch]);
    }
  }
  // The coefficient and sampNumbId_ have to be set before FillSpanCombo, which reads the edit
  // field and selects that entry.
  SetSampCoef(v.coef[0]);
  sampNumbId_ = v.spanId;
  FillSpanCombo();
  graph->SetSampInterval(static_cast<float>(coefValue_) * 2.0f);
  graph->SetXSampNumb(sampNumbers_[sampNumbId_]);
  // The rows: the variables' names, each channel's stored choice.
  QStringList headers = {QStringLiteral("ID")};
  for (int t : kHeaderTexts) headers << LanText(t);
  QStringList items;
  for (const tagChannelPar& var : wnd_->Variables()) items << var.name;
  for (int ch = 0; ch < kRows; ++ch) {
    auto* row = new CChnUnitDlg(this, graph, slots_[ch].curve, QString::number(ch + 1), ch == 0, headers);
    rows_[ch] = row;
    row->SetItems(items);
    // The items and this callback are in place before ChooseItem, so that a stored choice can
    // reach the slot by the same path as the user's.
    row->onVariableChosen = [this, ch](int index) { ApplyChannelState(ch, index); };
    // The stored entry is checked against the list because the settings may come from a device
    // with more variables.
    if (v.chnSel[ch] >= 0 && v.chnSel[ch] < slots_.ListSize()) row->ChooseItem(v.chnSel[ch]);
    else row->VariableCombo()->setCurrentIndex(-1);  // no selection: the channel keeps entry 1
    row->show();
  }
  // Set only now that all rows exist, as LayoutControls uses them without a null check.
  initialised_ = true;
  statics_[ST_COEF]->setText(LanText(kTextCoef) + ":");
  statics_[ST_COEF_UNIT]->setText(QStringLiteral("*2ms"));
  statics_[ST_SPAN]->setText(LanText(kTextSpan) + ":");
  statics_[ST_MS]->setText(QStringLiteral("ms"));
  // The rows carry their own headers and numbers.
  for (int i = ST_ID; i < ST_COEF; ++i) statics_[i]->hide();
  LayoutControls();
}

void CTq170ChnDlg::ApplyChannelState(int channel, int index) {
  slots_.SetVarIndex(channel, index);
  rows_[channel]->SetInUse(!slots_.HidesCurve(index));
}

// Does nothing before Init has finished or without a wave folder. The coefficient saved is
// coefValue_, the one last set or read through GetSampCoef, which may lag behind text still being
// typed.
void CTq170ChnDlg::SaveSettings() {
  if (!initialised_ || wnd_->WaveFolder().isEmpty()) return;
  OSC_INI_VALUES v;
  for (int ch = 0; ch < kRows; ++ch) {
    v.chnSel[ch] = rows_[ch] ? rows_[ch]->CurrentItem() : 1;
    if (CCurveBase* c = slots_[ch].curve) {
      v.colour[ch] = c->GetColor(true);
      const CURVE_RANGE r = c->GetViewRange();
      v.maxValue[ch] = r.max;
      v.minValue[ch] = r.min;
    }
  }
  v.coef[0] = coefValue_;
  v.spanId = sampNumbId_;
  oscini::Write(wnd_->WaveFolder(), OSC_INI_SCHEMA(), v);
}

// Reads the edit field afresh each time and updates coefValue_, so a call also decides what
// SaveSettings will write.
int CTq170ChnDlg::GetSampCoef() {
  coefValue_ = TextInt(coef_->text());
  return coefValue_;
}

void CTq170ChnDlg::SetSampCoef(int coef) {
  coefValue_ = coef;
  coef_->setText(QString::asprintf("%d", coef));
}

// While running, the coefficient and the variables are fixed because the drive was configured with
// them; the span stays free, as it only changes the view.
void CTq170ChnDlg::LockSettings(int running) {
  coef_->setEnabled(running == 0);
  for (CChnUnitDlg* row : rows_) {
    if (row) row->LockVariable(running != 0);
  }
}

int CTq170ChnDlg::NameCurves() { return slots_.NameCurves(false); }

int CTq170ChnDlg::ActiveChannels() const {
  int out[5] = {};
  return slots_.GetActiveChannels(out);
}

// Entries are spans in milliseconds: 1000 samples at coefficient 7 show as 14000. Clearing the
// list loses the selection, so the index is set again at the end.
void CTq170ChnDlg::FillSpanCombo() {
  const int coef = GetSampCoef();
  span_->clear();
  for (int n : sampNumbers_) span_->addItem(QString::asprintf("%0.0f", coef * 2.0 * n));
  span_->setCurrentIndex(sampNumbId_);
}

int CTq170ChnDlg::SelectVariableById(int channel, int id) {
  if (channel < 0 || channel >= kRows) return 0;
  return slots_.SelectVarById(channel, id) ? 1 : 0;
}

// Brings the row's combo box in line with the variable its slot already holds, finding the entry
// by name. Without a match the row stays as it is.
void CTq170ChnDlg::ShowChannelVariable(int channel) {
  if (channel < 0 || channel >= kRows || !rows_[channel] || !slots_[channel].var) return;
  const int index = rows_[channel]->FindItemByPrefix(slots_[channel].var->name);
  if (index >= 0) rows_[channel]->ChooseItem(index);
}

QLabel* CTq170ChnDlg::Static(int id) const {
  const int i = id - IDC_STATIC_FIRST;
  return i >= 0 && i < kStatics ? statics_[i] : nullptr;
}

LRESULT CTq170ChnDlg::OnMessage(UINT, WPARAM, LPARAM) { return 0; }

void CTq170ChnDlg::LayoutControls() {
  if (!initialised_) return;
  // Wider than kMaxWidth when a row needs it to show its texts whole.
  int rowNeed = 0;
  for (CChnUnitDlg* row : rows_) rowNeed = std::max(rowNeed, row->WholeTextsWidth());
  // The row box gets three quarters of the inner width, so the need is scaled by 4/3 and the three
  // margins are added. For rowNeed = 600 this gives 810 + 24 + 4 = 838; then a is 814, the box 610
  // and the row 602, enough for its texts.
  const int w = std::min(width(), std::max(kMaxWidth, (rowNeed + 8) * 4 / 3 + 3 * 8 + 4));
  // The scale never exceeds 1: width beyond kMaxWidth goes to the boxes, not to the margins and
  // edit fields.
  const float s = static_cast<float>(std::min(w, kMaxWidth)) / kMaxWidth;
  const int q = static_cast<int>(4 * s);
  const int c = static_cast<int>(8 * s);
  const int a = w - 3 * c;
  const int h = std::max(0, height() - 10);
  rowBox_->setGeometry(c, 5, 3 * a / 4, h);
  const int sx = c + 3 * a / 4 + c;
  samplingBox_->setGeometry(sx, 5, a / 4, h);
  int y = 15;
  for (int ch = 0; ch < kRows; ++ch) {
    // The first row also carries the column headers, so it is taller and pushes the others down.
    const int rh = ch == 0 ? CChnUnitDlg::kHeaderRowHeight + CChnUnitDlg::kRowHeight : CChnUnitDlg::kRowHeight;
    rows_[ch]->setGeometry(c + 4, y, std::max(0, 3 * a / 4 - 8), rh);
    y += rh;
  }
  const int x = sx + c;
  statics_[ST_COEF]->setGeometry(x, 44, std::max(0, a / 4 - 2 * c), 20);
  coef_->setGeometry(x, 65, static_cast<int>(60 * s), 20);
  statics_[ST_COEF_UNIT]->setGeometry(x + static_cast<int>(60 * s) + q, 69, 30, 20);
  statics_[ST_SPAN]->setGeometry(x, 94, std::max(0, a / 4 - 2 * c), 20);
  span_->setGeometry(x, 115, static_cast<int>(80 * s), 20);
  statics_[ST_MS]->setGeometry(x + static_cast<int>(80 * s) + q, 119, 30, 20);
}

void CTq170ChnDlg::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CTq170ChnDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  QPen pen(QColor(kFrameColour & 0xFF, (kFrameColour >> 8) & 0xFF, (kFrameColour >> 16) & 0xFF));
  pen.setWidth(4);
  p.setPen(pen);
  p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void CTq170ChnDlg::keyPressEvent(QKeyEvent* e) {
  // Returning without ignoring the event swallows these keys, so they do not travel on to the
  // parent widget.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) return;
  QWidget::keyPressEvent(e);
}
