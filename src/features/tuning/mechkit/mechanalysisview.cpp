/*
 * Runs the shared part of a frequency-response page: it builds the controls, turns measured
 * samples or a loaded file into frequency, phase and gain arrays, and draws these as named curves
 * in a CJadrGraph. Clicks come in through OnMessage, which hands them to the handlers.
 * ComputeResult and LoadFileToData both fill a ResultSet and the extremes in the members, then end
 * in ShowResult, which smooths, scales and places the curve pair. A second ResultSet holds a
 * comparison. BuildSharedControls has to run before anything is drawn, since the drawing methods
 * use m_graph without a null check.
 */
#include "mechkit/mechanalysisview.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "log/log.h"
#include "mechkit/jadrgraph.h"
#include "mechkit/mechcurvefile.h"
#include "probekit/probekit.h"
#include "textbank/lanservices.h"
#include "win/atomicsave.h"
#include "win/cnumber.h"
#include "win/paths.h"
#include "win/profile.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"

namespace {

constexpr int kTextFontFace = 817;
constexpr int kBaseFontHeight = 13;
// PageFont takes this height when the language number is above 0, and the base height otherwise.
constexpr int kOtherFontHeight = 14;
// Text numbers of the zoom combo's items. OnSelchangeComboSfxz parses the shown text with
// LeadingInt, so the number that starts each text is the value the graph gets; a text without
// leading digits gives 0.
constexpr int kZoomItems[] = {10172, 10173, 10174};
// An index into kZoomItems, not a text number: 2 selects text 10174.
constexpr int kDefaultZoomItem = 2;
constexpr int kProgressHalfWidth = 200;  // the progress window: 400 x 70 px about the graph's centre
constexpr int kProgressAbove = 40;
constexpr int kProgressBelow = 30;
// Range of the bar until ShowProgress sets one of its own.
constexpr int kProgressMax = 64;
constexpr float kCurveXStep = 100.0f;
constexpr float kCurveShift = 5.0f;  // BntZyUp and friends move a curve by this many units
constexpr int kScrollStep = 10;      // px

// Texts of the shared controls' captions.
struct CaptionText {
  int id;
  int text;
};
// SetSharedCaptions walks this table. kIdOpenLoop and the labels of the three test conditions are
// not in it, so that method leaves them without text. Controls may share a text, as the two colour
// buttons do with 392.
constexpr CaptionText kCaptions[] = {
    {CMechAnalysisView::kIdLoad, 10229},         {CMechAnalysisView::kIdSave, 10230},
    {CMechAnalysisView::kIdCompare, 10231},      {CMechAnalysisView::kIdCancelCompare, 10232},
    {CMechAnalysisView::kIdReadOut, 10233},      {CMechAnalysisView::kIdZoomLabel, 10236},
    {CMechAnalysisView::kIdGainGroup, 10237},    {CMechAnalysisView::kIdPhaseGroup, 10238},
    {CMechAnalysisView::kIdGainColour, 392},     {CMechAnalysisView::kIdPhaseColour, 392},
    {CMechAnalysisView::kIdGainShow, 10239},     {CMechAnalysisView::kIdPhaseShow, 10239},
    {CMechAnalysisView::kIdCutGroup, 10243},     {CMechAnalysisView::kIdCutFreqLabel, 10241},
    {CMechAnalysisView::kIdCutGainLabel, 10237}, {CMechAnalysisView::kIdStopPoint, 10240},
    {CMechAnalysisView::kIdSmoothGroup, 10242},  {CMechAnalysisView::kIdModeGroup, 10244},
    {CMechAnalysisView::kIdClosedLoop, 10245},   {CMechAnalysisView::kIdConditionGroup, 10248},
    {CMechAnalysisView::kIdStart, 10251},        {CMechAnalysisView::kIdStop, 10252},
    {CMechAnalysisView::kIdHintGroup, 10253},    {CMechAnalysisView::kIdHint, 10254},
};

// One chooser serves every view, because it is a function static built at first use. While it is
// empty, ChooseFile falls back to DefaultChooseFile.
CMechAnalysisView::FileChooser& Chooser() {
  static CMechAnalysisView::FileChooser chooser;
  return chooser;
}

// Returns an empty string when the user cancels, which the callers take as the sign to stop.
QString DefaultChooseFile(QWidget* parent, bool save, const QString& title) {
  if (save) {
    QFileDialog dialog(parent, title, QString(),
                       QStringLiteral("MA Scope Files (*.msf);;Bitmap Files (*.bmp);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets .msf. SaveResultTo picks the format from the
    // extension and refuses a name that has none.
    dialog.setDefaultSuffix(QStringLiteral("msf"));
    // The page asks about an existing file itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  }
  return QFileDialog::getOpenFileName(parent, title, QString(),
                                      QStringLiteral("Veyra MA Scope Files (*.msf);;All Files (*)"));
}

// A colour button: shows its colour and tells its parent when one is chosen.
class CColourButton : public QPushButton {
 public:
  explicit CColourButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] {
      const QColor c = QColorDialog::getColor(win::ToQColor(colour_), this);
      // An invalid colour means the dialog was cancelled: the old colour stays and the parent is
      // not told.
      if (!c.isValid()) return;
      // The colour is stored before the message goes out, because SendMessage returns only after
      // OnSelectColor has read Colour() from both buttons.
      SetColour(win::ToColorRef(c));
      SendMessage(parentWidget(), CMechAnalysisView::kMsgColourChosen, GetDlgCtrlID(this), 0);
    });
  }
  // Changes the border and the stored value without telling the parent, so BuildSharedControls can
  // set the first colours without starting OnSelectColor.
  void SetColour(COLORREF c) {
    colour_ = c;
    setStyleSheet(QStringLiteral("QPushButton { border: 2px solid %1; }").arg(win::ToQColor(c).name()));
  }
  COLORREF Colour() const { return colour_; }

 private:
  COLORREF colour_ = 0;
};

// The smoothing spin: two arrows beside edit 1646.
class CSmoothSpin : public QWidget {
 public:
  // The spin keeps no value of its own: it reports +1 or -1, and the owner works out the new ratio
  // from the edit. The list order puts the up arrow on top.
  CSmoothSpin(QWidget* parent, std::function<void(int)> onDelta) : QWidget(parent), onDelta_(std::move(onDelta)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (int delta : {1, -1}) {
      auto* b = new QToolButton(this);
      b->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      connect(b, &QToolButton::clicked, this, [this, delta] { onDelta_(delta); });
      box->addWidget(b);
    }
  }

 private:
  std::function<void(int)> onDelta_;
};

// Creates a control owned by its Qt parent and gives it the id by which GetDlgItem and Control
// find it again. The position and size are in dialog units, not pixels.
template <typename T>
T* Place(QWidget* parent, int id, int x, int y, int w, int h) {
  auto* c = new T(parent);
  SetDlgCtrlID(c, id);
  CDialog::PlaceInDialogUnits(c, x, y, w, h);
  return c;
}

}  // namespace

// ---- construction ------------------------------------------------------------------------------

void CMechAnalysisView::ResultSet::Allocate(int n) {
  // All five arrays get the same length, so one index addresses the same point in each.
  for (auto* v : {&freq, &phase, &gain, &smoothGain, &smoothPhase}) v->assign(static_cast<std::size_t>(n), 0.0);
  filled = 0;
}

// Zeroes the points from this index up to the old filled mark and makes the index the new mark.
// With filled at 1500, ClearFrom(1200) clears 1200 to 1499 and leaves filled at 1200. The smoothed
// arrays are left alone, since SmoothedValues hands them out only after writing them anew.
void CMechAnalysisView::ResultSet::ClearFrom(int from) {
  from = std::clamp(from, 0, static_cast<int>(freq.size()));
  // Entries at or past filled count as zero already, so only the stretch below it costs time.
  if (from < filled) {
    for (auto* v : {&freq, &phase, &gain}) std::fill(v->begin() + from, v->begin() + filled, 0.0);
  }
  filled = from;
}

