/*
 * Lets the user choose which variable each curve of a bus-module scope draws, and keeps a
 * check-box list, a module dialog and a tool strip in step with that choice. The shared state is
 * the panel's records, six to a module, which pair a curve with a pointer into the module's
 * variable list. Dialog choices, stored settings and opened wave files all bind through
 * BindRecord, and RefreshRows then copies records and curves into the list. CreateCurves has to
 * run first, then LoadSettings, then InitList, which builds the rows and the dialog from the bound
 * records.
 */
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "scopebase/famwave.h"
#include "scopebase/inifile.h"
#include "scopebase/oscini.h"
#include "scopebase/scopesupport.h"
#include "scopebase/wavefile.h"
#include "scopewn/scopewnwnd.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {
// Numbers of texts in the language bank, passed to LanText or to the message functions that take a
// number.
constexpr int kTextCoefLabel = 396;
constexpr int kTextSpanLabel = 397;
constexpr int kTextCoefRange = 1033;
constexpr int kTextOpenTitle = 439;
constexpr int kTextSaveTitle = 253;
constexpr int kTextMissingCurveOpen = 440;
constexpr int kTextMissingCurveSave = 443;
constexpr int kTextSamplesRead = 442;
// Upper limit that CheckSampCoef accepts; the edit box itself lets larger numbers be typed.
constexpr int kMaxCoef = 100;
constexpr int kDefaultCoef = 3;
constexpr int kRowHeight = 20;
const QColor kGrey(150, 150, 150);
// Decoded with QString::fromUtf8, so the literal has to be compiled as UTF-8.
const char* const kStaticFace = "宋体";

// Key_Return is the main key and Key_Enter the one on the keypad, so both have to be tested.
bool IsEnterOrEscape(const QKeyEvent* e) {
  return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape;
}

// Id 3 named "Bus voltage" gives "3-Bus voltage". The name is appended rather than formatted in,
// so a percent sign in it does no harm.
QString EntryText(const tagChannelPar& p) { return QString::asprintf("%d-", p.id) + p.name; }

// A COLORREF keeps red in its lowest byte, then green, then blue: 0x0000FF is pure red.
QColor FromColorRef(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

bool EndsWithCsv(const QString& path) { return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive); }
}  // namespace

// ==== the module dialog =========================================================================

