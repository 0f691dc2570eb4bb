/*
 * Runs a strip of icon buttons, plus an optional text button, that switch display modes of a
 * waveform graph. The constructor builds one slot per configured entry; button notifications reach
 * OnMessage, which maps the control id to a tool kind and hands it to Run. The toggles read the
 * current state from the graph rather than keeping a copy, set the opposite, then bring the button
 * looks into line. File tools, the whole-record change and the text button are passed on through
 * callbacks. The file dialog can be replaced by an installed chooser function.
 */
#include "scopebase/toolstrip.h"

#include <QFileDialog>
#include <QPainter>

#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

struct KindLook {
  int kind;
  int picture;  // GetOscIconPath index of the normal picture; the selected one follows
  int tip;      // tool-tip text number (0: the literal below)
  const char* literalTip;
};
// Each picture number stands for a pair: TOOL_ZOOM has 6, so 6 is its normal look and 7 its
// selected one. TOOL_MOVE and TOOL_WHOLE share the pair 8 and 9.
constexpr KindLook kLooks[] = {
    {TOOL_OPEN, 0, 430, nullptr},    {TOOL_SAVE, 2, 431, nullptr},     {TOOL_BITMAP, 4, 432, nullptr},
    {TOOL_ZOOM, 6, 433, nullptr},    {TOOL_MOVE, 8, 434, nullptr},     {TOOL_TIP, 10, 435, nullptr},
    {TOOL_MARK, 14, 436, nullptr},   {TOOL_CURSOR, 16, 437, nullptr},  {TOOL_POINT, 12, 438, nullptr},
    {TOOL_WHOLE, 8, 55130, nullptr}, {TOOL_COMPARE, 24, 482, nullptr}, {TOOL_NO_COMPARE, 26, 483, nullptr},
    {TOOL_FFT, 32, 0, "FFT"},
};
const KindLook* LookOf(int kind) {
  for (const KindLook& l : kLooks) {
    if (l.kind == kind) return &l;
  }
  return nullptr;
}
constexpr int kTitleSave = 253;
constexpr int kTextButtonFont = 12;
constexpr const char* kTextButtonFace = "宋体";

// The static sits inside the function, so it is built on first use and SetChooser works even
// during static initialisation.
ScopeFileDialog::Chooser& CurrentChooser() {
  static ScopeFileDialog::Chooser chooser;
  return chooser;
}

}  // namespace

namespace ScopeFileDialog {
// An installed chooser replaces the dialog completely and gets the same arguments. From the
// dialog, an empty string means that nothing was chosen, so callers must test for it.
QString Ask(QWidget* parent, bool save, const QString& title, const QString& folder, const QString& filter,
            const QString& defaultSuffix) {
  if (CurrentChooser()) return CurrentChooser()(parent, save, title, folder, filter, defaultSuffix);
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving has to accept a name that does not exist yet, while opening needs an existing file.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}
// Passing an empty function brings the built-in dialog back, since Ask tests the chooser before
// calling it.
void SetChooser(Chooser chooser) { CurrentChooser() = std::move(chooser); }
}  // namespace ScopeFileDialog

// The tools use the graph pointer without a null test, so it must stay valid as long as a tool can
// run. The buttons are children of this widget and Qt deletes them with it.
CScopeToolStrip::CScopeToolStrip(QWidget* parent, CWaveViewAPI* graph, const std::vector<TOOL_ENTRY>& tools,
                                 const TOOL_STRIP_RULES& rules)
    : QWidget(parent), graph_(graph), rules_(rules) {
  for (const TOOL_ENTRY& e : tools) {
    Slot s;
    s.entry = e;
    // A separator keeps a null button, so code that walks the slots has to test the button or the
    // kind first.
    if (e.kind != TOOL_SEPARATOR) {
      s.button = new CIconButton(this, e.id);
      if (const KindLook* look = LookOf(e.kind)) {
        s.button->setToolTip(look->literalTip ? QString::fromUtf8(look->literalTip) : LanText(look->tip));
        s.button->SetIconFiles(GetOscIconPath(look->picture), GetOscIconPath(look->picture + 1));
      }
      s.button->setVisible(!e.hidden);
    }
    slots_.push_back(s);
  }
  if (rules_.textButtonId != 0) {
    text_ = new CZelkButton(this, rules_.textButtonId);
    ApplyOscButtonStyle(text_);
    text_->SetTextFont(kTextButtonFont, QString::fromUtf8(kTextButtonFace));
  }
  resize(600, 30);
}