// All result memory is taken here at full capacity, so the pointers given to the analysis and the
// file reader have room for the largest result of their kind.
CMechAnalysisView::CMechAnalysisView(QWidget* parent) : CDialog(parent) {
  shortSet_.Allocate(kShortCapacity);
  shortCmp_.Allocate(kShortCapacity);
  longSet_.Allocate(kLongCapacity);
  longCmp_.Allocate(kLongCapacity);
  // Six further output arrays, which getOpenLoopFC needs beside frequency, gain and phase.
  openExtra_.assign(6, std::vector<double>(kLongCapacity, 0.0));
}

CMechAnalysisView::~CMechAnalysisView() = default;

void CMechAnalysisView::SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

// The largest number of points for a kind. 0 stands for a kind that has no result, and
// ComputeResult refuses it.
int CMechAnalysisView::CapacityOf(int kind) {
  switch (kind) {
    case kKindClassic: return kShortCapacity;
    case kKindNewClosed: return kNewClosedCapacity;
    case kKindOpen: return kLongCapacity;
    default: return 0;
  }
}

// Gives the number of samples the classic analysis uses at a sampling rate, or 0 for a rate it
// does not know. The choice keeps the stretch of time analysed between about 0.2 s (1024 at 5000)
// and 0.41 s (4096 at 10000); at 8000 it is 2048 samples, or 0.256 s.
int CMechAnalysisView::ClassicSamplesForRate(int rate) {
  switch (rate) {
    case 10000:
    case 12000:
    case 16000: return 4096;
    case 6000:
    case 8000: return 2048;
    case 4000:
    case 5000: return 1024;
    default: return 0;
  }
}

QFont CMechAnalysisView::PageFont() {
  const int height = CSingleton<ISysLanServices>::Instance()->GetCurLanguage() > 0 ? kOtherFontHeight : kBaseFontHeight;
  return win::MakeFont(height, FW_NORMAL, LanText(kTextFontFace));
}

// Lays out the page for a dialog of w by h dialog units: the graph on the left, the controls in a
// column from x = 470. The graph, the progress window and the colours come last because they build
// on controls placed before them.
void CMechAnalysisView::BuildSharedControls(int w, int h) {
  SetDialogUnitSize(w, h);
  constexpr int kX = 470;  // the right-hand column
  constexpr int kCol = 182;
  Place<QPushButton>(this, kIdLoad, kX, 5, 55, 14);
  Place<QPushButton>(this, kIdSave, kX + 60, 5, 55, 14);
  Place<QPushButton>(this, kIdReadOut, kX + 120, 5, 62, 14);
  // The comparison row leaves kX + 128 .. kX + 182 to a page's own button.
  Place<QPushButton>(this, kIdCompare, kX, 22, 44, 14);
  Place<QPushButton>(this, kIdCancelCompare, kX + 47, 22, 78, 14);
  Place<QLabel>(this, kIdZoomLabel, kX, 41, 40, 10);
  auto* zoom = Place<QComboBox>(this, kIdZoomAxis, kX + 42, 39, 90, 14);
  // activated fires on a choice by the user and not on setCurrentIndex, so filling the combo in
  // SetSharedCaptions does not run the handler.
  connect(zoom, qOverload<int>(&QComboBox::activated), this, [this](int) { OnSelchangeComboSfxz(); });
  Place<QGroupBox>(this, kIdGainGroup, kX, 55, 88, 32);
  Place<QGroupBox>(this, kIdPhaseGroup, kX + 94, 55, 88, 32);
  Place<CColourButton>(this, kIdGainColour, kX + 4, 67, 38, 14);
  Place<QPushButton>(this, kIdGainShow, kX + 46, 67, 38, 14);
  Place<CColourButton>(this, kIdPhaseColour, kX + 98, 67, 38, 14);
  Place<QPushButton>(this, kIdPhaseShow, kX + 140, 67, 38, 14);
  Place<QGroupBox>(this, kIdCutGroup, kX, 90, kCol, 32);
  Place<QLabel>(this, kIdCutFreqLabel, kX + 4, 104, 42, 10);
  Place<QLineEdit>(this, kIdCutFreq, kX + 46, 102, 42, 12)->setReadOnly(true);
  Place<QLabel>(this, kIdCutGainLabel, kX + 92, 104, 28, 10);
  Place<QLineEdit>(this, kIdCutGain, kX + 122, 102, 55, 12)->setReadOnly(true);
  Place<QCheckBox>(this, kIdStopPoint, kX, 126, 90, 10);
  Place<QGroupBox>(this, kIdSmoothGroup, kX + 94, 118, 88, 26);
  Place<QLineEdit>(this, kIdSmoothEdit, kX + 100, 128, 40, 12);
  // The spin calls back directly instead of sending a command: its arrows are its own children, so
  // the routing loop further down does not reach them.
  auto* spin = new CSmoothSpin(this, [this](int delta) { OnDeltaposSpinPh(delta); });
  SetDlgCtrlID(spin, kIdSmoothSpin);
  PlaceInDialogUnits(spin, kX + 141, 128, 10, 12);
  Place<QGroupBox>(this, kIdModeGroup, kX, 148, kCol, 34);
  Place<QRadioButton>(this, kIdClosedLoop, kX + 4, 158, 170, 10);
  Place<QRadioButton>(this, kIdOpenLoop, kX + 4, 169, 170, 10);
  Place<QGroupBox>(this, kIdConditionGroup, kX, 186, kCol, 56);
  const int rows[3][3] = {{kIdAmplitudeLabel, kIdAmplitude, kIdAmplitudeUnit},
                          {kIdOffsetLabel, kIdOffset, kIdOffsetUnit},
                          {kIdCurrentLabel, kIdCurrent, kIdCurrentUnit}};
  // The rows start at y = 198, 212 and 226. The last edit ends at 238, inside the group box, which
  // ends at 186 + 56 = 242.
  for (int r = 0; r < 3; ++r) {
    const int y = 198 + 14 * r;
    Place<QLabel>(this, rows[r][0], kX + 4, y + 2, 72, 10);
    Place<QLineEdit>(this, rows[r][1], kX + 78, y, 54, 12);
    Place<QLabel>(this, rows[r][2], kX + 136, y + 2, 40, 10);
  }
  Place<QPushButton>(this, kIdStart, kX, 248, 88, 16);
  Place<QPushButton>(this, kIdStop, kX + 94, 248, 88, 16);
  // Only these heights and the graph frame's follow h. The hint group ends at 292 + h - 297 = h -
  // 5, level with the graph frame, and the hint label inside it at h - 10, so h has to be well
  // above 312 for the hint to have any height.
  Place<QGroupBox>(this, kIdHintGroup, kX, 292, kCol, h - 297);
  auto* hint = Place<QLabel>(this, kIdHint, kX + 5, 302, kCol - 10, h - 312);
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* frame = Place<QFrame>(this, kIdGraphFrame, 5, 5, 458, h - 10);
  frame->setFrameShape(QFrame::Box);
  // Sees only the direct children that exist now, so it has to come after the buttons are placed;
  // a button that a page adds later needs its own routing. Colour buttons are left out because
  // they report through kMsgColourChosen once a colour is picked.
  for (QObject* o : children()) {
    if (auto* b = qobject_cast<QAbstractButton*>(o)) {
      if (!dynamic_cast<CColourButton*>(b)) win::RouteClicksAsCommands(b);
    }
  }

  m_graph = new CJadrGraph(this);
  // The rectangle is provisional: the geometry of the frame replaces it on the next line.
  m_graph->Create(QRect(0, 0, 200, 200), this, CJadrGraph::kDefaultId);
  m_graph->setGeometry(frame->geometry());
  // The graph covers the same area as the frame, so it has to lie above it.
  m_graph->raise();

  // A child of the graph, so its position is in the graph's coordinates and it moves along with
  // it.
  auto* progressFrame = new QFrame(m_graph);
  m_progressFrame = progressFrame;
  SetDlgCtrlID(progressFrame, kIdProgress);
  progressFrame->setFrameShape(QFrame::Panel);
  progressFrame->setAutoFillBackground(true);
  auto* box = new QVBoxLayout(progressFrame);
  m_progressCaption = new QLabel(m_progressFrame);
  m_progress = new QProgressBar(m_progressFrame);
  m_progress->setRange(0, kProgressMax);
  box->addWidget(m_progressCaption);
  box->addWidget(m_progress);
  PlaceProgressWindow();
  m_progressFrame->hide();

  // Brings the buttons in line with the colour members. Without this they would hold 0, and the
  // first colour picked on one button would turn the other curve black through OnSelectColor.
  static_cast<CColourButton*>(GetDlgItem(this, kIdGainColour))->SetColour(m_crGain);
  static_cast<CColourButton*>(GetDlgItem(this, kIdPhaseColour))->SetColour(m_crPhase);
}