CWNModUnitDlg::CWNModUnitDlg(CWNChnDlg* panel, CScopeWNWnd* wnd)
    : QDialog(panel), panel_(panel), wnd_(wnd), dirty_(static_cast<std::size_t>(wnd->ModuleCount()), 0) {
  setWindowTitle(LanText(wntext::kCaption));
  auto* label = new QLabel(LanText(wntext::kModuleLabel), this);
  label->setGeometry(10, 8, 90, 20);
  modules_ = new QComboBox(this);
  SetDlgCtrlID(modules_, IDC_MODULE);
  for (int i = 0; i < wnd_->ModuleCount(); ++i) modules_->addItem(wnd_->ModuleComboName(i));
  AdjustComboDropWidth(modules_);
  // activated is raised by the user's choice and not by setCurrentIndex, so SelectModule can set
  // the combo without coming back through OnModuleChanged.
  connect(modules_, qOverload<int>(&QComboBox::activated), this, [this](int index) { OnModuleChanged(index); });
  const struct {
    QPushButton** button;
    int id;
    int text;
  } buttons[] = {
      {&reset_, IDC_RESET, wntext::kReset}, {&apply_, IDC_APPLY, wntext::kApply}, {&ok_, IDC_OK, wntext::kOk}};
  // autoDefault is on by default for buttons in a QDialog; it is turned off so that Enter does not
  // press one of them.
  for (const auto& b : buttons) {
    *b.button = new QPushButton(LanText(b.text), this);
    SetDlgCtrlID(*b.button, b.id);
    (*b.button)->setAutoDefault(false);
  }
  connect(reset_, &QPushButton::clicked, this, [this] { OnReset(); });
  connect(apply_, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
  for (int i = 0; i < 6; ++i) headers_[i] = new QLabel(LanText(wntext::kHeaderFirst + i), this);
  // Six rows of 25 pixels start at 65, as in LayoutControls, and 20 stay free below: 235 in all.
  resize(520, 65 + 25 * kBusModuleChannels + 20);
  // RebindRows ends in LayoutControls, which uses the combo, buttons and headers without a null
  // test, so they must all exist by now.
  RebindRows();
  if (wnd_->ModuleCount() > 0) modules_->setCurrentIndex(0);
  apply_->setEnabled(false);
  LayoutControls();
}

CWNModUnitDlg::~CWNModUnitDlg() = default;

// A module outside the marks counts as unchanged, so callers need no range check.
bool CWNModUnitDlg::Dirty(int module) const {
  return module >= 0 && module < static_cast<int>(dirty_.size()) && dirty_[static_cast<std::size_t>(module)] != 0;
}

// Shows another module without committing or clearing any change mark; OnModuleChanged adds that
// around it. A number out of range is clamped, so 7 with three modules shows module 2.
void CWNModUnitDlg::SelectModule(int module) {
  const int n = wnd_->ModuleCount();
  if (n <= 0) return;
  module_ = std::clamp(module, 0, n - 1);
  modules_->setCurrentIndex(module_);
  RebindRows();
}

// Deletes the six row widgets and builds new ones for module_. It must not be reached from a row's
// own onVariableChosen, as that would destroy the callback while it runs.
void CWNModUnitDlg::RebindRows() {
  for (CChnUnitDlg*& row : rows_) {
    delete row;
    row = nullptr;
  }
  if (wnd_->ModuleCount() <= 0) return;
  std::vector<tagChnCurve>& records = panel_->Records();
  const std::vector<tagChannelPar>& list = wnd_->List(module_);
  QStringList items;
  for (const tagChannelPar& p : list) items << EntryText(p);
  for (int i = 0; i < kBusModuleChannels; ++i) {
    // Row 5 of module 2 is record 2 * 6 + 5 = 17.
    const int k = module_ * kBusModuleChannels + i;
    tagChnCurve* record = k < static_cast<int>(records.size()) ? &records[static_cast<std::size_t>(k)] : nullptr;
    // A record without curve or variable gives a row that ignores everything.
    CCurveBase* curve = record && record->var ? record->curve : nullptr;
    auto* row = new CChnUnitDlg(this, wnd_->Graph(), curve, QString::number(i + 1), false, QStringList());
    rows_[i] = row;
    if (row->Bound()) {
      row->SetItems(items);
      // A bound record's var points into this very list, so the list is not empty and the index is
      // valid below.
      const int index = panel_->GetChannelVarIndex(k);
      row->VariableCombo()->setCurrentIndex(index);
      row->ShowBox()->setChecked(curve->IsShow() != 0);
      row->OwnScaleBox()->setChecked(curve->IsShowYScale() != 0);
      row->SetInUse(list[static_cast<std::size_t>(index)].id != 0);
      // Attached after the row has been filled, so that setting it up does not count as a choice
      // and mark the module changed.
      row->onVariableChosen = [this, i](int chosen) { OnRowVariable(i, chosen); };
    }
    // Fresh rows take over the lock, so switching modules while sampling runs does not open the
    // variable combos.
    row->LockVariable(locked_);
    // A child created after its parent was shown stays hidden until it is shown itself.
    row->show();
  }
  LayoutControls();
}

// Runs when the user picks a variable in a row. It binds the record, brings the row's own controls
// in line, redraws the graph and marks the module changed; the panel's list waits for OnApply or
// closing.
void CWNModUnitDlg::OnRowVariable(int row, int index) {
  const int k = module_ * kBusModuleChannels + row;
  const std::vector<tagChannelPar>& list = wnd_->List(module_);
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  // The record follows the choice at once; Apply only repeats it.
  panel_->BindRecord(k, index);
  CChnUnitDlg* r = rows_[row];
  // Id 0 stands for "no variable": the show box is cleared and the row is put out of use.
  const bool inUse = list[static_cast<std::size_t>(index)].id != 0;
  r->ShowBox()->setChecked(inUse);
  r->SetInUse(inUse);
  wnd_->Graph()->UpdateWnd();
  OnRowChanged();
}

void CWNModUnitDlg::OnRowChanged() {
  if (module_ < static_cast<int>(dirty_.size())) dirty_[static_cast<std::size_t>(module_)] = 1;
  apply_->setEnabled(true);
}

void CWNModUnitDlg::OnModuleChanged(int module) {
  // Commit works on module_, so it has to run before SelectModule changes it. The module switched
  // to then starts unmarked, with Apply off.
  Commit();
  SelectModule(module);
  if (module_ < static_cast<int>(dirty_.size())) dirty_[static_cast<std::size_t>(module_)] = 0;
  apply_->setEnabled(false);
}

// Binds every usable row's current entry again. Nothing happens while sampling runs or when the
// module has no change mark, and the mark is left for the caller to clear. An entry of -1 is
// ignored by BindRecord.
void CWNModUnitDlg::Commit() {
  if (wnd_->IsRunning() || !Dirty(module_)) return;
  for (int i = 0; i < kBusModuleChannels; ++i) {
    if (rows_[i] && rows_[i]->Bound()) panel_->BindRecord(module_ * kBusModuleChannels + i, rows_[i]->CurrentItem());
  }
}

// Picks the first entry in each usable row through ChooseItem, the same way as a choice by hand,
// so the change mark and Apply behave as usual.
void CWNModUnitDlg::OnReset() {
  for (CChnUnitDlg* row : rows_) {
    if (row && row->Bound()) row->ChooseItem(0);
  }
}

void CWNModUnitDlg::OnApply() {
  // Commit returns early for an unmarked module, so the mark is cleared after it and not before.
  Commit();
  if (module_ < static_cast<int>(dirty_.size())) dirty_[static_cast<std::size_t>(module_)] = 0;
  apply_->setEnabled(false);
  panel_->RefreshRows();
}

void CWNModUnitDlg::OnOK() {
  OnApply();
  // hide() raises no close event, so closeEvent and its question are skipped; OnApply has already
  // committed.
  hide();
}

// Asks about the module on show only. Yes commits once more; after either answer the mark is
// cleared and the list refilled, so the next opening starts without a pending question.
void CWNModUnitDlg::closeEvent(QCloseEvent* e) {
  if (Dirty(module_) &&
      MessageBox(this, LanText(wntext::kApplyChanges), QString(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
    Commit();
  }
  if (module_ < static_cast<int>(dirty_.size())) dirty_[static_cast<std::size_t>(module_)] = 0;
  apply_->setEnabled(false);
  panel_->RefreshRows();
  // Closing only hides the dialog: it lives as long as the panel.
  e->ignore();
  hide();
}

void CWNModUnitDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Going through close() makes Escape ask the same question as the window's close button.
    close();
    return;
  }
  // Escape has been dealt with, so this swallows the two Enter keys before QDialog sees them.
  if (IsEnterOrEscape(e)) return;
  QDialog::keyPressEvent(e);
}

void CWNModUnitDlg::RefreshScales() {
  for (CChnUnitDlg* row : rows_) {
    if (row) row->SyncScaleCombo();
  }
}

// The curve decides and the box follows. The panel calls this after a check in its list has shown
// or hidden curves.
void CWNModUnitDlg::RefreshShowChecks() {
  for (CChnUnitDlg* row : rows_) {
    if (row && row->Bound()) row->ShowBox()->setChecked(row->Curve()->IsShow() != 0);
  }
}

void CWNModUnitDlg::LockVarCombos(int running) {
  // Kept as well as applied, because RebindRows needs it for rows made later.
  locked_ = running != 0;
  for (CChnUnitDlg* row : rows_) {
    if (row) row->LockVariable(locked_);
  }
}

void CWNModUnitDlg::LayoutControls() {
  const int w = width();
  modules_->setGeometry(100, 6, 140, 22);
  ok_->setGeometry(w - 80, 5, 70, 24);
  apply_->setGeometry(w - 155, 5, 70, 24);
  reset_->setGeometry(w - 230, 5, 70, 24);
  const int x0 = 15;
  const int rowWidth = std::max(0, w - 30);
  // Multiplying before dividing spreads the rounding: at width 520 the rows are 490 wide and the
  // last header is offset by 5 * 490 / 6 = 408, where 5 * (490 / 6) would give 405.
  for (int i = 0; i < 6; ++i) headers_[i]->setGeometry(x0 + 4 + i * rowWidth / 6, 38, rowWidth / 6, 20);
  for (int i = 0; i < kBusModuleChannels; ++i) {
    if (rows_[i]) rows_[i]->setGeometry(x0, 65 + 25 * i, rowWidth, 25);
  }
}

void CWNModUnitDlg::resizeEvent(QResizeEvent*) { LayoutControls(); }

// ==== the channel panel =========================================================================

CWNChnDlg::CWNChnDlg(CScopeWNWnd* wnd) : QWidget(wnd), wnd_(wnd) {
  const QFont font = win::MakeFont(13, 400, QString::fromUtf8(kStaticFace));
  const QString texts[4] = {LanText(kTextCoefLabel) + QStringLiteral(":"), QStringLiteral("*2ms"),
                            LanText(kTextSpanLabel) + QStringLiteral(":"), QStringLiteral("ms")};
  for (int i = 0; i < 4; ++i) {
    statics_[i] = new QLabel(texts[i], this);
    SetDlgCtrlID(statics_[i], 0x3000 + i);
    statics_[i]->setFont(font);
  }
  coef_ = new QLineEdit(this);
  SetDlgCtrlID(coef_, IDC_COEF);
  // The validator keeps out letters and long numbers but allows an empty box and values such as
  // 150; CheckSampCoef does the real range test.
  coef_->setValidator(new QIntValidator(0, 999, coef_));
  span_ = new QComboBox(this);
  SetDlgCtrlID(span_, IDC_SPAN);
  connect(span_, qOverload<int>(&QComboBox::activated), this, [this](int index) { OnSpanChanged(index); });
  autoAll_ = new CZelkButton(this, IDC_AUTO_ALL, LanText(wntext::kAutoRangeAll));
  moduleBtn_ = new CZelkButton(this, IDC_MODULE_DLG, LanText(wntext::kModuleDialog));
  ApplyOscButtonStyle(autoAll_);
  ApplyOscButtonStyle(moduleBtn_);
  list_ = new QTreeWidget(this);
  SetDlgCtrlID(list_, IDC_LIST);
  list_->setColumnCount(kListColumns);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  QStringList headers;
  const int widths[kListColumns] = {60, 80, 60, 80, 80};
  for (int i = 0; i < kListColumns; ++i) headers << LanText(wntext::kColumnFirst + i);
  list_->setHeaderLabels(headers);
  for (int i = 0; i < kListColumns; ++i) list_->setColumnWidth(i, widths[i]);
  list_->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kRowHeight));
  // itemChanged also fires for texts and colours set by the code. Check boxes live in column 0,
  // and filling_ sorts out the code's own changes to that column.
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (column == 0) OnItemChanged(item);
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { OnRowDoubleClicked(list_->indexOfTopLevelItem(item)); });
}

