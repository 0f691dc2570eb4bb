/*
 * Shows and edits an electronic cam as three curves and a grid over one shared point set, and
 * moves it between files, spreadsheets and a drive. Edits from the curves, the grid and the input
 * fields change points_ first; the views are then refreshed from it. Field commits, curve drags,
 * grid menu choices and transfer progress all arrive as window messages in OnMessage. A write
 * checks its input and builds its table before it touches a register, then hands the table to the
 * transfer object, whose end message brings the buttons back. CRZUniCamAPI at the end is the outer
 * handle that creates, sizes, shows and destroys one such page.
 */
#include "kinemap/kinemapdlg.h"

#include "kinemap/rzunicamapi.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <cmath>

#include "kinemap/camcurvewnd.h"
#include "kinemap/camfile.h"
#include "kinemap/crankdlg.h"
#include "kinemap/ecamfuncsetdlg.h"
#include "kinemap/speclistctrl.h"
#include "kinemaptexts.h"
#include "textbank/lanservices.h"
#include "win/atomicsave.h"
#include "win/codepage.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkstatic.h"

namespace kinemap {
namespace {

// The curves begin where the grid ends: 5 + 390 = 395.
constexpr int kGridLeft = 5, kGridWidth = 390, kCurveLeft = 395;
constexpr int kProgressW = 400, kProgressH = 60;
constexpr double kSameLength = 1e-6;
constexpr const char* kEcamFilter = "RZ ECam Files(*.ecam);;All Files(*.*)";
constexpr const char* kExcelFilter = "Excel Files(*.xls *.xlsx)";
constexpr const char* kExcelSaveFilter = "Excel Files(*.xls *.xlsx);;All Files(*.*)";
constexpr const char* kCsvFilter = "CSV Files(*.csv);;All Files(*.*)";
constexpr int kIntegerPrompt = 53000;  // the framework's word for a field that is not a whole number

// The file dialogs of the desktop: the page asks about overwriting itself.
class CDesktopFileDialogs : public IKinemapFileDialogs {
 public:
  QString OpenFile(QWidget* owner, const QString& title, const QString& filter) override {
    return QFileDialog::getOpenFileName(owner, title, QString(), filter);
  }
  QString SaveFile(QWidget* owner, const QString& title, const QString& defaultName, const QString& filter) override {
    return QFileDialog::getSaveFileName(owner, title, defaultName, filter, nullptr, QFileDialog::DontConfirmOverwrite);
  }
};

// A whole number as the fields take it: an optional sign and digits only.
bool WholeNumber(const QString& text, long long& value) {
  const QString t = text.trimmed();
  // Skips one leading sign. Empty text and a sign alone both leave i equal to the size, so the
  // next line refuses them. The limit of 19 characters counts the sign as well.
  qsizetype i = t.startsWith('-') || t.startsWith('+') ? 1 : 0;
  if (i == t.size() || t.size() > 19) return false;
  // isDigit also accepts the digits of other scripts, so the code point is held below 128 to leave
  // only 0 to 9.
  for (qsizetype j = i; j < t.size(); ++j)
    if (!t[j].isDigit() || t[j].unicode() >= 128) return false;
  value = t.toLongLong();
  return true;
}

bool Number(const QString& text, double& value) {
  bool ok = false;
  value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value);
}

}  // namespace

// ---- CUniECamEdit ---------------------------------------------------------------------------

CUniECamEdit::CUniECamEdit(QWidget* parent, int id) : QLineEdit(parent) { SetDlgCtrlID(this, id); }

// Enter commits the field by a direct message to the parent, which handles it before this call
// returns. The key is accepted and not passed to QLineEdit, so it does not travel on to the page
// as well.
void CUniECamEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (parentWidget())
      SendMessage(HWND(parentWidget()), WM_CAM_FIELD_COMMIT, static_cast<WPARAM>(GetDlgCtrlID(this)), 0);
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

// ---- CKinemapDlg: construction and layout -----------------------------------------------------

CKinemapDlg::CKinemapDlg(const QString& device, QWidget* parent, IDeviceManage* db)
    : CDialog(parent), device_(device), db_(db), dialogs_(std::make_unique<CDesktopFileDialogs>()) {
  // As a plain widget the page sits inside its parent instead of opening as a window of its own.
  setWindowFlags(Qt::Widget);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  access_.m_strDevName = device;
  transfer_ = std::make_unique<CCamTransfer>(access_, this);
  version_ = QCoreApplication::applicationVersion();
  // Kept as a function and not as a time, because OnSave calls it for each file and so stamps the
  // moment of saving.
  clock_ = [] { return QDateTime::currentDateTime(); };
}

CKinemapDlg::~CKinemapDlg() {
  // The worker goes first: it uses the page's drive access.
  transfer_->StopAndJoin();
}

// Replaces the version and the clock that OnSave writes into cam files. The clock must be
// callable, since OnSave invokes it without a test.
void CKinemapDlg::SetFileStamp(const QString& version, std::function<QDateTime()> clock) {
  version_ = version;
  clock_ = std::move(clock);
}

// Looks only through controls_, which holds the buttons, fields, labels and the group box. The
// curves, the grid and the progress bar have their own members and are not found here. Most
// callers use the result unchecked, so an id they ask for must have been added in CreateControls.
QWidget* CKinemapDlg::Control(int id) const {
  for (QWidget* w : controls_)
    if (GetDlgCtrlID(w) == id) return w;
  return nullptr;
}

QLineEdit* CKinemapDlg::Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }
CZelkButton* CKinemapDlg::Button(int id) const { return dynamic_cast<CZelkButton*>(Control(id)); }