// Puts the texts of the current language on the controls and returns the zoom combo and the
// smoothing edit to their defaults. It needs the controls of BuildSharedControls, as the combo is
// used without a check.
void CMechAnalysisView::SetSharedCaptions() {
  for (const CaptionText& c : kCaptions) SetControlText(c.id, Caption(c.text));
  auto* zoom = static_cast<QComboBox*>(GetDlgItem(this, kIdZoomAxis));
  zoom->clear();
  for (int t : kZoomItems) zoom->addItem(LanText(t));
  zoom->setCurrentIndex(kDefaultZoomItem);
  SetControlText(kIdSmoothEdit, QString::number(static_cast<int>(kDefaultSmoothRatio)));
  SetControlText(kIdAmplitudeUnit, QStringLiteral("rpm"));
  SetControlText(kIdOffsetUnit, QStringLiteral("rpm"));
  SetControlText(kIdCurrentUnit, QStringLiteral("%"));
  // The graph is left out of the loop below, and with it the progress window, which is its child.
  const QFont font = PageFont();
  for (QObject* o : children())
    if (auto* w = qobject_cast<QWidget*>(o); w && w != m_graph) w->setFont(font);
  m_progressCaption->setText(LanText(kTextProgress));
}

// Centres the progress window on the graph. For a graph of 800 x 600 the centre is (399, 299),
// which puts the window at (199, 259) with a size of 400 x 70.
void CMechAnalysisView::PlaceProgressWindow() {
  if (!m_graph || !m_progressFrame) return;
  const QPoint c = m_graph->rect().center();
  m_progressFrame->setGeometry(c.x() - kProgressHalfWidth, c.y() - kProgressAbove, 2 * kProgressHalfWidth,
                               kProgressAbove + kProgressBelow);
}

void CMechAnalysisView::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  // A resize can arrive before BuildSharedControls has made the frame and the graph, hence both
  // checks. The progress window is placed after the graph because its position depends on the
  // graph's new size.
  if (QWidget* frame = GetDlgItem(this, kIdGraphFrame); frame && m_graph) {
    m_graph->setGeometry(frame->geometry());
    PlaceProgressWindow();
  }
}

void CMechAnalysisView::ShowProgress(int minimum, int maximum, int position) {
  if (!m_progressFrame) return;
  m_progressCaption->setText(LanText(kTextProgress));
  // A maximum below the minimum is raised to it, giving an empty range. The clamp on the next line
  // needs this too, since std::clamp is undefined when its bounds are reversed.
  m_progress->setRange(minimum, std::max(minimum, maximum));
  m_progress->setValue(std::clamp(position, minimum, std::max(minimum, maximum)));
  m_progressFrame->show();
  m_progressFrame->raise();
}

void CMechAnalysisView::HideProgress() {
  if (m_progressFrame) m_progressFrame->hide();
}

void CMechAnalysisView::ClearGraph() {
  m_graph->SetTitle1(QString(), 0, 0);
  m_graph->SetTitle2(QString(), 0, 0);
  m_graph->RemoveAllCurves();
  m_graph->ResetView();
  m_graph->update();
}

// Like ClearGraph, but the titles stay.
void CMechAnalysisView::ClearCurves() {
  m_graph->RemoveAllCurves();
  m_graph->ResetView();
  m_graph->update();
}

// Returns the page to the state before a test: Start is open, Stop is closed, and the smoothing
// edit is back at its default, so the next ShowResult smooths with that ratio.
void CMechAnalysisView::ShowIdleControls() {
  HideProgress();
  EnableControl(kIdStop, false);
  EnableControl(kIdStart, true);
  SetControlText(kIdSmoothEdit, QString::number(static_cast<int>(kDefaultSmoothRatio)));
}

// A default goes only into a condition that is still empty, so values held in the members survive
// a second call.
void CMechAnalysisView::ShowTestConditions(const QString& defaultAmplitude, const QString& defaultOffset,
                                           const QString& defaultCurrent) {
  if (m_strAmplitude.isEmpty()) m_strAmplitude = defaultAmplitude;
  if (m_strOffset.isEmpty()) m_strOffset = defaultOffset;
  if (m_strCurrent.isEmpty()) m_strCurrent = defaultCurrent;
  SetControlText(kIdAmplitude, m_strAmplitude);
  SetControlText(kIdOffset, m_strOffset);
  SetControlText(kIdCurrent, m_strCurrent);
  EnableControl(kIdStop, false);
}

// ---- small helpers -----------------------------------------------------------------------------

int CMechAnalysisView::LeadingInt(const QString& text) {
  // Reads the number a text starts with and ignores the rest: " -12abc" gives -12, while an empty
  // text or "abc" gives 0. A value too large for int ends at the nearest limit instead of wrapping
  // round.
  const QString t = text.trimmed();
  int i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  const int digits = i;
  while (i < t.size() && t[i].isDigit()) ++i;
  if (i == digits) return 0;
  bool ok = false;
  // Even 64 bits can overflow on a long run of digits; the sign then decides which limit is
  // returned.
  const qlonglong v = t.left(i).toLongLong(&ok);
  if (!ok) return t[0] == '-' ? INT32_MIN : INT32_MAX;
  return static_cast<int>(std::clamp<qlonglong>(v, INT32_MIN, INT32_MAX));
}

QWidget* CMechAnalysisView::Control(int id) const {
  // The kept widget counts while it is still this page's control of that id.
  const auto kept = controls_.find(id);
  // A kept pointer is used only if it is set, still a child of this page and still carries the id.
  // Otherwise the control is looked up again and kept, so replacing a control needs no extra step.
  if (kept != controls_.end() && kept->second && kept->second->parentWidget() == this &&
      GetDlgCtrlID(kept->second) == id)
    return kept->second;
  QWidget* w = GetDlgItem(this, id);
  if (w) controls_[id] = w;
  return w;
}

// An id without a control gives an empty string, as qobject_cast of a null pointer is null again.
QString CMechAnalysisView::ControlText(int id) const {
  QWidget* w = Control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return QString();
}

// A widget of a kind not listed here gets the text as its window title, and an unknown id does
// nothing. For a combo box this does not change the chosen item.
void CMechAnalysisView::SetControlText(int id, const QString& text) {
  QWidget* w = Control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
  else if (w) w->setWindowTitle(text);
}

void CMechAnalysisView::EnableControl(int id, bool on) {
  if (QWidget* w = Control(id)) w->setEnabled(on);
}

bool CMechAnalysisView::IsControlEnabled(int id) const {
  QWidget* w = Control(id);
  return w && w->isEnabled();
}

bool CMechAnalysisView::IsChecked(int id) const {
  auto* b = qobject_cast<QAbstractButton*>(Control(id));
  return b && b->isChecked();
}

void CMechAnalysisView::SetChecked(int id, bool on) {
  if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) {
    if (b->isCheckable()) b->setChecked(on);
  }
}

QString CMechAnalysisView::Caption(int textNumber) const { return LanText(textNumber); }

// An empty edit, or one without leading digits, reads as 0, which SmoothedValues takes as no
// smoothing.
int CMechAnalysisView::SmoothEditValue() const { return LeadingInt(ControlText(kIdSmoothEdit)); }

void CMechAnalysisView::Trace(const QString& line) { CLog::Instance()->Debug(line); }

void CMechAnalysisView::ClearArray(double* a, int n) {
  if (a && n > 0) std::fill(a, a + n, 0.0);
}