CWNChnDlg::~CWNChnDlg() = default;

// Makes one graph curve per record. On the first failure it reports and returns false, leaving the
// remaining records without a curve, which is why other methods test the pointer.
bool CWNChnDlg::CreateCurves() {
  const int n = wnd_->ModuleCount();
  records_.assign(static_cast<std::size_t>(n) * kBusModuleChannels, {});
  // Record 17 belongs to module 17 / 6 = 2.
  for (std::size_t k = 0; k < records_.size(); ++k) records_[k].module = static_cast<int>(k / kBusModuleChannels);
  CWaveViewAPI* graph = wnd_->Graph();
  for (int m = 0; m < n; ++m) {
    for (int c = 0; c < kBusModuleChannels; ++c) {
      const std::size_t k = static_cast<std::size_t>(m * kBusModuleChannels + c);
      QString name = QStringLiteral("---");
      CCurveBase* curve = graph->CreateNewCurve(name, 0);
      if (!curve) {
        ShowOscMessageLan(CScopeWNWnd::kTextNoCurve, OSC_MSG_ERROR);
        return false;
      }
      // Labels count from 1, so record 7 is "Mod2-2".
      curve->SetLabel(QString::asprintf("Mod%d-%d", m + 1, c + 1));
      // Records past the table (more than five modules) take its colours again.
      curve->SetColor(CScopeWNWnd::kColours[k % CScopeWNWnd::kColourTable]);
      curve->Show(TRUE);
      curve->SetShowYScale(FALSE);
      records_[k].curve = curve;
    }
  }
  return true;
}