// Makes each child widget once, with the page as parent; positions come later from LayoutControls.
// A new button, field or label must also go into controls_, or Control, Edit and Button cannot
// find it.
void CKinemapDlg::CreateControls() {
  const auto button = [this](int id, const QString& text, void (CKinemapDlg::*command)()) {
    auto* b = new CZelkButton(this, id, text);
    b->SetBlueStyle();
    QObject::connect(b, &QPushButton::clicked, this, [this, command] { (this->*command)(); });
    controls_.push_back(b);
    return b;
  };
  button(kImport, LanText(53001), &CKinemapDlg::OnImport);
  button(kSave, LanText(53002), &CKinemapDlg::OnSave);
  button(kCrank, LanText(53003), &CKinemapDlg::OnCrank);
  button(kSpecImport, LanText(53004), &CKinemapDlg::OnSpecialImport);
  button(kSpecSave, LanText(53005), &CKinemapDlg::OnSpecialSave);
  button(kSpecExport, LanText(53006), &CKinemapDlg::OnSpecialExport);
  button(kFuncSet, LanText(53007), &CKinemapDlg::OnFuncSet);
  button(kStandardWrite, LanText(53008), &CKinemapDlg::OnStandardWrite);
  button(kSpecialWrite, LanText(53009), &CKinemapDlg::OnSpecialWrite);

  // This field gets no event filter, and CommitField ignores its id, so its text takes effect only
  // when OnSpecialWrite reads it.
  auto* count = new CUniECamEdit(this, kValidCount);
  controls_.push_back(count);
  // The group box is a sibling of the labels and fields placed over it, not their parent. It is
  // created before them because Qt stacks later siblings on top; made afterwards, it would cover
  // them.
  auto* group = new QGroupBox(LanText(53010), this);
  SetDlgCtrlID(group, kGroup);
  controls_.push_back(group);
  const auto label = [this](int id, const QString& text) {
    auto* l = new CZelkStatic(this, id, text);
    l->setAutoFillBackground(false);
    controls_.push_back(l);
    return l;
  };
  label(6001, LanText(53011));
  label(6002, LanText(53012));
  label(6003, LanText(53013));
  label(6004, LanText(53014));
  label(6014, QStringLiteral("="));
  label(6015, QStringLiteral("="));
  label(kSlaveUnitLabel, QString());
  label(kMasterUnitLabel, QString());
  // The filter is installed on all six fields, but eventFilter acts only on the master length and
  // the unit. The pulse and unit counts are read when a write or a save starts.
  for (int id : {kMasterLength, kUnit, kSlavePulses, kSlaveUnits, kMasterPulses, kMasterUnits}) {
    auto* e = new CUniECamEdit(this, id);
    e->installEventFilter(this);
    controls_.push_back(e);
  }

  const int titles[] = {53015, 53016, 53017};
  const double ranges[][2] = {{500, -500}, {10, -10}, {40, -40}};
  for (int k = 0; k < 3; ++k) {
    // All three windows point at the same points_, so a change made through one is seen by the
    // others after RebuildCurves. Their ids run consecutively from kPositionWnd.
    curves_[k] = new CECamCurveWnd(this, kPositionWnd + k);
    curves_[k]->SetPointSet(&points_);
    curves_[k]->SetKind(k);
    curves_[k]->SetColor(255);
    curves_[k]->SetRange(ranges[k][0], ranges[k][1]);
    curves_[k]->SetTitle(LanText(titles[k]));
  }
  // Only the first curve has a menu. Delete is greyed unless a key point lies under the click.
  // exec blocks until the menu closes and returns null when it is dismissed, which matches none of
  // the branches.
  curves_[0]->OnContextMenu = [this](QPoint at) {
    menuAt_ = at;
    QMenu menu(this);
    QAction* add = menu.addAction(LanText(53018));
    QAction* del = menu.addAction(LanText(53019));
    QAction* show = menu.addAction(LanText(53020));
    del->setEnabled(CurveDeleteEnabled(at));
    QAction* chosen = menu.exec(curves_[0]->mapToGlobal(at));
    if (chosen == add) OnCurveMenu(kMenuAdd, at);
    else if (chosen == del) OnCurveMenu(kMenuDelete, at);
    else if (chosen == show) OnCurveMenu(kMenuMarkers, at);
  };
  grid_ = new CSpecListCtrl(this, kGrid);
  grid_->OnEditEnd = [this](int row, int column, const QString& text) { OnGridEdit(row, column, text); };
  progress_ = new QProgressBar(this);
  SetDlgCtrlID(progress_, kProgress);
  progress_->hide();
}

// The order matters. The controls must exist before they are placed or filled, and
// ApplyMasterLength puts the first two points into the empty set before the curves and the grid
// are drawn. layoutReady_ comes last, so resize events that arrive earlier do not start a layout.
BOOL CKinemapDlg::OnInitDialog() {
  if (db_) access_.InitDevice(db_);
  else access_.InitDevice();
  CreateControls();
  LayoutControls();
  ApplyMasterLength(masterLength_);
  Edit(kMasterLength)->setText(QString::number(masterLength_));
  RebuildCurves();
  RebuildGrid();
  Edit(kValidCount)->setText(QString::number(validCount_));
  // Stays off until a sheet or a crank cam has been loaded, which is also what sets specialMode_.
  Button(kSpecialWrite)->setEnabled(false);
  EnableUnitFields(false);
  layoutReady_ = true;
  return TRUE;
}