// Units per axis division, a multiple of 10 that is large enough for the whole span. A span of 82
// over 8 divisions gives 82 / 8 = 10, plus 10 is 20, so the step is 20 and the axis covers 160. A
// span of 95 over 10 divisions gives 9 + 10 = 19, rounded down to 10.
int CMechAnalysisView::YStep(double max, double min, int divisions) {
  if (divisions <= 0) divisions = 1;
  const double span = max - min;
  // The clamp keeps the cast to int within range, and an infinite or NaN span counts as 0, which
  // gives a step of 10.
  const int whole = std::isfinite(span) ? static_cast<int>(std::clamp(span, -1e9, 1e9)) : 0;
  return ((whole / divisions) + 10) / 10 * 10;
}

// Axis start, a multiple of 10 at or below the minimum. A minimum of -45 gives -55 / 10 = -5 and
// so -50; a minimum of 25 gives 15 / 10 = 1 and so 10. Integer division rounds towards zero, and
// taking off 10 first makes up for that with negative values.
int CMechAnalysisView::YStart(double min) {
  const int whole = std::isfinite(min) ? static_cast<int>(std::clamp(min, -1e9, 1e9)) : 0;
  return (whole - 10) / 10 * 10;
}

// Only the classic kind has a set of its own. The new closed-loop and the open-loop kind share the
// long set, so a result of one replaces that of the other.
CMechAnalysisView::ResultSet& CMechAnalysisView::MainSet(int kind) {
  return kind == kKindClassic ? shortSet_ : longSet_;
}
const CMechAnalysisView::ResultSet& CMechAnalysisView::MainSet(int kind) const {
  return kind == kKindClassic ? shortSet_ : longSet_;
}
CMechAnalysisView::ResultSet& CMechAnalysisView::CompareSet(int kind) {
  return kind == kKindClassic ? shortCmp_ : longCmp_;
}
const double* CMechAnalysisView::ResultFreq(int kind) const { return MainSet(kind).freq.data(); }
const double* CMechAnalysisView::ResultPhase(int kind) const { return MainSet(kind).phase.data(); }
const double* CMechAnalysisView::ResultGain(int kind) const { return MainSet(kind).gain.data(); }

// The gain level that defines the cut-off; TakeCutOff looks for the first point below it. It
// follows m_nRigType, so loading a file of another type can change it.
double CMechAnalysisView::ReferenceLevel() const { return m_nRigType == 0 ? -3.0 : 0.0; }

// A text passed in replaces the one looked up by number, which lets callers fill in placeholders;
// the number goes to the message box service in both cases.
int CMechAnalysisView::TextBox(QWidget* owner, int number, const QString& caption, UINT type, const QString& text) {
  return CMessageBoxService::Instance()->Show(owner, text.isEmpty() ? LanText(number) : text, caption, type, number);
}

// Checks a typed whole number and tells the user the first rule it breaks: empty, with a decimal
// point, not starting with a number, or outside min to max. Both limits are allowed. The text is
// read as LeadingInt reads it, so "12abc" counts as 12.
bool CMechAnalysisView::CheckValidate(const QString& text, int min, int max) {
  if (text.isEmpty()) {
    TextBox(this, kTextEmptyValue, LanText(kTextInputError), MB_OK | MB_ICONERROR);
    return false;
  }
  if (text.contains('.')) {
    TextBox(this, kTextNoDecimals, LanText(kTextInputError), MB_OK | MB_ICONERROR);
    return false;
  }
  const QString t = text.trimmed();
  int digitsAt = (!t.isEmpty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  const bool leadingDigits = digitsAt < t.size() && t[digitsAt].isDigit();
  if (text != QLatin1String("0") && !leadingDigits) {
    TextBox(this, kTextNotANumber, LanText(kTextPrompt), MB_OK);
    return false;
  }
  const int v = LeadingInt(text);
  if (v < min || v > max) {
    TextBox(this, kTextOutOfRange, LanText(kTextInputError), MB_OK | MB_ICONERROR,
            LanText(kTextOutOfRange).arg(min).arg(max));
    return false;
  }
  return true;
}

// Writes one value per line with six decimals. False means a null buffer, a negative count or a
// failed save; a count of 0 writes an empty file.
bool CMechAnalysisView::SaveSpecPoints(const QString& path, const double* buffer, int n) {
  if (!buffer || n < 0) return false;
  std::string text;
  text.reserve(static_cast<std::size_t>(n) * 16);
  // The longest double in this format has a sign, 309 digits, a point and 6 decimals; with the
  // space and the line end that makes 320 characters, so no value is cut off.
  char b[400];
  for (int i = 0; i < n; ++i) {
    const int len = win::CSnprintf(b, sizeof b, "%f \r\n", buffer[i]);
    if (len > 0) text.append(b, static_cast<std::size_t>(std::min<int>(len, sizeof b - 1)));
  }
  // Replaced whole: a failed or killed save leaves the old file.
  return win::SaveBytesAtomically(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())), nullptr);
}

// A folder set in the ini file goes before the user's log folder. It is created if missing, and
// the separator at the end lets callers append a file name directly.
QString CMechAnalysisView::DumpFolder() {
  const QString configured =
      GetPrivateProfileString("Log", "DumpFolder", QString(), win::ProgramFolder() + "config/LogConfig.ini").trimmed();
  const QString folder = configured.isEmpty() ? win::UserLogFolder() : win::ResolvePath(configured);
  QDir().mkpath(folder);
  return win::WithTrailingSeparator(folder);
}

// ---- the result --------------------------------------------------------------------------------

bool CMechAnalysisView::ComputeResult(int kind, const double* samples, double rate) {
  HideProgress();
  Trace(kind == kKindClassic ? QStringLiteral(" CMechAnalysisView::OnShowWaveform() start!")
                             : QStringLiteral(" CMechAnalysisView::OnShowOPWaveform() start!"));
  // Returns false for a kind without a result, for null samples and for a classic rate that is not
  // known. An error from the analysis goes to the log, and the method carries on with zeroed
  // arrays and returns true.
  const int n = CapacityOf(kind);
  if (n == 0 || !samples) return false;
  ResultSet& set = MainSet(kind);

  probe_.setSampleWindow(ProbeKit::kWindowHann);
  // The last count goes into the analysis and is read back after it; the result is then limited to
  // the capacity of this kind.
  int count = m_nCount;
  int result = 0;
  if (kind == kKindClassic) {
    const int samplesUsed = ClassicSamplesForRate(static_cast<int>(rate));
    if (samplesUsed == 0) {
      // A rate the classic analysis does not know: no result rather than stale curves.
      Trace(QStringLiteral("CMechAnalysisView::OnShowWaveform(): rate %1 not supported").arg(rate));
      m_graph->RemoveAllCurves();
      m_graph->update();
      // The page's own follow-up runs here too, before the message box waits for the user.
      AfterResult();
      TextBox(this, kTextRateUnsupported, QString(), MB_OK | MB_ICONERROR,
              LanText(kTextRateUnsupported).arg(static_cast<int>(rate)));
      return false;
    }
    result = probe_.getBodeGraph(samples, samplesUsed, rate, set.freq.data(), set.gain.data(), set.phase.data(), count);
    if (result != 0)
      Trace(QStringLiteral("CMechAnalysisView::OnShowWaveform(): getBodeGraph() failed! the error code is %1")
                .arg(result));
  } else if (kind == kKindNewClosed) {
    result = probe_.getNewBodeGraph(samples, kNewClosedCapacity, rate, set.freq.data(), set.gain.data(),
                                    set.phase.data(), count);
    if (result != 0)
      Trace(QStringLiteral("CMechAnalysisView::OnShowNCLWaveform(): getNewBodeGraph() failed! the error code is %1")
                .arg(result));
  } else {
    result = probe_.getOpenLoopFC(samples, kLongCapacity, rate, set.freq.data(), openExtra_[0].data(),
                                  openExtra_[1].data(), openExtra_[2].data(), openExtra_[3].data(),
                                  openExtra_[4].data(), openExtra_[5].data(), set.gain.data(), set.phase.data(), count);
    if (result != 0)
      Trace(QStringLiteral("CMechAnalysisView::OnShowOPWaveform(): getOpenLoopFC() failed! the error code is %1")
                .arg(result));
  }
  m_nCount = std::clamp(count, 0, n);
  // The analysis wrote its points; past them the arrays hold zeros, as after
  // a first result (a failed analysis may have written anywhere: all of them).
  if (result == 0) {
    // Raising filled to the new count first makes ClearFrom see the longer of the old and the new
    // result. After 1500 old points and 1200 new ones, 1200 to 1499 are cleared; the other way
    // round there is nothing to clear.
    set.filled = std::max(set.filled, m_nCount);
    set.ClearFrom(m_nCount);
  } else {
    set.filled = n;
    set.ClearFrom(0);
  }

  // Extremes over the result points.
  if (m_nCount <= 0) {
    // With no points the first entry, which the clearing has set to zero, serves as both extremes.
    // std::minmax_element on an empty range would return its end, which must not be read.
    m_dGainMax = m_dGainMin = set.gain[0];
    m_dPhaseMax = m_dPhaseMin = set.phase[0];
  } else {
    const auto g = std::minmax_element(set.gain.begin(), set.gain.begin() + m_nCount);
    const auto p = std::minmax_element(set.phase.begin(), set.phase.begin() + m_nCount);
    m_dGainMin = *g.first;
    m_dGainMax = *g.second;
    m_dPhaseMin = *p.first;
    m_dPhaseMax = *p.second;
  }
  // Takes the cut-off of the unsmoothed gain. Placing the gain curve replaces it with that of the
  // shown gain, if that one falls below the level.
  TakeCutOff(set.freq.data(), set.gain.data(), m_nCount);
  // This takes away a comparison too, so a new result starts with the main pair alone.
  m_graph->RemoveAllCurves();
  ShowResult(set, n);
  AfterResult();
  return true;
}