// Restores coefficient, span and each channel's variable, colour and range. The records must
// exist, since the loop walks them and binds through BindRecord.
void CWNChnDlg::LoadSettings() {
  CWaveViewAPI* graph = wnd_->Graph();
  graph->GetSampNumbArray(sampNumbers_);
  CIniFile ini;
  ini.SetFileName(oscini::FilePath(wnd_->GetSettingsFolder()));
  ini.TakeSnapshot();
  int coef = kDefaultCoef;
  int span = oscini::kDefaultSpanId;
  oscini::ReadCoefAndSpan(ini, QStringLiteral("SAMP_COEF"), kDefaultCoef, coef, span);
  // The coefficient goes into the edit box and spanId_ is set before FillSpanCombo, which reads
  // both.
  SetSampCoef(coef);
  spanId_ = span;
  FillSpanCombo();
  // One coefficient unit is 2 ms, so the default 3 gives an interval of 6 ms.
  graph->SetSampInterval(static_cast<float>(coef) * 2.0f);
  graph->SetXSampNumb(sampNumbers_[spanId_]);
  for (std::size_t k = 0; k < records_.size(); ++k) {
    const int m = records_[k].module;
    const int c = static_cast<int>(k % kBusModuleChannels);
    // Record 7 reads section "Dev2_CH2"; SaveSettings has to build the same name.
    const QString section = QString::asprintf("Dev%d_CH%d", m + 1, c + 1);
    const int count = static_cast<int>(wnd_->List(m).size());
    int sel = 0;
    float maxValue = oscini::kDefaultMax;
    float minValue = oscini::kDefaultMin;
    oscini::ReadChannelSection(ini, section, count, sel, maxValue, minValue);
    const int defColour = static_cast<int>(CScopeWNWnd::kColours[k % CScopeWNWnd::kColourTable]);
    int colour = defColour;
    ini.ReadColor(&colour, section, defColour);
    // Binding comes before the curve test, so a record without a curve still keeps its variable.
    BindRecord(static_cast<int>(k), sel);
    CCurveBase* curve = records_[k].curve;
    if (!curve) continue;
    curve->SetColor(static_cast<COLORREF>(colour));
    curve->SetViewRange(maxValue, minValue);
    curve->SetRange(maxValue, minValue);
  }
}

void CWNChnDlg::SaveSettings() {
  // The demo modules leave the program folder's settings alone.
  if (wnd_->GetSettingsFolder().isEmpty() || wnd_->IsSimulator()) return;
  CIniFile ini;
  ini.SetFileName(oscini::FilePath(wnd_->GetSettingsFolder()));
  ini.BeginWrites();
  // Writes the value last set or read by GetSampCoef, not what the edit box holds at this moment.
  ini.WriteInt(QStringLiteral("SAMP_COEF"), QStringLiteral("PARAM_SET"), coefValue_);
  ini.WriteInt(QStringLiteral("SAMP_NUMB_ID"), QStringLiteral("PARAM_SET"), spanId_);
  for (std::size_t k = 0; k < records_.size(); ++k) {
    const QString section =
        QString::asprintf("Dev%d_CH%d", records_[k].module + 1, static_cast<int>(k % kBusModuleChannels) + 1);
    // Stored is the position in the module's list, not the variable's id, and LoadSettings binds
    // by position. A reordered list would therefore restore other variables.
    ini.WriteInt(QStringLiteral("CHN_SEL"), section, GetChannelVarIndex(static_cast<int>(k)));
    if (!records_[k].curve) continue;
    ini.WriteColor(section, records_[k].curve->GetColor(true));
    const CURVE_RANGE r = records_[k].curve->GetViewRange();
    ini.WriteFloat(QStringLiteral("MAX_VALUE"), section, r.max);
    ini.WriteFloat(QStringLiteral("MIN_VALUE"), section, r.min);
  }
  ini.CommitWrites();
}