void CKinemapDlg::LayoutControls() {
  if (!grid_) return;
  const int W = width(), H = height();
  // The curve height is rounded down to a multiple of 10 and the rest becomes the gaps. With H =
  // 615, a = 200 and m = 5, so the curves start at 5, 210 and 415 and the last ends at 615.
  const int a = ((H - 15) / 30) * 10;
  const int m = (H - 3 * a - 5) / 2;
  // Moves the left edge so that the curve width is a multiple of 10 too. With W = 1000 the
  // remainder of 605 is 5, so x = 400 and the width is 600.
  const int x = kCurveLeft + (W - kCurveLeft) % 10;
  for (int k = 0; k < 3; ++k) curves_[k]->setGeometry(x, 5 + k * (a + m), std::max(0, W - x), a);
  const auto place = [this](int id, int x0, int y0, int w, int h) {
    if (QWidget* c = Control(id)) c->setGeometry(x0, y0, w, h);
  };
  // Buttons as wide as their texts need in either language; the count of
  // valid points ends the first row.
  place(kImport, 4, 4, 46, 21);
  place(kSave, 54, 4, 46, 21);
  place(kCrank, 104, 4, 120, 21);
  place(kValidCount, 228, 4, 69, 21);
  const int row2[] = {kSpecImport, kSpecSave, kSpecExport};
  for (int i = 0; i < 3; ++i) place(row2[i], 4 + 129 * i, 29, 125, 21);
  // The unit group at (5, 58): two rows of fields.
  const int gx = 5, gy = 58, gw = 385, gh = 112;
  place(kGroup, gx, gy, gw, gh);
  place(6001, gx + 10, gy + 18, 60, 30);
  place(kMasterLength, gx + 72, gy + 22, 100, 22);
  place(6002, gx + 190, gy + 22, 40, 22);
  place(kUnit, gx + 232, gy + 22, 100, 22);
  place(6003, gx + 10, gy + 48, 70, 30);
  place(kSlavePulses, gx + 82, gy + 52, 110, 22);
  place(6014, gx + 196, gy + 52, 12, 22);
  place(kSlaveUnits, gx + 210, gy + 52, 90, 22);
  place(kSlaveUnitLabel, gx + 304, gy + 52, 70, 22);
  place(6004, gx + 10, gy + 78, 70, 30);
  place(kMasterPulses, gx + 82, gy + 82, 110, 22);
  place(6015, gx + 196, gy + 82, 12, 22);
  place(kMasterUnits, gx + 210, gy + 82, 90, 22);
  place(kMasterUnitLabel, gx + 304, gy + 82, 70, 22);
  // The button row starts 8 pixels below the group: 58 + 112 + 8 = 178, written here as 66 + gh.
  // The grid then begins at 178 + 24 + 12 = 214 and takes the remaining height, or none if the
  // page is too short.
  const int bw = 120, bh = 24, by = 66 + gh;
  place(kFuncSet, 4, by, bw, bh);
  place(kStandardWrite, 4 + (bw + 4), by, bw, bh);
  place(kSpecialWrite, 4 + 2 * (bw + 4), by, bw, bh);
  const int gridTop = by + bh + 12;
  grid_->setGeometry(kGridLeft, gridTop, kGridWidth, std::max(0, H - gridTop));
  progress_->setGeometry((W - kProgressW) / 2, (H - kProgressH) / 2, kProgressW, kProgressH);
}

void CKinemapDlg::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  if (layoutReady_) LayoutControls();
}

void CKinemapDlg::keyPressEvent(QKeyEvent* e) {
  // Tab, Enter and Escape neither move the focus nor close the page.
  if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
      e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  CDialog::keyPressEvent(e);
}

bool CKinemapDlg::eventFilter(QObject* watched, QEvent* e) {
  // A field that loses the focus commits (a click elsewhere on the page).
  if (e->type() == QEvent::FocusOut) {
    const int id = GetDlgCtrlID(qobject_cast<QWidget*>(watched));
    // Posted and not sent, so the commit runs after the focus change is complete. CommitField may
    // open a message box and set the focus back, which should not happen in the middle of a focus
    // event.
    if (id == kMasterLength || id == kUnit) PostMessage(HWND(this), WM_CAM_FIELD_COMMIT, static_cast<WPARAM>(id), 0);
  }
  return CDialog::eventFilter(watched, e);
}

// Remembers the state in unitsEnabled_ so that SetTransferRunning can restore the standard write
// button when a transfer ends. While a transfer runs the button stays off, even if the fields
// become enabled.
void CKinemapDlg::EnableUnitFields(bool on) {
  unitsEnabled_ = on;
  for (int id : {kSlavePulses, kSlaveUnits, kMasterPulses, kMasterUnits}) Control(id)->setEnabled(on);
  Button(kStandardWrite)->setEnabled(on && !transferRunning_);
  // What the standard write waits for is said where it is missing: in the
  // empty Unit field and on the greyed button.
  Edit(kUnit)->setPlaceholderText(LanText(kTextUnitMissingShort));
  Button(kStandardWrite)->setToolTip(on ? QString() : LanText(kTextUnitMissing));
}

void CKinemapDlg::Tell(const QString& text, UINT type) { MessageBox(this, text, QString(), type); }

// A hook, when set, answers in place of the modal loop. Its return value is used like that of
// DoModal, so it must give IDOK for OnCrank to take the result.
int CKinemapDlg::RunModal(CDialog& dialog) {
  return modalHook_ ? modalHook_(dialog) : static_cast<int>(dialog.DoModal());
}

void CKinemapDlg::FocusField(int id, bool select) {
  QLineEdit* e = Edit(id);
  e->setFocus();
  if (select) e->selectAll();
}

// ---- curves and grid -----------------------------------------------------------------------------

void CKinemapDlg::RebuildCurves() {
  for (CECamCurveWnd* c : curves_) c->RefreshFromSet();
}

void CKinemapDlg::RebuildGrid() { grid_->Fill(points_.KeyPoints()); }

void CKinemapDlg::FitAxes() {
  for (CECamCurveWnd* c : curves_) c->FitAxes();
}

// Replaces the whole cam, for the file, sheet and crank imports. The check comes before points_ is
// touched, so a refused cam leaves the current one in place. With linearSpeeds the speeds are
// worked out from the points; an ecam file passes false and keeps its own. masterLength_ is not
// changed here.
bool CKinemapDlg::SetCam(std::vector<tagECamKeyPoint> keys, bool linearSpeeds) {
  // A single key point is a cam of one point; longer cams must end beyond the origin.
  if (keys.empty() || (keys.size() > 1 && !(keys.back().master > 0.0))) {
    Tell(LanText(kTextTooFewPoints), MB_OK | MB_ICONWARNING);
    return false;
  }
  points_.SetKeyPoints(keys);
  if (linearSpeeds) points_.UpdateLinearSpeeds();
  RebuildCurves();
  RebuildGrid();
  FitAxes();
  return true;
}