// Phase and gain each get their own start and step, fitted to the number of divisions the graph
// has now.
CMechAnalysisView::PairScale CMechAnalysisView::ScaleOf(double phaseMin, double phaseMax, double gainMin,
                                                        double gainMax) const {
  const int d = m_graph->m_nYDivisions;
  return {YStart(phaseMin), YStep(phaseMax, phaseMin, d), YStart(gainMin), YStep(gainMax, gainMin, d)};
}

// Finds the first point strictly below the reference level, keeps its frequency and gain and
// returns its index. With a level of -3 the gains 0, -1, -3, -4 give index 3, as -3 itself does
// not count. If no point qualifies it returns -1 and the members keep what they held.
int CMechAnalysisView::TakeCutOff(const double* freq, const double* gain, int points) {
  const double level = ReferenceLevel();
  for (int i = 0; i < points; ++i) {
    if (gain[i] < level) {
      m_dCutFreq = freq[i];
      m_dCutGain = gain[i];
      return i;
    }
  }
  return -1;
}

// Curves are found by their name in the current language. A curve is replaced whole, so flags that
// should survive have to be read before the call and passed in through look.
void CMechAnalysisView::PlaceCurve(int nameText, int unitText, const CurveLook& look, const double* freq,
                                   const double* y, int points, bool markCut) {
  const QString name = LanText(nameText);
  m_graph->RemoveCurve(name);
  m_graph->AddCurve(name, LanText(kTextFrequency), LanText(unitText), look.colour, look.start, look.step, 0,
                    kCurveXStep);
  CJadrCurve* curve = m_graph->GetCurve(name);
  if (!curve) return;
  curve->m_bVisible = look.visible;
  curve->m_bShowXAxis = look.showXAxis;
  curve->m_bShowYAxis = look.showYAxis;
  // For the main gain curve this also updates the cut-off members, so ShowStopPoint has to come
  // after it to show the new values. -1 passes no marked point.
  const int mark = markCut ? TakeCutOff(freq, y, points) : -1;
  m_graph->AddPoints(curve, freq, y, points, mark);
}

// Runs once after the last curve has been placed, so that the origin and the layout take in the
// whole set.
void CMechAnalysisView::FinishPlacing() {
  m_graph->FitYOrigin();
  m_graph->UpdateLayout();
  m_graph->update();
}

// Picks the arrays to draw. Ratio 0 returns the input arrays; 1 to kMaxSmoothRatio smooths into
// the output arrays and returns those. On false, for a ratio out of range or a failed smoothing,
// the two shown pointers are left untouched and must not be used.
bool CMechAnalysisView::SmoothedValues(int ratio, const double* freq, const double* phase, const double* gain,
                                       double* outGain, double* outPhase, int points, const double*& shownPhase,
                                       const double*& shownGain) const {
  if (ratio < 0 || ratio > kMaxSmoothRatio) return false;
  // smooth takes gain before phase, the reverse of this method's own inputs.
  if (ratio != 0 && ProbeKit::smooth(freq, gain, phase, points, ratio, outGain, outPhase) != 0) return false;
  shownPhase = ratio == 0 ? phase : outPhase;
  shownGain = ratio == 0 ? gain : outGain;
  return true;
}

// Draws a pair as it is, without smoothing, on a scale made from the extremes passed in.
// ShowResult falls back on it for the main pair, and ShowSmoothScope uses it to bring the
// comparison curves into being.
void CMechAnalysisView::ShowScopeData(const double* freq, const double* phase, const double* gain, double phaseMin,
                                      double phaseMax, double gainMin, double gainMax, int count, COLORREF phaseColour,
                                      COLORREF gainColour, bool comparison, int n) {
  const PairScale scale = ScaleOf(phaseMin, phaseMax, gainMin, gainMax);
  Trace(QStringLiteral(" CMechAnalysisView::OnShowWaveform() nYseg:%1,avgPhase:%2,avgGain:%3,startPhase:%4,"
                       "startGain:%5,")
            .arg(m_graph->m_nYDivisions)
            .arg(scale.phaseStep)
            .arg(scale.gainStep)
            .arg(scale.phaseStart)
            .arg(scale.gainStart));
  // The count can come from a file header, so it is limited to what the arrays hold.
  const int points = std::max(0, std::min(count, n));
  if (!comparison) {
    PlaceCurve(kTextPhaseCurve, kTextPhaseUnit, {phaseColour, scale.phaseStart, scale.phaseStep, 1, 0, 1}, freq, phase,
               points, false);
    PlaceCurve(kTextGainCurve, kTextGainUnit, {gainColour, scale.gainStart, scale.gainStep, 1, 1, 1}, freq, gain,
               points, true);
  } else {
    // The comparison shows what the main pair shows, without axes of its own.
    const CJadrCurve* mainPhase = m_graph->GetCurve(LanText(kTextPhaseCurve));
    const CJadrCurve* mainGain = m_graph->GetCurve(LanText(kTextGainCurve));
    PlaceCurve(kTextCmpPhaseCurve, kTextPhaseUnit,
               {phaseColour, scale.phaseStart, scale.phaseStep, mainPhase ? mainPhase->m_bVisible : 1, 0, 0}, freq,
               phase, points, false);
    PlaceCurve(kTextCmpGainCurve, kTextGainUnit,
               {gainColour, scale.gainStart, scale.gainStep, mainGain ? mainGain->m_bVisible : 1, 0, 0}, freq, gain,
               points, false);
  }
  FinishPlacing();
}