// Builds seven rows per module and then the dialog. CreateCurves must have run, because FillRow
// indexes the records.
void CWNChnDlg::InitList() {
  // Creating rows and setting their boxes raises itemChanged; the flag keeps that from reaching
  // ToggleRow.
  filling_ = true;
  list_->clear();
  const int rows = wnd_->ModuleCount() * kRowsPerModule;
  for (int i = 0; i < rows; ++i) {
    auto* item = new QTreeWidgetItem(list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    // A module's name spans the row.
    if (i % kRowsPerModule == 0) item->setFirstColumnSpanned(true);
  }
  filling_ = false;
  for (int i = 0; i < rows; ++i) FillRow(i);
  RefreshRows();
  // Made last, since its constructor builds rows from the bound records. Until then modDlg_ is
  // unset, which ToggleRow and AutoRangeAll allow for.
  modDlg_ = new CWNModUnitDlg(this, wnd_);
  modDlg_->hide();
  AdjustComboDropWidth(span_);
}

// Gives null for a row outside the list; SetRowCheck and FillRow rely on that.
QTreeWidgetItem* CWNChnDlg::Row(int row) const { return list_->topLevelItem(row); }

// Reads the edit box and also stores the result in coefValue_. Empty or unreadable text gives 0.
int CWNChnDlg::GetSampCoef() {
  coefValue_ = coef_->text().toInt();
  return coefValue_;
}

void CWNChnDlg::SetSampCoef(int coefficient) {
  coefValue_ = coefficient;
  coef_->setText(QString::number(coefficient));
}

void CWNChnDlg::FillSpanCombo() {
  span_->clear();
  const int coef = GetSampCoef();
  for (int i = 0; i < oscini::kSpanIds; ++i) {
    // Coefficient 5 with a sample count of 100 reads 5 * 100 * 2 = 1000 ms.
    span_->addItem(QString::asprintf("%0.0f", static_cast<double>(coef) * sampNumbers_[i] * 2.0));
  }
  // clear() dropped the selection, so the current span is chosen again.
  span_->setCurrentIndex(spanId_);
}

void CWNChnDlg::OnSpanChanged(int index) {
  if (index < 0 || index >= oscini::kSpanIds) return;
  spanId_ = index;
  wnd_->Graph()->SetXSampNumb(sampNumbers_[index]);
}

// A record bound to the empty entry still has a variable pointer and counts as bound. Without
// records the result is true.
bool CWNChnDlg::HasAllBindings() const {
  return std::all_of(records_.begin(), records_.end(), [](const tagChnCurve& r) { return r.curve && r.var; });
}

// All or nothing: a single record lacking a curve or a variable leaves every name as it was and
// returns 0.
int CWNChnDlg::NameCurves() {
  if (!HasAllBindings()) return 0;
  for (tagChnCurve& r : records_) {
    QString name = r.var->name;
    r.curve->SetName(name);
  }
  return 1;
}

// 0 stands for a record out of range, an unbound one and the empty entry alike, so callers can
// treat 0 as "nothing assigned".
int CWNChnDlg::VarId(int record) const {
  if (record < 0 || record >= static_cast<int>(records_.size())) return 0;
  const tagChannelPar* p = records_[static_cast<std::size_t>(record)].var;
  return p ? p->id : 0;
}

int CWNChnDlg::GetAssignedCount() const {
  int n = 0;
  for (std::size_t k = 0; k < records_.size(); ++k) n += VarId(static_cast<int>(k)) != 0 ? 1 : 0;
  return n;
}

int CWNChnDlg::GetModuleAssignedCount(int module) const {
  int n = 0;
  for (int c = 0; c < kBusModuleChannels; ++c) n += VarId(module * kBusModuleChannels + c) != 0 ? 1 : 0;
  return n;
}

// Modules with 2, 6 and 1 assigned channels give 6.
int CWNChnDlg::GetMaxModuleAssignedCount() const {
  int most = 0;
  for (int m = 0; m < wnd_->ModuleCount(); ++m) most = std::max(most, GetModuleAssignedCount(m));
  return most;
}

// Binds by position in the module's list; a bad record or index changes nothing. The empty entry
// hides the curve, but another entry does not show it again: that is left to the caller, as
// SetChannelSource does. The list row is not refreshed.
void CWNChnDlg::BindRecord(int record, int index) {
  if (record < 0 || record >= static_cast<int>(records_.size())) return;
  tagChnCurve& r = records_[static_cast<std::size_t>(record)];
  const std::vector<tagChannelPar>& list = wnd_->List(r.module);
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  // Points into the window's list, so that vector must not be resized or replaced while records
  // are bound.
  r.var = &list[static_cast<std::size_t>(index)];
  if (!r.curve) return;
  QString unit = r.var->unit;
  r.curve->SetUnit(unit);
  if (r.var->id == 0) {
    r.curve->Show(FALSE);
    r.curve->SetShowYScale(FALSE);
  }
}

bool CWNChnDlg::ListsChannel(int record, int id) const {
  if (record < 0 || record >= static_cast<int>(records_.size())) return false;
  const std::vector<tagChannelPar>& list = wnd_->List(records_[static_cast<std::size_t>(record)].module);
  return std::any_of(list.begin(), list.end(), [id](const tagChannelPar& v) { return v.id == id; });
}

// Binds by variable id, where BindRecord takes a position, and shows the curve unless the id is 0.
// Returns 0 and keeps the old binding when the module's list has no such id.
int CWNChnDlg::SetChannelSource(int record, int id) {
  if (record < 0 || record >= static_cast<int>(records_.size())) return 0;
  const std::vector<tagChannelPar>& list = wnd_->List(records_[static_cast<std::size_t>(record)].module);
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (list[k].id == id) {
      BindRecord(record, static_cast<int>(k));
      CCurveBase* curve = records_[static_cast<std::size_t>(record)].curve;
      if (curve && id != 0) curve->Show(TRUE);
      return 1;
    }
  }
  return 0;
}