// Stretches the cam to a new master length by scaling the masters only; slaves and speeds are
// passed on as they were. Masters 0, 180, 360 with length 720 give a scale of 2 and become 0, 360,
// 720. On false neither the points nor masterLength_ have changed.
bool CKinemapDlg::ApplyMasterLength(int length) {
  std::vector<tagECamKeyPoint> keys = points_.KeyPoints();
  if (keys.empty()) {
    // An empty set starts as two points with slave 0, one at master 0 and one at the full length.
    points_.SetEndPoints({0, 0, 0, kECamPoly}, {static_cast<double>(length), 0, 0, kECamPoly});
    masterLength_ = length;
    return true;
  }
  const double last = keys.back().master;
  // A length that already matches the last point is only recorded, so committing the same value
  // again does not rescale the points.
  if (std::fabs(length - last) < kSameLength) {
    masterLength_ = length;
    return true;
  }
  // With the last master at 0, as in a cam of one point at the origin, there is nothing to scale
  // and the division below would be by zero.
  if (!(last > 0.0)) {
    Tell(LanText(kTextTooFewPoints), MB_OK | MB_ICONWARNING);
    return false;
  }
  const double scale = length / last;
  for (tagECamKeyPoint& k : keys) k.master *= scale;
  // Sets the end exactly, since the multiplication may miss the length by a rounding error.
  keys.back().master = length;
  points_.SetKeyPoints(keys);
  masterLength_ = length;
  return true;
}

// Runs both for Enter and for loss of focus, so one field may be committed twice with the same
// text. Ids other than the master length and the unit do nothing.
void CKinemapDlg::CommitField(int id) {
  if (id == kMasterLength) {
    long long v = 0;
    if (!WholeNumber(Edit(kMasterLength)->text(), v)) {
      Tell(LanText(kIntegerPrompt), MB_OK | MB_ICONWARNING);
      // Text that is not a whole number is replaced by the last accepted length. A zero or too
      // long length below stays in the field, selected, for the user to correct.
      Edit(kMasterLength)->setText(QString::number(masterLength_));
      return FocusField(kMasterLength, true);
    }
    // For example, -1 becomes 18446744073709551615 and fails the upper limit below.
    const auto length = static_cast<unsigned long long>(v);  // compared unsigned: a negative length is too long
    if (length == 0) {
      Tell(LanText(53021));
      return FocusField(kMasterLength, true);
    }
    if (length > static_cast<unsigned long long>(kMaxMasterLength)) {
      Tell(LanText(53022).arg(kMaxMasterLength));
      return FocusField(kMasterLength, true);
    }
    if (ApplyMasterLength(static_cast<int>(length))) {
      RebuildCurves();
      RebuildGrid();
    }
    return;
  }
  if (id == kUnit) {
    const QString unit = Edit(kUnit)->text();
    // The four scaling fields open only once a unit has been named, and clearing the unit closes
    // them again. Both unit labels repeat its text.
    EnableUnitFields(!unit.isEmpty());
    static_cast<QLabel*>(Control(kSlaveUnitLabel))->setText(unit);
    static_cast<QLabel*>(Control(kMasterUnitLabel))->setText(unit);
  }
}

bool CKinemapDlg::CurveDeleteEnabled(QPoint at) const { return curves_[0]->FindKeyPoint(at) >= 0; }

void CKinemapDlg::OnCurveMenu(int command, QPoint at) {
  if (command == kMenuMarkers) {
    // The new state is taken from the first curve and given to the first two, so their markers
    // stay alike. The third curve is left alone.
    const bool on = !curves_[0]->Markers();
    curves_[0]->SetMarkers(on);
    curves_[1]->SetMarkers(on);
    return;
  }
  if (command == kMenuAdd) {
    const QPointF v = curves_[0]->PixelToValue(at);
    if (!points_.InsertKeyPoint({v.x(), v.y(), 0, kECamPoly})) {
      Tell(LanText(kTextInsertBeforeFirst), MB_OK | MB_ICONWARNING);
      return;
    }
  } else if (command == kMenuDelete) {
    // The point is searched again from the click position, because the command carries no index. A
    // negative result means that none was hit.
    const int k = curves_[0]->FindKeyPoint(at);
    if (k < 0) return;
    if (k == 0) {
      Tell(LanText(kTextDeleteFirst), MB_OK | MB_ICONWARNING);
      return;
    }
    // The point set deletes by master value, so the index found on the curve is first turned into
    // the master of that key point.
    points_.DeleteKeyPoint(points_.KeyPoints()[static_cast<std::size_t>(k)].master);
  }
  RebuildGrid();
  RebuildCurves();
}

// Takes one finished cell edit into the point set. Changes are addressed by the master that the
// grid reports for the edited row, while the row number serves to find the neighbours and the
// values that stay the same. A refused edit leaves the points unchanged.
void CKinemapDlg::OnGridEdit(int row, int column, const QString& text) {
  const auto& keys = points_.KeyPoints();
  if (row < 0 || row >= static_cast<int>(keys.size())) return;
  const auto r = static_cast<std::size_t>(row);
  const double master = grid_->EditMaster();
  // The grid is synced before the message opens, so the cell already shows the held value again
  // while the user reads why the typed one was refused.
  const auto refuse = [this](const QString& message) {
    grid_->Sync(points_.KeyPoints());
    Tell(message, MB_OK | MB_ICONWARNING);
  };
  double v = 0.0;
  switch (column) {
    case CSpecListCtrl::kMaster: {
      if (!Number(text, v)) return refuse(LanText(kTextNotANumberTyped).arg(text));
      // The new master must lie strictly between its neighbours, which keeps the masters
      // increasing. With masters 0, 90, 180 the middle row accepts 100 but not 180. The first row
      // has no lower bound and the last no upper one, hence the infinities.
      const double lo = r > 0 ? keys[r - 1].master : -INFINITY;
      const double hi = r + 1 < keys.size() ? keys[r + 1].master : INFINITY;
      if (!(v > lo && v < hi)) return refuse(LanText(kTextMasterBetween).arg(lo).arg(hi));
      points_.MoveKeyPoint(master, v, keys[r].slave);
      break;
    }
    case CSpecListCtrl::kSlave:
      if (!Number(text, v)) return refuse(LanText(kTextNotANumberTyped).arg(text));
      points_.MoveKeyPoint(master, keys[r].master, v);
      break;
    case CSpecListCtrl::kSpeed:
      if (!Number(text, v)) return refuse(LanText(kTextNotANumberTyped).arg(text));
      points_.SetKeyPointSpeed(master, v);
      break;
    case CSpecListCtrl::kType: {
      // Any text other than "Linear" counts as the polynomial type. The last key point cannot be
      // made linear.
      const int type = text == "Linear" ? kECamLinear : kECamPoly;
      if (type == kECamLinear && r + 1 == keys.size()) return refuse(LanText(kTextLastLinear));
      points_.SetKeyPointType(type, master);
      break;
    }
    default: return;
  }
  grid_->Sync(points_.KeyPoints());  // every row the edit changed
  RebuildCurves();
}