// Redraws the main pair with another smoothing ratio. It works only on curves that are already
// there, and an invalid ratio leaves them as they are.
void CMechAnalysisView::DoSmoothCurve(int ratio, const double* freq, const double* phase, const double* gain,
                                      double* outGain, double* outPhase, int n) {
  Trace(QStringLiteral("CMechAnalysisView::DoSmoothCurve"));
  CJadrCurve* phaseCurve = m_graph->GetCurve(LanText(kTextPhaseCurve));
  CJadrCurve* gainCurve = m_graph->GetCurve(LanText(kTextGainCurve));
  if (!phaseCurve || !gainCurve) return;
  const int points = std::clamp(std::min(m_nCount, n), 0, n);
  const double* shownPhase = nullptr;
  const double* shownGain = nullptr;
  if (!SmoothedValues(ratio, freq, phase, gain, outGain, outPhase, points, shownPhase, shownGain)) return;
  // The scale comes from the unsmoothed extremes, so the axes stay put while the ratio changes.
  const PairScale scale = ScaleOf(m_dPhaseMin, m_dPhaseMax, m_dGainMin, m_dGainMax);
  // A hidden curve keeps what it shows.
  const bool phaseShown = phaseCurve->m_bVisible != 0;
  const bool gainShown = gainCurve->m_bVisible != 0;
  // Read now because PlaceCurve removes and recreates the curve. The x axis flag may have moved
  // from gain to phase while gain was hidden.
  const int phaseXAxis = phaseCurve->m_bShowXAxis;
  const int gainXAxis = gainCurve->m_bShowXAxis;
  if (phaseShown)
    PlaceCurve(kTextPhaseCurve, kTextPhaseUnit, {m_crPhase, scale.phaseStart, scale.phaseStep, 1, phaseXAxis, 1}, freq,
               shownPhase, points, false);
  if (gainShown)
    PlaceCurve(kTextGainCurve, kTextGainUnit, {m_crGain, scale.gainStart, scale.gainStep, 1, gainXAxis, 1}, freq,
               shownGain, points, true);
  ShowStopPoint(IsChecked(kIdStopPoint));
  FinishPlacing();
}

// The comparison's counterpart to DoSmoothCurve. Without comparison curves it returns at once, so
// callers need not check whether one is loaded. Hidden curves are redrawn here as well, but stay
// hidden.
void CMechAnalysisView::DoSmoothCmpCurve(int ratio, const double* freq, const double* phase, const double* gain,
                                         double* outGain, double* outPhase, int n) {
  Trace(QStringLiteral("CMechAnalysisView::DoSmoothCmpCurve"));
  const CJadrCurve* phaseCurve = m_graph->GetCurve(LanText(kTextCmpPhaseCurve));
  const CJadrCurve* gainCurve = m_graph->GetCurve(LanText(kTextCmpGainCurve));
  if (!phaseCurve || !gainCurve) return;
  const int points = std::clamp(std::min(m_nCmpCount, n), 0, n);
  const double* shownPhase = nullptr;
  const double* shownGain = nullptr;
  if (!SmoothedValues(ratio, freq, phase, gain, outGain, outPhase, points, shownPhase, shownGain)) return;
  // Both pairs of curves share the main result's scale.
  const PairScale scale = ScaleOf(m_dPhaseMin, m_dPhaseMax, m_dGainMin, m_dGainMax);
  const int phaseVisible = phaseCurve->m_bVisible;
  const int gainVisible = gainCurve->m_bVisible;
  PlaceCurve(kTextCmpPhaseCurve, kTextPhaseUnit,
             {kCompareColour, scale.phaseStart, scale.phaseStep, phaseVisible, 0, 0}, freq, shownPhase, points, false);
  PlaceCurve(kTextCmpGainCurve, kTextGainUnit, {kCompareColour, scale.gainStart, scale.gainStep, gainVisible, 0, 0},
             freq, shownGain, points, false);
  FinishPlacing();
}

// Shows the cut-off last stored by TakeCutOff with one decimal, so 123.456 reads 123.5, or empties
// both fields. The mark in the graph follows the same switch.
void CMechAnalysisView::ShowStopPoint(bool show) {
  m_graph->m_bShowStopMark = show;
  if (show) {
    SetControlText(kIdCutFreq, QString::asprintf("%0.1lf", m_dCutFreq));
    SetControlText(kIdCutGain, QString::asprintf("%0.1lf", m_dCutGain));
  } else {
    SetControlText(kIdCutFreq, QString());
    SetControlText(kIdCutGain, QString());
  }
  m_graph->update();
}

// Draws the main pair afresh with the ratio in the edit. Both curves come out visible and gain
// carries the x axis, whatever was set before.
void CMechAnalysisView::ShowResult(ResultSet& set, int n) {
  Trace(QStringLiteral("CMechAnalysisView::DoSmoothCurve"));
  const int points = std::clamp(std::min(m_nCount, n), 0, n);
  const double* shownPhase = nullptr;
  const double* shownGain = nullptr;
  if (!SmoothedValues(SmoothEditValue(), set.freq.data(), set.phase.data(), set.gain.data(), set.smoothGain.data(),
                      set.smoothPhase.data(), points, shownPhase, shownGain)) {
    // No valid smoothing: the result as it is.
    ShowScopeData(set.freq.data(), set.phase.data(), set.gain.data(), m_dPhaseMin, m_dPhaseMax, m_dGainMin, m_dGainMax,
                  m_nCount, m_crPhase, m_crGain, false, n);
    return;
  }
  // The pair is drawn once, with the values it shows. The cut-off is the
  // shown gain's; where that never falls below the level, the result's.
  const PairScale scale = ScaleOf(m_dPhaseMin, m_dPhaseMax, m_dGainMin, m_dGainMax);
  // Needed only for smoothed gain. Without smoothing PlaceCurve searches the same array, and a
  // second pass would find the same point.
  if (shownGain != set.gain.data()) TakeCutOff(set.freq.data(), set.gain.data(), points);
  PlaceCurve(kTextPhaseCurve, kTextPhaseUnit, {m_crPhase, scale.phaseStart, scale.phaseStep, 1, 0, 1}, set.freq.data(),
             shownPhase, points, false);
  PlaceCurve(kTextGainCurve, kTextGainUnit, {m_crGain, scale.gainStart, scale.gainStep, 1, 1, 1}, set.freq.data(),
             shownGain, points, true);
  ShowStopPoint(IsChecked(kIdStopPoint));
  FinishPlacing();
}

// Takes the gain colour before the phase colour, while ShowScopeData takes phase first; both are
// COLORREF, so the compiler does not notice a swap. For the main result just set and n are used,
// as ShowResult reads the rest from the members.
void CMechAnalysisView::ShowSmoothScope(double phaseMin, double phaseMax, double gainMin, double gainMax, int count,
                                        COLORREF gainColour, COLORREF phaseColour, ResultSet& set, int n,
                                        bool comparison) {
  if (!comparison) {
    // The main result: the members hold what the file or the analysis gave.
    ShowResult(set, n);
    return;
  }
  ShowScopeData(set.freq.data(), set.phase.data(), set.gain.data(), phaseMin, phaseMax, gainMin, gainMax, count,
                phaseColour, gainColour, true, n);
  // Sets the view back to the whole plot, so the comparison appears unzoomed.
  m_graph->m_rcView = m_graph->m_rcPlot;
  m_graph->m_rcSavedView = m_graph->m_rcPlot;
  m_graph->update();
  // Has to follow ShowScopeData, because it returns when the comparison curves do not exist yet.
  // It redraws them smoothed and on the main pair's scale.
  DoSmoothCmpCurve(SmoothEditValue(), set.freq.data(), set.phase.data(), set.gain.data(), set.smoothGain.data(),
                   set.smoothPhase.data(), n);
}

// ---- controls ----------------------------------------------------------------------------------

void CMechAnalysisView::OnDeltaposSpinPh(int delta) {
  // The typed text is brought into range before the step is added, so the result is at most one
  // step outside. From 0 the down arrow gives -1: SmoothedValues refuses it, the curves stay as
  // they are, and the edit shows 0 again.
  const int position = std::clamp(SmoothEditValue(), 0, kMaxSmoothRatio);
  const int ratio = position + delta;
  m_dSmoothRatio = ratio;
  const int kind = CurrentKind();
  if (kind != kKindNone) {
    const int n = CapacityOf(kind);
    ResultSet& set = MainSet(kind);
    DoSmoothCurve(ratio, set.freq.data(), set.phase.data(), set.gain.data(), set.smoothGain.data(),
                  set.smoothPhase.data(), n);
    ResultSet& cmp = CompareSet(kind);
    DoSmoothCmpCurve(ratio, cmp.freq.data(), cmp.phase.data(), cmp.gain.data(), cmp.smoothGain.data(),
                     cmp.smoothPhase.data(), n);
  }
  // The spin moves as usual within its range.
  SetControlText(kIdSmoothEdit, QString::number(std::clamp(ratio, 0, kMaxSmoothRatio)));
}