// Turns the bound id back into a list position. An unbound record has id 0, so it lands on the
// empty entry, or on position 0 if the list has none.
int CWNChnDlg::GetChannelVarIndex(int record) const {
  if (record < 0 || record >= static_cast<int>(records_.size())) return 0;
  const tagChnCurve& r = records_[static_cast<std::size_t>(record)];
  const std::vector<tagChannelPar>& list = wnd_->List(r.module);
  const int id = VarId(record);
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (list[k].id == id) return static_cast<int>(k);
  }
  return 0;
}

// Channels without a variable are skipped, so a module with nothing assigned counts as fully
// shown.
bool CWNChnDlg::IsModuleAllShown(int module) const {
  for (int c = 0; c < kBusModuleChannels; ++c) {
    const int k = module * kBusModuleChannels + c;
    if (VarId(k) == 0) continue;
    const CCurveBase* curve = records_[static_cast<std::size_t>(k)].curve;
    if (curve && !curve->IsShow()) return false;
  }
  return true;
}

void CWNChnDlg::SetRowCheck(int row, bool checked) {
  QTreeWidgetItem* item = Row(row);
  if (!item) return;
  // The old flag is put back instead of false, so a call made during a longer fill does not end
  // that fill's protection.
  const bool was = filling_;
  filling_ = true;
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  filling_ = was;
}

void CWNChnDlg::FillRow(int row) {
  QTreeWidgetItem* item = Row(row);
  if (!item) return;
  const int m = row / kRowsPerModule;
  const int c = row % kRowsPerModule;
  const bool was = filling_;
  filling_ = true;
  // A module row gets its name here and no check; RefreshRows sets that from the module's curves.
  if (c == 0) {
    item->setText(0, wnd_->ModuleName(m));
  } else {
    // Row 9 is module 1 and c = 2, so record 1 * 6 + 2 - 1 = 7.
    const int k = m * kBusModuleChannels + c - 1;
    const tagChnCurve& r = records_[static_cast<std::size_t>(k)];
    if (r.curve) {
      const bool assigned = VarId(k) != 0;
      item->setCheckState(0, assigned && r.curve->IsShow() ? Qt::Checked : Qt::Unchecked);
      item->setText(0, QString::asprintf("%d", c));
      item->setText(1, r.var ? r.var->name : QString());
      item->setBackground(2, FromColorRef(r.curve->GetColor(true)));
      const CURVE_RANGE range = r.curve->GetViewRange();
      item->setText(3, QString::asprintf("%0.3f", static_cast<double>(range.max)));
      item->setText(4, QString::asprintf("%0.3f", static_cast<double>(range.min)));
      // Column 2 carries the curve's colour as its background and no text, so it is left out of
      // the greying.
      for (int col : {0, 1, 3, 4}) item->setForeground(col, assigned ? QBrush() : QBrush(kGrey));
    }
  }
  filling_ = was;
}

void CWNChnDlg::RefreshRows() {
  const int rows = list_->topLevelItemCount();
  for (int i = 0; i < rows; ++i) FillRow(i);
  for (int m = 0; m < wnd_->ModuleCount(); ++m) SetRowCheck(m * kRowsPerModule, IsModuleAllShown(m));
  list_->viewport()->update();
}

void CWNChnDlg::OnItemChanged(QTreeWidgetItem* item) {
  // Changes made by the code itself stop here; what passes is taken as the user's click.
  if (filling_) return;
  const int row = list_->indexOfTopLevelItem(item);
  if (row < 0) return;
  ToggleRow(row, item->checkState(0) == Qt::Checked);
}

// Applies a check to curves, rows and dialog. A channel row switches its own curve; a module row
// switches every channel that has a variable and a curve.
void CWNChnDlg::ToggleRow(int row, bool show) {
  const int m = row / kRowsPerModule;
  const int c = row % kRowsPerModule;
  if (m < 0 || m >= wnd_->ModuleCount()) return;
  if (c > 0) {
    const int k = m * kBusModuleChannels + c - 1;
    CCurveBase* curve = records_[static_cast<std::size_t>(k)].curve;
    if (VarId(k) == 0 || !curve) {
      // A channel without variable has no curve to show.
      SetRowCheck(row, false);
      return;
    }
    // The curve is switched before the module's check is worked out, because IsModuleAllShown
    // reads the curves and not the boxes.
    curve->Show(show ? TRUE : FALSE);
    SetRowCheck(row, show);
    SetRowCheck(m * kRowsPerModule, show && IsModuleAllShown(m));
  } else {
    for (int ch = 0; ch < kBusModuleChannels; ++ch) {
      const int k = m * kBusModuleChannels + ch;
      CCurveBase* curve = records_[static_cast<std::size_t>(k)].curve;
      if (VarId(k) == 0 || !curve) continue;
      curve->Show(show ? TRUE : FALSE);
      // Channel ch sits ch + 1 rows below its module's row.
      SetRowCheck(row + ch + 1, show);
    }
    SetRowCheck(row, show);
  }
  if (modDlg_) modDlg_->RefreshShowChecks();
  wnd_->Graph()->UpdateWnd();
}