// Adds a point after the given row or deletes the row. It works on a copy of the key points and
// puts the copy back only after the checks have passed. A row outside the grid, such as a negative
// one, does nothing.
void CKinemapDlg::OnGridMenu(int row, bool add) {
  std::vector<tagECamKeyPoint> keys = points_.KeyPoints();
  if (row < 0 || row >= static_cast<int>(keys.size())) return;
  const auto s = static_cast<std::size_t>(row);
  if (add) {
    const tagECamKeyPoint& at = keys[s];
    // The new point lies a small step beyond the chosen one. From master 90 and slave 10 it gets
    // master 90.1 and slave 11, with the same speed. If the next master is 90.1 or less there is
    // no room and the add is refused.
    const tagECamKeyPoint added{at.master + 0.1, at.slave + 1.0, at.speed, kECamLinear};
    // The added point is linear, and after the last row it would become the last point, which may
    // not be linear.
    if (s + 1 == keys.size()) return Tell(LanText(kTextLastLinear), MB_OK | MB_ICONWARNING);
    if (!(added.master < keys[s + 1].master))
      return Tell(LanText(kTextMasterBetween).arg(at.master).arg(keys[s + 1].master), MB_OK | MB_ICONWARNING);
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(s) + 1, added);
    points_.SetKeyPoints(keys);
    // Rows s and s + 1 are placed again so that their speeds follow the new neighbour.
    points_.MoveKeyPoint(keys[s].master, keys[s].master, keys[s].slave);
    points_.MoveKeyPoint(keys[s + 1].master, keys[s + 1].master, keys[s + 1].slave);
  } else {
    if (s == 0) return Tell(LanText(53023));
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(s));
    points_.SetKeyPoints(keys);
    // The point before the gap is placed again at its own position, so that its speed follows the
    // neighbour it has now.
    points_.MoveKeyPoint(keys[s - 1].master, keys[s - 1].master, keys[s - 1].slave);
  }
  RebuildCurves();
  grid_->Sync(points_.KeyPoints());
}

// ---- files ---------------------------------------------------------------------------------------

void CKinemapDlg::OnImport() {
  const QString path = dialogs_->OpenFile(this, LanText(53024), kEcamFilter);
  // Cancelling and choosing a file with another suffix both end without a message. The suffix is
  // tested because the filter also offers all files.
  if (path.isEmpty() || QFileInfo(path).suffix().compare("ecam", Qt::CaseInsensitive) != 0) return;
  tagECamFile file;
  tagECamFileProblem problem;
  if (!LoadECamFile(path, file, &problem)) {
    QString detail;
    switch (problem.kind) {
      case tagECamFileProblem::kUnreadable: detail = problem.text; break;
      case tagECamFileProblem::kTooShort: detail = LanText(kTextFileTooShort); break;
      case tagECamFileProblem::kMasterLength: detail = LanText(kTextFileMasterLength).arg(problem.text); break;
      case tagECamFileProblem::kCount: detail = LanText(kTextFileCount).arg(problem.text); break;
      case tagECamFileProblem::kMissingPoints: detail = LanText(kTextFileMissingPoints).arg(problem.text); break;
      case tagECamFileProblem::kNotANumber:
        detail = LanText(kTextFileNotANumber).arg(problem.line).arg(problem.text);
        break;
      case tagECamFileProblem::kTooLarge: detail = LanText(kTextFileTooLarge).arg(problem.text); break;
      case tagECamFileProblem::kNotText: detail = LanText(kTextFileNotText).arg(problem.line); break;
      case tagECamFileProblem::kTrailing:
        detail = LanText(kTextFileTrailing).arg(problem.line).arg(problem.text);
        break;
      default: break;
    }
    Tell(LanText(53025) + "\n" + detail, MB_OK | MB_ICONERROR);
    return;
  }
  // Comes before the fields are filled, so a cam that SetCam refuses leaves the fields and the
  // length as they were.
  if (!SetCam(file.points, false)) return;
  // Set directly and not through ApplyMasterLength, so the points keep the masters read from the
  // file and are not rescaled.
  masterLength_ = file.units.masterLength.toInt();
  Edit(kMasterLength)->setText(file.units.masterLength);
  Edit(kUnit)->setText(file.units.unit);
  static_cast<QLabel*>(Control(kSlaveUnitLabel))->setText(file.units.unit);
  static_cast<QLabel*>(Control(kMasterUnitLabel))->setText(file.units.unit);
  Edit(kSlavePulses)->setText(file.units.slavePulses);
  Edit(kSlaveUnits)->setText(file.units.slaveUnits);
  Edit(kMasterPulses)->setText(file.units.masterPulses);
  Edit(kMasterUnits)->setText(file.units.masterUnits);
  // Opens the scaling fields whatever the unit text of the file is, unlike CommitField, which
  // needs a unit that is not empty.
  EnableUnitFields(true);
}