// The cut-off display is for a main result standing alone. Without one, or with a comparison on
// the graph, the box is unchecked again.
void CMechAnalysisView::OnCheckShow() {
  const bool mainCurves = m_graph->GetCurve(LanText(kTextGainCurve)) || m_graph->GetCurve(LanText(kTextPhaseCurve));
  const bool cmpCurves =
      m_graph->GetCurve(LanText(kTextCmpGainCurve)) || m_graph->GetCurve(LanText(kTextCmpPhaseCurve));
  if (!mainCurves || cmpCurves) {
    SetChecked(kIdStopPoint, false);
    return;
  }
  ShowStopPoint(IsChecked(kIdStopPoint));
}

// Shows or hides the gain curves. Gain normally carries the x axis, so phase takes it over while
// gain is hidden and gives it back afterwards.
void CMechAnalysisView::OnBntYcxsZy() {
  CJadrCurve* gain = m_graph->GetCurve(LanText(kTextGainCurve));
  if (!gain) return;
  CJadrCurve* cmpGain = m_graph->GetCurve(LanText(kTextCmpGainCurve));
  CJadrCurve* phase = m_graph->GetCurve(LanText(kTextPhaseCurve));
  const bool cmpPhase = m_graph->GetCurve(LanText(kTextCmpPhaseCurve)) != nullptr;
  bool hide;
  if (!cmpGain) {
    hide = gain->m_bVisible != 0;
    gain->m_bVisible = hide ? 0 : 1;
    if (phase) phase->m_bShowXAxis = hide ? 1 : 0;
  } else {
    // The pair is hidden only if both are visible. If one is hidden, the click shows both, which
    // brings them back in step.
    hide = gain->m_bVisible && cmpGain->m_bVisible;
    gain->m_bVisible = cmpGain->m_bVisible = hide ? 0 : 1;
    if (phase && cmpPhase) phase->m_bShowXAxis = hide ? 1 : 0;
  }
  SetControlText(kIdGainShow, LanText(hide ? kTextHidden : kTextShown));
  m_graph->UpdateLayout();
  m_graph->update();
}

// Works like the gain switch, but without moving the x axis, which phase does not normally carry.
void CMechAnalysisView::OnBntYcxsXw() {
  CJadrCurve* phase = m_graph->GetCurve(LanText(kTextPhaseCurve));
  if (!phase) return;
  CJadrCurve* cmpPhase = m_graph->GetCurve(LanText(kTextCmpPhaseCurve));
  bool hide;
  if (!cmpPhase) {
    hide = phase->m_bVisible != 0;
    phase->m_bVisible = hide ? 0 : 1;
  } else {
    hide = phase->m_bVisible && cmpPhase->m_bVisible;
    phase->m_bVisible = cmpPhase->m_bVisible = hide ? 0 : 1;
  }
  SetControlText(kIdPhaseShow, LanText(hide ? kTextHidden : kTextShown));
  m_graph->UpdateLayout();
  m_graph->update();
}

// Reads both buttons whichever one changed. The members are set even with no curves on the graph,
// so the next result uses the new colours. Comparison curves keep kCompareColour.
LRESULT CMechAnalysisView::OnSelectColor() {
  m_crGain = static_cast<CColourButton*>(GetDlgItem(this, kIdGainColour))->Colour();
  m_crPhase = static_cast<CColourButton*>(GetDlgItem(this, kIdPhaseColour))->Colour();
  if (m_graph->CurveCount() > 0) {
    if (CJadrCurve* g = m_graph->GetCurve(LanText(kTextGainCurve))) g->m_crColor = m_crGain;
    if (CJadrCurve* p = m_graph->GetCurve(LanText(kTextPhaseCurve))) p->m_crColor = m_crPhase;
  }
  m_graph->update();
  return 0;
}

// A choice made with no curves on the graph is not passed on to it.
void CMechAnalysisView::OnSelchangeComboSfxz() {
  const bool any = m_graph->GetCurve(LanText(kTextGainCurve)) || m_graph->GetCurve(LanText(kTextPhaseCurve)) ||
                   m_graph->GetCurve(LanText(kTextCmpGainCurve)) || m_graph->GetCurve(LanText(kTextCmpPhaseCurve));
  if (!any) return;
  m_graph->m_nZoomAxis = LeadingInt(ControlText(kIdZoomAxis));
}

void CMechAnalysisView::OnBntShowCoordinate() {
  if (m_graph->CurveCount() == 0) return;
  const bool was = m_graph->m_bShowCoordinate;
  // The caption follows the new state, so it is chosen from the old one before the switch.
  SetControlText(kIdReadOut, LanText(was ? kTextReadOutOff : kTextReadOutOn));
  m_graph->SetShowCoordinate(!was);
  m_graph->update();
}

// ---- files -------------------------------------------------------------------------------------

QString CMechAnalysisView::ChooseFile(bool save, int titleText) {
  const QString title = LanText(titleText);
  if (Chooser()) return Chooser()(this, save, title);
  return DefaultChooseFile(this, save, title);
}