// Any row of a module opens its dialog: rows 14 to 20 all give 2. Negative rows, as for an item
// not found, are ignored.
void CWNChnDlg::OnRowDoubleClicked(int row) {
  if (row < 0 || !modDlg_) return;
  modDlg_->SelectModule(row / kRowsPerModule);
  ShowModuleDialog();
}

// Opens the dialog on the module it last showed and needs InitList to have made it. Scales and
// show boxes are synced first, since curves may have changed while it was hidden.
void CWNChnDlg::ShowModuleDialog() {
  modDlg_->RefreshScales();
  modDlg_->RefreshShowChecks();
  // Centred over the list, its top 35 pixels below the list's.
  const QPoint top = list_->mapToGlobal(QPoint(0, 0));
  // The dialog is a window of its own, so the position is in screen coordinates. Over a list 192
  // wide, a dialog 520 wide starts (192 - 520) / 2 = 164 pixels to the left of it.
  modDlg_->move(top.x() + (list_->width() - modDlg_->width()) / 2, top.y() + 35);
  modDlg_->show();
  modDlg_->raise();
}

void CWNChnDlg::AutoRangeAll() {
  CWaveViewAPI* graph = wnd_->Graph();
  // Runs over the graph's curves, with or without a variable.
  for (int i = 0; i < graph->GetCurveCount(); ++i) graph->AutoRange(i);
  RefreshRows();
  if (modDlg_) modDlg_->RefreshScales();
}

// Reads the edit box afresh, so it also updates coefValue_. 150 can be typed but is refused here
// with a message and 0.
int CWNChnDlg::CheckSampCoef() {
  const int v = GetSampCoef();
  if (v >= oscini::kMinCoef && v <= kMaxCoef) return 1;
  MessageBoxLan(this, kTextCoefRange, MB_OK);
  return 0;
}

void CWNChnDlg::LockCoef(bool running) {
  coef_->setEnabled(!running);
  // The span stays usable while sampling: it changes just the number of samples along the time
  // axis.
  span_->setEnabled(true);
}

LRESULT CWNChnDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_ZELK_NOTIFY) return 0;
  if (static_cast<int>(wParam) == IDC_AUTO_ALL) AutoRangeAll();
  if (static_cast<int>(wParam) == IDC_MODULE_DLG) ShowModuleDialog();
  return 0;
}

void CWNChnDlg::LayoutControls() {
  const int r = width();
  const int b = height();
  statics_[0]->setGeometry(12, 19, 70, 20);
  coef_->setGeometry(90, 15, 60, 20);
  statics_[1]->setGeometry(154, 19, 30, 20);
  statics_[2]->setGeometry(12, 44, 50, 20);
  span_->setGeometry(70, 40, 80, 20);
  statics_[3]->setGeometry(154, 40, 30, 20);
  autoAll_->setGeometry(8, 80, 84, 26);
  moduleBtn_->setGeometry(100, 80, 84, 26);
  // The list takes what is left below the buttons, with 4 pixels free at the sides and the bottom;
  // max keeps a tiny panel from giving a negative size.
  list_->setGeometry(4, 111, std::max(0, r - 8), std::max(0, b - 115));
}

void CWNChnDlg::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CWNChnDlg::keyPressEvent(QKeyEvent* e) {
  // Accepted here, so that these keys do not travel on to the parent window.
  if (IsEnterOrEscape(e)) return;
  QWidget::keyPressEvent(e);
}

void CWNChnDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

// ==== the tool strip ============================================================================

namespace {
// The ids run on from IDC_FIRST_TOOL in the order of the strip. The point tool alone sets the
// third field, and its button is expected to stay hidden.
std::vector<TOOL_ENTRY> WnTools() {
  using T = CWNParamDlg;
  return {{TOOL_OPEN, T::IDC_FIRST_TOOL},           {TOOL_SAVE, T::IDC_FIRST_TOOL + 1},
          {TOOL_BITMAP, T::IDC_FIRST_TOOL + 2},     {TOOL_ZOOM, T::IDC_FIRST_TOOL + 3},
          {TOOL_MOVE, T::IDC_FIRST_TOOL + 4},       {TOOL_TIP, T::IDC_FIRST_TOOL + 5},
          {TOOL_MARK, T::IDC_FIRST_TOOL + 6},       {TOOL_CURSOR, T::IDC_FIRST_TOOL + 7},
          {TOOL_POINT, T::IDC_FIRST_TOOL + 8, true}};
}
TOOL_STRIP_RULES WnRules() {
  TOOL_STRIP_RULES r;
  r.firstX = 10;
  r.extraGapAfter = 3;
  r.extraGap = 4;
  // Tip and cursors are not shown together; turning one on turns the other off.
  r.tipCursorExclusive = true;
  r.textButtonId = CWNParamDlg::IDC_PANEL;
  return r;
}
}  // namespace