CScopeToolStrip::~CScopeToolStrip() = default;

// The first match wins if a kind is listed twice. The result points into slots_, so adding slots
// later would invalidate it.
const CScopeToolStrip::Slot* CScopeToolStrip::Find(int kind) const {
  for (const Slot& s : slots_) {
    if (s.entry.kind == kind && s.button) return &s;
  }
  return nullptr;
}

CIconButton* CScopeToolStrip::Tool(int kind) const {
  const Slot* s = Find(kind);
  return s ? s->button : nullptr;
}

int CScopeToolStrip::ToolId(int kind) const {
  const Slot* s = Find(kind);
  return s ? s->entry.id : 0;
}

void CScopeToolStrip::SetText(const QString& text) {
  if (text_) text_->setText(text);
}

// Does nothing when the strip has no such tool, so the toggles can set the look of a kind without
// checking that it was configured.
void CScopeToolStrip::Look(int kind, bool on) {
  if (CIconButton* b = Tool(kind)) b->SetPressedLook(on);
}

void CScopeToolStrip::EnableTool(int kind, bool enable) {
  if (CIconButton* b = Tool(kind)) b->setEnabled(enable);
}

void CScopeToolStrip::Run(int kind) {
  switch (kind) {
    case TOOL_OPEN:
    case TOOL_SAVE:
    case TOOL_COMPARE:
    case TOOL_NO_COMPARE:
      if (onFileTool) onFileTool(kind);
      break;
    case TOOL_BITMAP: SaveBitmap(); break;
    case TOOL_ZOOM: ToggleZoom(); break;
    case TOOL_MOVE: ToggleMove(); break;
    case TOOL_TIP: ToggleTip(); break;
    case TOOL_MARK: ToggleMark(); break;
    case TOOL_CURSOR: ShowCursors(); break;
    case TOOL_POINT: TogglePoint(); break;
    case TOOL_WHOLE: ToggleWhole(); break;
    case TOOL_FFT: ToggleFFT(); break;
    default: break;
  }
}

// Zoom, move and FFT exclude each other. If move is on and zoom is pressed, drag zoom becomes 1,
// the move type goes to 0 and the move button is released. Switching zoom off leaves the other two
// alone.
void CScopeToolStrip::ToggleZoom() {
  const bool on = !graph_->IsDragZoomEnable();
  graph_->SetDragZoom(on ? 1 : 0);
  Look(TOOL_ZOOM, on);
  if (on && graph_->IsMoveEnable()) {
    graph_->SetMoveType(0);
    Look(TOOL_MOVE, false);
  }
  if (on && graph_->IsFFTEnable()) {
    graph_->SetFFT(0);
    Look(TOOL_FFT, false);
  }
}

void CScopeToolStrip::ToggleMove() {
  const bool on = !graph_->IsMoveEnable();
  graph_->SetMoveType(on ? 1 : 0);
  Look(TOOL_MOVE, on);
  if (on && graph_->IsDragZoomEnable()) {
    graph_->SetDragZoom(0);
    Look(TOOL_ZOOM, false);
  }
  if (on && graph_->IsFFTEnable()) {
    graph_->SetFFT(0);
    Look(TOOL_FFT, false);
  }
}

void CScopeToolStrip::ToggleFFT() {
  const bool on = !graph_->IsFFTEnable();
  graph_->SetFFT(on ? 1 : 0);
  Look(TOOL_FFT, on);
  if (on && graph_->IsMoveEnable()) {
    graph_->SetMoveType(0);
    Look(TOOL_MOVE, false);
  }
  if (on && graph_->IsDragZoomEnable()) {
    graph_->SetDragZoom(0);
    Look(TOOL_ZOOM, false);
  }
}