void CMechAnalysisView::OnBntSaveScopeData() {
  // Either main curve is enough to save; comparison curves alone are not.
  if (!m_graph->GetCurve(LanText(kTextGainCurve)) && !m_graph->GetCurve(LanText(kTextPhaseCurve))) return;
  const QString path = ChooseFile(true, kTextSaveTitle);
  if (path.isEmpty()) return;
  if (QFileInfo::exists(path) &&
      TextBox(this, kTextOverwrite, LanText(kTextOverwriteCaption), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  SaveResultTo(path);
}

bool CMechAnalysisView::SaveResultTo(const QString& path) {
  const int dot = path.lastIndexOf('.');
  const QString ext = dot < 0 ? QString() : path.mid(dot).toLower();
  if (ext == QLatin1String(".bmp")) return m_graph->SaveAsBmp(path);
  if (ext != QLatin1String(".msf")) {
    TextBox(this, kTextUnknownFileKind, QString(), MB_OK | MB_ICONERROR);
    return false;
  }
  const int kind = CurrentKind();
  if (kind == kKindNone) return false;
  mechkit::tagMechCurveHeader h;
  HeaderParams(kind, h.para1, h.para2);
  // Limited to the capacity, because the writer takes this many rows from arrays of that size.
  h.count = std::clamp(m_nCount, 0, CapacityOf(kind));
  h.gainMax = m_dGainMax;
  h.gainMin = m_dGainMin;
  h.phaseMax = m_dPhaseMax;
  h.phaseMin = m_dPhaseMin;
  h.cutGain = m_dCutGain;
  h.cutFreq = m_dCutFreq;
  // The rows are the unsmoothed values, so a file can be smoothed again with another ratio after
  // loading. The cut-off in the header, however, is the one last shown.
  const ResultSet& set = MainSet(kind);
  QString error;
  if (!mechkit::WriteMechCurveFile(path, h, set.freq.data(), set.phase.data(), set.gain.data(), &error)) {
    TextBox(this, kTextCannotOpen, QString(), MB_OK | MB_ICONERROR,
            LanText(kTextCannotOpen) + QStringLiteral("\n") + LanText(kTextSaveFailed).arg(error));
    return false;
  }
  return true;
}

void CMechAnalysisView::OnBntScopeLoad() {
  SetControlText(kIdGainShow, LanText(kTextShown));
  SetControlText(kIdPhaseShow, LanText(kTextShown));
  SetControlText(kIdReadOut, LanText(kTextReadOutOff));
  const QString path = ChooseFile(false, kTextLoadTitle);
  if (path.isEmpty()) return;
  LoadFile(path, false);
}

// Loads a file as the main result or as a comparison. A main file may switch the page to another
// rig type; a comparison has to match the type already set.
bool CMechAnalysisView::LoadFile(const QString& path, bool comparison) {
  const int type = mechkit::MechCurveFileType(path);
  if (type < 0) {
    TextBox(this, kTextCannotOpen, QString(), MB_OK);
    return false;
  }
  const QString title = QFileInfo(path).fileName();
  if (!comparison) {
    // Set before the data is shown, because ReferenceLevel depends on it when the cut-off is
    // searched.
    m_nRigType = type;
    SetCurrRigType(type);
    // Clears the titles and all curves, so an earlier comparison goes as well.
    ClearGraph();
    const int kind = KindOfFileType(type);
    if (kind == kKindNone) return false;
    return LoadFileToData(path, title, kind, false);
  }
  Trace(QStringLiteral("CMechAnalysisView::OnBntWaveCompare"));
  // Checked before anything on the page changes, so a refused file leaves the graph, its titles
  // and the cut-off display as they were.
  if (type != m_nRigType) {
    RefuseComparison();
    return false;
  }
  // The cut-off display does not go with a comparison; OnCheckShow keeps to the same rule.
  SetChecked(kIdStopPoint, false);
  ShowStopPoint(false);
  m_graph->SetTitle2(QString(), 0, 0);
  const int kind = CurrentKind();
  if (kind == kKindNone) return false;
  return LoadFileToData(path, title, kind, true);
}

bool CMechAnalysisView::LoadFileToData(const QString& path, const QString& title, int kind, bool comparison) {
  const int n = CapacityOf(kind);
  ResultSet& set = comparison ? CompareSet(kind) : MainSet(kind);
  // Old rows are cleared first, so a shorter file leaves none of them behind its own.
  set.ClearFrom(0);
  // The members that hold the header of the result or of the comparison.
  const HeaderFields held = comparison ? HeaderFields{&m_nCmpMark,     &m_nCmpCount,    &m_dCmpGainMax, &m_dCmpGainMin,
                                                      &m_dCmpPhaseMax, &m_dCmpPhaseMin, &m_dCmpCutGain, &m_dCmpCutFreq}
                                       : HeaderFields{&m_nSampleRate, &m_nCount,    &m_dGainMax, &m_dGainMin,
                                                      &m_dPhaseMax,   &m_dPhaseMin, &m_dCutGain, &m_dCutFreq};
  // The header starts from the values now held and is read into this local copy. The members are
  // written back only once the read has succeeded.
  mechkit::tagMechCurveHeader h;
  h.mark = *held.mark;
  h.count = *held.count;
  h.gainMax = *held.gainMax;
  h.gainMin = *held.gainMin;
  h.phaseMax = *held.phaseMax;
  h.phaseMin = *held.phaseMin;
  h.cutGain = *held.cutGain;
  h.cutFreq = *held.cutFreq;
  if (comparison) {
    h.para1 = m_nCmpPara1;
    h.para2 = m_nCmpPara2;
  } else {
    HeaderParams(kind, h.para1, h.para2);
  }
  // n is the capacity of the arrays and the limit on the rows the reader may store.
  const int read = mechkit::ReadMechCurveFile(path, h, set.freq.data(), set.phase.data(), set.gain.data(), n);
  set.filled = std::clamp(h.count, 0, n);  // the rows read, and the part of a row a short file ends in
  if (read != 0) {
    TextBox(this, kTextCannotOpen, QString(), MB_OK);
    return false;
  }
  *held.mark = h.mark;
  *held.count = h.count;
  *held.gainMax = h.gainMax;
  *held.gainMin = h.gainMin;
  *held.phaseMax = h.phaseMax;
  *held.phaseMin = h.phaseMin;
  *held.cutGain = h.cutGain;
  *held.cutFreq = h.cutFreq;
  if (comparison) {
    m_nCmpPara1 = h.para1;
    m_nCmpPara2 = h.para2;
    m_graph->SetTitle2(title, h.para1, h.para2);
    ShowSmoothScope(h.phaseMin, h.phaseMax, h.gainMin, h.gainMax, h.count, kCompareColour, kCompareColour, set, n,
                    true);
  } else {
    // The page takes over the two parameters before the title and the curves are drawn.
    TakeLoadedParams(kind, h.para1, h.para2);
    m_graph->SetTitle1(title, h.para1, h.para2);
    ShowSmoothScope(h.phaseMin, h.phaseMax, h.gainMin, h.gainMax, h.count, m_crGain, m_crPhase, set, n, false);
  }
  return true;
}

void CMechAnalysisView::OnBntWaveCompare() {
  Trace(QStringLiteral("CMechAnalysisView::OnBntWaveCompare"));
  if (m_graph->CurveCount() == 0) {
    TextBox(this, kTextNoCurves, QString(), MB_OK);
    return;
  }
  const QString path = ChooseFile(false, kTextLoadTitle);
  if (path.isEmpty()) return;
  LoadFile(path, true);
}

void CMechAnalysisView::OnBntCancelCmp() {
  // A main pair makes two curves and a comparison brings them to four, so fewer than three means
  // there is nothing to cancel.
  if (m_graph->CurveCount() < 3) return;
  m_graph->SetTitle2(QString(), 0, 0);
  // Everything is removed and the main pair is drawn again from its arrays, so no file or analysis
  // is needed.
  m_graph->RemoveAllCurves();
  const int kind = CurrentKind();
  if (kind != kKindNone)
    ShowSmoothScope(m_dPhaseMin, m_dPhaseMax, m_dGainMin, m_dGainMax, m_nCount, m_crGain, m_crPhase, MainSet(kind),
                    CapacityOf(kind), false);
  Trace(QStringLiteral("CMechAnalysisView::OnBntCancelCmp"));
}

// ---- moving the curves -------------------------------------------------------------------------

namespace {
// Moves curves by changing the lower end of their y axis: lowering it by 5 raises the curve by 5
// units. The data stays as it is. Main and comparison curve move together, and a name without a
// curve is skipped.
void Shift(CJadrGraph* g, const QString& a, const QString& b, float by) {
  for (const QString& name : {a, b})
    if (CJadrCurve* c = g->GetCurve(name)) c->m_fYMin -= by;
  g->update();
}
}  // namespace

void CMechAnalysisView::BntZyUp() { Shift(m_graph, LanText(kTextGainCurve), LanText(kTextCmpGainCurve), kCurveShift); }
void CMechAnalysisView::BntZyDown() {
  Shift(m_graph, LanText(kTextGainCurve), LanText(kTextCmpGainCurve), -kCurveShift);
}
void CMechAnalysisView::BntXwUp() {
  Shift(m_graph, LanText(kTextPhaseCurve), LanText(kTextCmpPhaseCurve), kCurveShift);
}
void CMechAnalysisView::BntXwDown() {
  Shift(m_graph, LanText(kTextPhaseCurve), LanText(kTextCmpPhaseCurve), -kCurveShift);
}
void CMechAnalysisView::BntZyLeft() { m_graph->ScrollView(0, kScrollStep); }
void CMechAnalysisView::BntZyRight() { m_graph->ScrollView(0, -kScrollStep); }
// Drops the zoom by setting both the current and the saved view to the whole plot.
void CMechAnalysisView::ButtonCanclZoom() {
  m_graph->m_rcView = m_graph->m_rcPlot;
  m_graph->m_rcSavedView = m_graph->m_rcPlot;
  m_graph->update();
}

// ---- messages ----------------------------------------------------------------------------------

LRESULT CMechAnalysisView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Sent by a colour button once a colour has been chosen. The handler reads both buttons itself,
  // so the id in wParam is not needed.
  if (msg == kMsgColourChosen) return OnSelectColor();
  // Answered here and not passed on to CDialog.
  if (msg == kMsgUpdateProgress) return 0;
  // The clicks that RouteClicksAsCommands turns into commands arrive here, with the control id in
  // the low word. An id not listed goes on to CDialog.
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kIdSave: OnBntSaveScopeData(); return 0;
      case kIdLoad: OnBntScopeLoad(); return 0;
      case kIdCompare: OnBntWaveCompare(); return 0;
      case kIdCancelCompare: OnBntCancelCmp(); return 0;
      case kIdReadOut: OnBntShowCoordinate(); return 0;
      case kIdGainShow: OnBntYcxsZy(); return 0;
      case kIdPhaseShow: OnBntYcxsXw(); return 0;
      case kIdStopPoint: OnCheckShow(); return 0;
      case kIdStart: OnBntStartTest(); return 0;
      case kIdStop: OnBntEndTest(); return 0;
      case kIdClosedLoop: OnBnClickedRadioSpeedBhtz(); return 0;
      case kIdOpenLoop: OnBnClickedRadioZjSpeedSp(); return 0;
      default: break;
    }
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}