// The base class takes the graph at construction, so the window must have made it before the
// strip.
CWNParamDlg::CWNParamDlg(CScopeWNWnd* wnd) : CScopeToolStrip(wnd, wnd->Graph(), WnTools(), WnRules()), wnd_(wnd) {
  SetText(LanText(kTextHide));
  onFileTool = [this](int kind) {
    if (kind == TOOL_OPEN) OpenWaveFileAsk();
    if (kind == TOOL_SAVE) SaveWaveFileAs();
  };
  onTextButton = [this] { OnPanelClicked(); };
}

void CWNParamDlg::OnPanelClicked() {
  // Toggled first, so that the text is chosen from the new state and names what the next click
  // will do.
  wnd_->TogglePanel();
  SetText(LanText(wnd_->PanelCollapsed() ? kTextShow : kTextHide));
}

void CWNParamDlg::SaveWaveFileAs() {
  const QString path = ScopeFileDialog::Ask(this, true, LanText(kTextSaveTitle), wnd_->GetWaveFolder(),
                                            QStringLiteral("CSV Files(*.csv)"), QStringLiteral("csv"));
  // Only a ".csv" path is written (in any case, as the reader takes it).
  if (EndsWithCsv(path)) WriteWaveFile(path);
}

void CWNParamDlg::OpenWaveFileAsk() {
  const QString path = ScopeFileDialog::Ask(this, false, LanText(kTextOpenTitle), wnd_->GetWaveFolder(),
                                            QStringLiteral("CSV Files(*.csv);;All Files(*.*)"), QString());
  // Any extension is passed on here, unlike when saving; the reader has to judge the contents.
  if (!path.isEmpty()) OpenWaveFile(path);
}

// Collects all records, assigned or not, in record order, so that a column's position tells its
// channel when the file is read back. Returns false after a message if there are too many
// channels, a curve is missing or writing fails.
bool CWNParamDlg::WriteWaveFile(const QString& path) {
  if (path.isEmpty()) return false;
  std::vector<tagChnCurve>& records = wnd_->Channels()->Records();
  if (static_cast<int>(records.size()) > kWaveMaxChannels) {
    ShowOscMessageLan(wavetext::kChannelCount, OSC_MSG_ERROR);
    return false;
  }
  WAVE_HEADER header = famwave::MakeHeader(wnd_->Device(), path, static_cast<int>(records.size()));
  auto data = std::make_unique<WAVE_DATA>();
  for (std::size_t k = 0; k < records.size(); ++k) {
    // A record whose curve could not be made has nothing to write.
    if (!records[k].curve) {
      ShowOscMessageLan(kTextMissingCurveSave, OSC_MSG_ERROR);
      return false;
    }
    // The pointer is null for a channel that was not fed.
    data->channelData[k] = records[k].curve->GetData();
    // The variable's id goes along with the curve's name; OpenWaveFile binds channels by that
    // number.
    data->channelUnits.push_back({records[k].curve->GetName(), wnd_->Channels()->VarId(static_cast<int>(k))});
  }
  data->reserved = wnd_->ModuleCount();
  data->sampleCount = wnd_->Graph()->GetCurDataLen();
  data->channelCount = static_cast<int>(records.size());
  data->samplingCoef = wnd_->Channels()->GetSampCoef();
  data->sampleInterval = wnd_->Graph()->GetSampInterVal();
  data->timeData = wnd_->Graph()->GetTimeData();
  QString error;
  // The leading :: picks the free function; the plain name would find this method.
  if (!::WriteWaveFile(header, error, data.get())) {
    ShowOscMessage(error, OSC_MSG_ERROR);
    return false;
  }
  return true;
}

bool CWNParamDlg::OpenWaveFile(const QString& path) {
  CWaveViewAPI* graph = wnd_->Graph();
  CWNChnDlg* chn = wnd_->Channels();
  auto data = std::make_unique<WAVE_DATA>();
  // The reader gets two callbacks: one asks whether a channel's module lists a variable number,
  // the other binds it. On failure the steps below are skipped.
  if (!famwave::ReadBusWave(
          *graph, wnd_->Device(), path, static_cast<int>(chn->Records().size()), *data, kTextMissingCurveOpen,
          wntext::kNotInList, [chn](int slot, int number) { return chn->ListsChannel(slot, number); },
          [chn](int slot, int number) { return chn->SetChannelSource(slot, number); })) {
    return false;
  }
  // SetChannelSource bound the records without touching the list, so the rows are refilled here.
  chn->RefreshRows();
  chn->SetSampCoef(data->samplingCoef);
  // Names come from the variables just bound; if a record is still unbound, all names stay as they
  // are.
  chn->NameCurves();
  graph->UpdateWnd();
  ShowOscMessage(LanText(kTextSamplesRead) + QString::asprintf(" = %d  ", data->sampleCount), OSC_MSG_INFO);
  return true;
}