void CScopeToolStrip::ToggleTip() {
  const bool on = !graph_->IsShowTip();
  graph_->ShowTip(on ? 1 : 0);
  Look(TOOL_TIP, on);
  if (on && rules_.tipCursorExclusive && graph_->IsShowCursor()) graph_->ShowCursor(0);
}

void CScopeToolStrip::ToggleMark() {
  const bool on = !graph_->IsShowMark();
  graph_->ShowMark(on ? 1 : 0);
  Look(TOOL_MARK, on);
}

// Sets both states without reading them first, so graph and buttons agree afterwards whatever they
// showed before.
void CScopeToolStrip::TipAndMarkOff() {
  graph_->ShowTip(0);
  Look(TOOL_TIP, false);
  graph_->ShowMark(0);
  Look(TOOL_MARK, false);
}

void CScopeToolStrip::TogglePoint() {
  const bool on = !graph_->IsShowPoint();
  graph_->ShowPoint(on ? 1 : 0);
  Look(TOOL_POINT, on);
}

void CScopeToolStrip::ToggleWhole() {
  const bool on = !graph_->IsShowAll();
  graph_->ShowAll(on ? 1 : 0);
  Look(TOOL_WHOLE, on);
  // Called after the graph has changed, so the receiver already sees the new state.
  if (onWholeRecord) onWholeRecord(on);
}

// Only switches cursors on; a second press returns early. With tipCursorExclusive set, the tip
// gives way here just as the cursors give way in ToggleTip.
void CScopeToolStrip::ShowCursors() {
  if (graph_->IsShowCursor()) return;
  graph_->ShowCursor(1);
  if (rules_.tipCursorExclusive && graph_->IsShowTip()) {
    graph_->ShowTip(0);
    Look(TOOL_TIP, false);
  }
}

void CScopeToolStrip::ResetCursorButton() { Look(TOOL_CURSOR, false); }

void CScopeToolStrip::SaveBitmap() {
  const QString path = ScopeFileDialog::Ask(this, true, LanText(kTitleSave), QString(), "BMP Files(*.bmp)", "bmp");
  if (!path.isEmpty()) SaveBitmapTo(path);
}

// The suffix test ignores case: "a.BMP" is accepted and "a.png" refused. True means that the graph
// was asked to save, not that the write succeeded.
bool CScopeToolStrip::SaveBitmapTo(const QString& path) {
  if (!path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) return false;
  graph_->SaveAsBmpFile(path);
  return true;
}

LRESULT CScopeToolStrip::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_ZELK_NOTIFY && msg != WM_ZELK_BUTTON_UP) return 0;
  const int id = static_cast<int>(wParam);
  // A tool button posts both; the notification runs it once.
  if (msg == WM_ZELK_NOTIFY) {
    for (const Slot& s : slots_) {
      if (s.button && s.entry.id == id) {
        Run(s.entry.kind);
        // Returning here means a tool takes precedence over the text button if both have the same
        // id.
        return 0;
      }
    }
  }
  if (text_ && id == rules_.textButtonId && msg == WM_ZELK_NOTIFY && onTextButton) onTextButton();
  return 0;
}

// Hidden buttons still take up their step, so showing one later does not move its neighbours.
void CScopeToolStrip::LayoutControls() {
  int x = rules_.firstX;
  int placed = 0;
  for (Slot& s : slots_) {
    if (s.entry.kind == TOOL_SEPARATOR) {
      x += rules_.separatorGap;
      continue;
    }
    s.button->setGeometry(x, 2, kButtonSize, kButtonSize);
    ++placed;
    x += kStep;
    // Separators do not count towards extraGapAfter. With a value of 3, the gap comes after the
    // third button; with 0 it never comes, because placed is already 1 at the first test.
    if (placed == rules_.extraGapAfter) x += rules_.extraGap;
  }
  // Measured from the right edge, so the text button has to be placed again after each resize.
  if (text_) text_->setGeometry(width() - kTextButtonRight, 2, kTextButtonWidth, kButtonSize);
}

void CScopeToolStrip::resizeEvent(QResizeEvent*) {
  LayoutControls();
  update();
}

void CScopeToolStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}