void CKinemapDlg::OnSave() {
  QString path;
  // Asks again until the name is free or the user agrees to overwrite. The suffix is added before
  // the existence test, so the question concerns the file that will really be written: "a" is
  // tested as "a.ecam". Cancelling the file dialog leaves without saving.
  for (;;) {
    path = dialogs_->SaveFile(this, LanText(53026), QString(), kEcamFilter);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += ".ecam";
    if (!QFile::exists(path)) break;
    if (MessageBox(this, LanText(53027), LanText(53028), MB_YESNO) == IDYES) break;
  }
  tagECamFile file;
  // The texts go into the file as they stand in the fields, without the checks of ValidateUnits.
  // The list is positional, so its order must match the members of the units structure.
  file.units = {Edit(kMasterLength)->text(), Edit(kUnit)->text(),         Edit(kSlavePulses)->text(),
                Edit(kSlaveUnits)->text(),   Edit(kMasterPulses)->text(), Edit(kMasterUnits)->text()};
  file.points = points_.KeyPoints();
  tagECamFileProblem problem;
  if (!SaveECamFile(path, file, version_, clock_(), &problem))
    Tell(LanText(53029) + "\n" + LanText(kTextSaveFailedDetail).arg(problem.text), MB_OK | MB_ICONERROR);
}

void CKinemapDlg::OnSpecialImport() {
  const QString path = dialogs_->OpenFile(this, LanText(53024), kExcelFilter);
  if (path.isEmpty()) return;
  std::vector<QString> masters, slaves;
  std::vector<tagECamKeyPoint> keys;
  int bad = -1;
  QString detail;
  if (excel_.ReadEcamFromCSV(path, masters, slaves) != 1) {
    // A single blank marks a failure that has no further explanation. It makes the test for a
    // non-empty detail succeed and is trimmed away before the message is shown.
    detail = " ";
  } else if (!BuildSpecialPoints(masters, slaves, keys, &bad)) {
    // A positive bad names the place in the sheet that is not a number; otherwise the sheet is
    // reported as empty.
    detail = bad > 0 ? LanText(kTextSheetNotANumber).arg(bad) : LanText(kTextSheetEmpty);
  }
  if (!detail.isEmpty()) {
    Tell(LanText(53025) + "\n" + detail.trimmed(), MB_OK | MB_ICONERROR);
    Button(kSpecialWrite)->setEnabled(false);
    return;
  }
  if (!SetCam(keys, true)) return;
  Button(kSpecialWrite)->setEnabled(!transferRunning_);
  // OnSpecialWrite passes this mode to BuildSpecialTable, so it is set only after SetCam has
  // accepted the points.
  specialMode_ = ESpecialMode::Sheet;
}

void CKinemapDlg::OnSpecialSave() {
  QString path = dialogs_->SaveFile(this, LanText(53026), QStringLiteral("SpecECam1.xls"), kExcelSaveFilter);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += ".xls";
  std::vector<QString> texts = SpecialPointTexts(points_.KeyPoints());
  if (excel_.WriteEcamToCSV(path, QStringLiteral("ECamInfo"), texts) != 1) Tell(LanText(53030));
}

void CKinemapDlg::OnCrank() {
  CSpceQuZhouDlg dlg(this);
  if (RunModal(dlg) != IDOK || dlg.Masters().empty() || dlg.Slaves().empty()) return;
  std::vector<tagECamKeyPoint> keys;
  // The result is not tested here: if no key points come out, SetCam refuses the empty list and
  // tells the user.
  BuildSpecialPoints(dlg.Masters(), dlg.Slaves(), keys);
  if (!SetCam(keys, true)) return;
  Button(kSpecialWrite)->setEnabled(!transferRunning_);
  specialMode_ = ESpecialMode::Crank;
}

void CKinemapDlg::OnFuncSet() {
  // The dialog works on the same drive access as the transfers, and its button is off while one is
  // running.
  CECamFuncSetDlg dlg(&access_, this);
  RunModal(dlg);
}

// ---- transfers -----------------------------------------------------------------------------------

bool CKinemapDlg::RequireDataSrv() {
  if (access_.EnsureDataSrv()) return true;
  Tell(LanText(53031));
  return false;
}

// Checks the four scaling fields in three passes: first for empty fields, then for text that is
// not a whole number or is zero, then for the ranges. An empty last field is therefore reported
// before a wrong first one. The focus goes to the offending field, and units is filled only on
// success.
bool CKinemapDlg::ValidateUnits(tagCamUnits& units) {
  const int order[] = {kSlavePulses, kSlaveUnits, kMasterPulses, kMasterUnits};
  for (int id : order) {
    if (Edit(id)->text().isEmpty()) {
      Tell(LanText(53032));
      FocusField(id, false);
      return false;
    }
  }
  long long v[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (!WholeNumber(Edit(order[i])->text(), v[i]) || v[i] == 0) {
      Tell(LanText(53033));
      FocusField(order[i], true);
      return false;
    }
  }
  // The ranges follow the same order as the fields. Pulses may go up to 0x40000000, which is
  // 1073741824, and units up to 30000, so 40000 slave units are refused. Negative numbers also end
  // here, by the test against 1.
  const struct {
    long long max;
    int text;  // text number
  } ranges[] = {{0x40000000, 53034}, {30000, 53035}, {0x40000000, 53036}, {30000, 53037}};
  for (int i = 0; i < 4; ++i) {
    if (v[i] < 1 || v[i] > ranges[i].max) {
      Tell(LanText(ranges[i].text));
      FocusField(order[i], true);
      return false;
    }
  }
  // The fields are read slave first, but the structure starts with the master, so the values go in
  // from last to first: master units, master pulses, slave units, slave pulses.
  units = {static_cast<unsigned>(v[3]), static_cast<unsigned>(v[2]), static_cast<unsigned>(v[1]),
           static_cast<unsigned>(v[0])};
  return true;
}

bool CKinemapDlg::WriteUnits(const tagCamUnits& u) {
  // The chain stops at the first register that fails, and those written before it keep their new
  // values. The units go out as 16 bits and the pulses as 32, which the ranges in ValidateUnits
  // allow for.
  if (access_.WriteFunCodeByAddr(kRegMasterUnits, 16, u.masterUnits) &&
      access_.WriteFunCodeByAddr(kRegMasterPulses, 32, u.masterPulses) &&
      access_.WriteFunCodeByAddr(kRegSlaveUnits, 16, u.slaveUnits) &&
      access_.WriteFunCodeByAddr(kRegSlavePulses, 32, u.slavePulses))
    return true;
  Tell(LanText(53038));
  return false;
}

// Sets the number of entries in the drive to 0 before the table is replaced; OnSpecialExport reads
// the same register to learn how many entries there are. If the write fails, the user may still go
// on by answering Yes.
bool CKinemapDlg::ClearCountFirst() {
  if (access_.WriteFunCodeByAddr(kRegEntryCount, 16, 0)) return true;
  return MessageBox(this, LanText(53039), QString(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

QString CKinemapDlg::TableProblemText(const tagECamTableProblem& p) const {
  switch (p.kind) {
    case tagECamTableProblem::kMasterRange: return LanText(kTextMasterRange).arg(p.keyPoint).arg(p.value);
    case tagECamTableProblem::kSlaveRange: return LanText(kTextSlaveRange).arg(p.keyPoint).arg(p.value);
    case tagECamTableProblem::kSpeedRange: return LanText(kTextSpeedRange).arg(p.keyPoint).arg(p.value);
    case tagECamTableProblem::kNotIncreasing: return LanText(kTextNotIncreasing).arg(p.keyPoint).arg(p.value);
    case tagECamTableProblem::kNotANumber: return LanText(kTextNotANumber).arg(p.keyPoint);
    case tagECamTableProblem::kIndexBeyond:
      // For this kind the value is an index, so it is shown as a whole number.
      return LanText(kTextIndexBeyond).arg(p.keyPoint).arg(static_cast<int>(p.value));
    default: return QString();
  }
}

// Switches the page between idle and transferring. When the transfer ends, the two write buttons
// come back only if their own conditions hold: units enabled for the standard one, a loaded sheet
// or crank for the special one. Import, save and crank stay usable during a transfer.
void CKinemapDlg::SetTransferRunning(bool running, int range) {
  transferRunning_ = running;
  if (running) {
    // A QProgressBar with the range 0 to 0 shows an endless busy bar, so a transfer without
    // entries still gets a range of 1.
    progress_->setRange(0, std::max(1, range));
    progress_->setValue(0);
    progress_->show();
    progress_->raise();
  } else {
    progress_->hide();
  }
  Button(kStandardWrite)->setEnabled(!running && unitsEnabled_);
  Button(kSpecialWrite)->setEnabled(!running && specialMode_ != ESpecialMode::None);
  Button(kSpecImport)->setEnabled(!running);
  Button(kSpecExport)->setEnabled(!running);
  Button(kFuncSet)->setEnabled(!running);
}

// Goes from checks that need no drive to those that do. Units and table are verified first, then
// the data service, then the user is asked about a moved first point, and only then are registers
// written. A refusal up to that question leaves the registers as they were.
void CKinemapDlg::OnStandardWrite() {
  if (transferRunning_) return;
  tagCamUnits units;
  if (!ValidateUnits(units)) return;
  std::vector<tagECamDriveEntry> table;
  tagECamTableProblem problem;
  if (!BuildStandardTable(points_.KeyPoints(), table, &problem)) {
    if (problem.kind == tagECamTableProblem::kTooMany) Tell(LanText(53040));
    else Tell(TableProblemText(problem), MB_OK | MB_ICONWARNING);
    return;
  }
  if (!RequireDataSrv()) return;
  // The first point can be moved away from the origin in the grid, so the user must confirm such a
  // table here.
  const tagECamKeyPoint& first = points_.KeyPoints().front();
  if ((first.master != 0.0 || first.slave != 0.0) &&
      MessageBox(this, LanText(kTextFirstPointMoved).arg(first.master).arg(first.slave), QString(),
                 MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return;
  if (!WriteUnits(units) || !ClearCountFirst()) return;
  running_ = ECamTransferKind::Standard;
  // The running state is set before the start and taken back if the start fails. The table size
  // must also be read here, because the next statement moves the table away.
  SetTransferRunning(true, static_cast<int>(table.size()));
  // units is a local variable, so the transfer must take what it needs from the pointer before
  // StartWrite returns.
  if (!transfer_->StartWrite(ECamTransferKind::Standard, std::move(table), &units)) {
    SetTransferRunning(false, 0);
    Tell(LanText(53041));
  }
}

// Writes the cam as a table with the number of points typed in the count field. That text is
// checked only here, and validCount_ takes it only when it lies within the limits. No units are
// written, so the start gets a null pointer in their place.
void CKinemapDlg::OnSpecialWrite() {
  if (transferRunning_) return;
  long long n = 0;
  const QString text = Edit(kValidCount)->text();
  if (!WholeNumber(text, n) || n < kSpecialMinPoints || n > kSpecialTableLimit) {
    Tell(LanText(53042).arg(kSpecialTableLimit));
    return;
  }
  validCount_ = static_cast<int>(n);
  std::vector<tagECamDriveEntry> table;
  tagECamTableProblem problem;
  if (!BuildSpecialTable(points_.KeyPoints(), validCount_, specialMode_, table, &problem)) {
    Tell(TableProblemText(problem), MB_OK | MB_ICONWARNING);
    return;
  }
  if (!RequireDataSrv() || !ClearCountFirst()) return;
  running_ = ECamTransferKind::Special;
  SetTransferRunning(true, static_cast<int>(table.size()));
  if (!transfer_->StartWrite(ECamTransferKind::Special, std::move(table), nullptr)) {
    SetTransferRunning(false, 0);
    Tell(LanText(53041));
  }
}

void CKinemapDlg::OnSpecialExport() {
  if (transferRunning_ || !RequireDataSrv()) return;
  unsigned count = 0;
  if (!access_.ReadFunCodeByAddr(kRegEntryCount, 16, count)) {
    Tell(LanText(53043));
    return;
  }
  // The count comes from the drive and sets how much will be read, so it is held to the limit of
  // the standard table before the transfer starts.
  if (count > static_cast<unsigned>(kStandardTableLimit)) {
    Tell(LanText(kTextTooManyToRead).arg(count), MB_OK | MB_ICONWARNING);
    return;
  }
  // Only starts the reading. The file is chosen and written later, when the end message leads
  // through OnTransferEnd to ExportReadTable.
  running_ = ECamTransferKind::Read;
  SetTransferRunning(true, static_cast<int>(count));
  if (!transfer_->StartRead(static_cast<int>(count))) {
    SetTransferRunning(false, 0);
    Tell(LanText(53041));
  }
}

QString CKinemapDlg::TransferDetail(const tagCamTransferResult& r) const {
  QString text;
  // Register addresses are shown in upper case hexadecimal, so 8000 appears as 1F40.
  const QString reg = QString::number(r.address, 16).toUpper();
  switch (r.kind) {
    case tagCamTransferResult::kWordFailed:
      // A negative entry means that the failed word belongs to no table row, and the text for the
      // count is used instead.
      text = r.entry >= 0 ? LanText(kTextWordFailed).arg(r.entry).arg(reg) : LanText(kTextCountFailed);
      break;
    case tagCamTransferResult::kWordDiffers:
      text = LanText(kTextWordDiffers).arg(r.entry).arg(reg).arg(r.written).arg(r.held);
      break;
    case tagCamTransferResult::kCountFailed: text = LanText(kTextCountFailed); break;
    case tagCamTransferResult::kUnitsDiffer:
      text = LanText(kTextUnitsDiffer).arg(reg).arg(r.written).arg(r.held);
      break;
    case tagCamTransferResult::kStopped: text = LanText(kTextStopped).arg(r.entry); break;
    // Returns at once, because the line about a count left at zero is added only for the write
    // results.
    case tagCamTransferResult::kReadFailed: return LanText(kTextReadFailed).arg(r.entry);
    default: return QString();
  }
  if (r.countZero) text += "\n" + LanText(kTextCountLeftZero);
  return text;
}

void CKinemapDlg::ExportReadTable() {
  QString path = dialogs_->SaveFile(this, LanText(53026), QStringLiteral("ReadECam1.csv"), kCsvFilter);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += ".csv";
  // Replaces an existing file whole, or leaves it.
  if (!win::SaveBytesAtomically(path, ECamTableCsv(transfer_->Table()), nullptr)) {
    Tell(LanText(53030));
    return;
  }
  Tell(LanText(53044));
}

void CKinemapDlg::OnTransferEnd(UINT msg, int code) {
  // Done first, because the messages and the save dialog below wait for the user; by then the
  // progress bar is gone and the buttons are back.
  SetTransferRunning(false, 0);
  const tagCamTransferResult r = transfer_->Result();
  if (msg == WM_CAM_READ_END) {
    if (code == kEndDone) ExportReadTable();
    else Tell(LanText(53045) + "\n" + TransferDetail(r), MB_OK | MB_ICONERROR);
    return;
  }
  if (code == kEndDone) Tell(LanText(53046));
  else if (code == kEndTooMany)
    Tell(msg == WM_CAM_STANDARD_END ? LanText(53040) : LanText(53047).arg(kSpecialTableLimit));
  else Tell(LanText(53048) + "\n" + TransferDetail(r), MB_OK | MB_ICONERROR);
}

// Collects what the transfer and the child widgets report. Progress and end messages carry their
// number in wParam, field commits carry the control id, and the grid menu sends 1 for add and
// anything else for delete.
LRESULT CKinemapDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CAM_WRITE_PROGRESS:
    case WM_CAM_READ_PROGRESS: progress_->setValue(static_cast<int>(wParam)); return 0;
    case WM_CAM_STANDARD_END:
    case WM_CAM_SPECIAL_END:
    case WM_CAM_READ_END: OnTransferEnd(msg, static_cast<int>(wParam)); return 0;
    case WM_CAM_CURVE_DRAGGED:
      // The dragged curve works on the shared point set, so nothing is copied here; the other
      // views only have to follow.
      RebuildCurves();
      grid_->Sync(points_.KeyPoints());
      return 0;
    case WM_CAM_FIELD_COMMIT: CommitField(static_cast<int>(wParam)); return 0;
    case WM_CAM_GRID_MENU: OnGridMenu(grid_->SelectedRow(), wParam == 1); return 0;
    default: return CDialog::OnMessage(msg, wParam, lParam);
  }
}

}  // namespace kinemap

// ---- CRZUniCamAPI -----------------------------------------------------------------------------------

CRZUniCamAPI::~CRZUniCamAPI() { DestroyUniCamWnd(); }

int CRZUniCamAPI::CreateUniCamWnd(const QRect& rect, QWidget* parent, const QString& device) {
  return CreateUniCamWnd(rect, parent, device, nullptr);
}

// Creates the page and returns 1, or 0 if there is no parent, if a page already exists or if its
// creation fails. Without a device manager the page initialises its drive access by the default
// way.
int CRZUniCamAPI::CreateUniCamWnd(const QRect& rect, QWidget* parent, const QString& device, IDeviceManage* db) {
  if (!parent || page_) return 0;
  page_ = new kinemap::CKinemapDlg(device, parent, db);
  // Set before Create so that the first layout can start from the size the caller asked for.
  page_->setGeometry(rect);
  if (!page_->Create()) {
    // A page that could not be created is removed again, so that a later call is not turned away
    // by the test above.
    delete page_;
    page_ = nullptr;
    return 0;
  }
  page_->show();
  created_ = 1;
  return 1;
}

void CRZUniCamAPI::ShowUniCamWnd(int showCommand) {
  // Follows the Windows show commands only as far as zero, which hides; any other value shows the
  // page.
  if (created_ && page_) page_->setVisible(showCommand != 0);
}

void CRZUniCamAPI::UpdateUniCamWnd() {
  if (created_ && page_) page_->update();
}

void CRZUniCamAPI::UpdateUniCamWndSize(const QRect& rect) {
  if (created_ && page_) page_->setGeometry(rect);
}

void CRZUniCamAPI::DestroyUniCamWnd() {
  // Deleting the page stops and joins its transfer worker, so this call can wait for a running
  // transfer to end. A second call finds null and does nothing. created_ keeps its value, which is
  // why the other methods also test page_.
  delete page_;
  page_ = nullptr;
}
