/*
 * Builds and runs the four modal editors that show a parameter value as bits, digits or bits of
 * digits. Each constructor creates the fixed controls in dialog units, OnInitDialog fills in the
 * texts and splits the code's amend value over the boxes, and OnOK hands the box states to an
 * assembling function of editorvalues. Finish is the common end of the four OnOK methods: it
 * stores the result in the code and closes the dialog. The digit editors set base_ in
 * OnInitDialog, and both the splitting and the assembling depend on it. ForDisplayType is the
 * factory that picks the class.
 */
#include "codeeditors.h"

#include <QApplication>
#include <QKeyEvent>

#include "editorvalues.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "winui/msgbox.h"

using namespace editorvalues;

namespace {

// Texts of the editors.
constexpr int kGroupText = 373;
constexpr int kNameText = 374;
constexpr int kNumberText = 375;
constexpr int kChangeText = 376;
constexpr int kDefaultText = 377;
constexpr int kRangeText = 169;
constexpr int kOkText = 378;
constexpr int kCancelText = 379;
constexpr int kNotSettableText = 380;
constexpr int kFirstPlaceText = 381;  // 381 + place: units .. ten-thousands
constexpr int kContentsText = 20006;
constexpr int kBitCaptionText = 20024;
constexpr int kSegmentCaptionText = 20025;
constexpr int kFirstChangeAttrText = 356;  // 356, 357, 358 for change attributes 0, 1, 2

constexpr int kFrameId = 4020;  // the frame the choice boxes sit in, and the first box id
constexpr int kBoxHeight = 42;  // pixels of one choice box (caption over list)
constexpr int kBoxRowTop = 15;  // first row below the frame's top
constexpr int kFirstBitBoxId = 1430;
constexpr int kSb1Option = 10;  // the option kind of a settable bit
constexpr int kSp3BitKind = 1;  // a sub-option that is a bit of the digit

// "value:text" of an entry (the value alone when the entry has no text).
QString EntryText(const tagParamOption& o) {
  return o.text.isEmpty() ? QString::number(o.value) : QStringLiteral("%1:%2").arg(o.value).arg(o.text);
}

// The rectangle of choice box `k` in a frame of two columns.
QRect TwoColumnBox(const QRect& frame, int k) {
  // The 16 pixels are a margin of 8 on each side, and c is the pitch of a column. In a frame 316
  // wide c is 150, so the columns start at left + 8 and left + 158 and a box is 142 wide. Box 3
  // falls in the right column of the second row, at top + 15 + 42 = top + 57. Rows are not limited
  // to the height of the frame.
  const int c = (frame.width() - 16) / 2;
  return QRect(frame.left() + 8 + (k % 2) * c, frame.top() + kBoxRowTop + (k / 2) * kBoxHeight, c - 8, kBoxHeight);
}

// What each box adds to the value: its position and its selected entry's value.
std::vector<BoxChoice> Choices(const std::vector<CComplexCombox*>& boxes) {
  std::vector<BoxChoice> choices;
  for (CComplexCombox* box : boxes) {
    // A box without a selection keeps its position but carries no value, so the assembling
    // functions skip it instead of reading a value that was never chosen.
    BoxChoice c{box->position, std::nullopt};
    if (box->HasSelection()) c.value = box->GetSelectedValue();
    choices.push_back(c);
  }
  return choices;
}

}  // namespace

// The code is held by plain pointer and not owned: it must outlive the dialog. It must not be null
// either, since OnInitDialog and Finish use it unchecked.
CCodeEditorDlg::CCodeEditorDlg(CFunCode* code, QWidget* parent) : CDialog(parent), code_(code) { setModal(true); }

CCodeEditorDlg::~CCodeEditorDlg() = default;

// Must accept exactly the types for which ForDisplayType makes a dialog. A type added to one and
// not the other would either promise an editor that comes back null or hide one that exists.
bool CCodeEditorDlg::HasEditor(int displayType) {
  return displayType == 2 || displayType == 3 || (displayType >= 25 && displayType <= 32);
}

// Types 2 and 3 get the bit editors, 25 to 30 the digit editor, and 31 and 32 the editor with bits
// per digit; a null code or another type gives null. The caller owns the dialog returned.
std::unique_ptr<CCodeEditorDlg> CCodeEditorDlg::ForDisplayType(CFunCode* code, QWidget* parent) {
  if (!code) return nullptr;
  const int t = code->displayType;
  if (t == 2) return std::make_unique<CSB1Dlg>(code, parent);
  if (t == 3) return std::make_unique<CSB2Dlg>(code, parent);
  if (t >= 25 && t <= 30) return std::make_unique<CSP2Dlg>(code, parent);
  if (t == 31 || t == 32) return std::make_unique<CSP3Dlg>(code, parent);
  return nullptr;
}

// Gives null when the id is absent or belongs to a widget that is not a QLabel. The OnInitDialog
// methods use the result unchecked, so each id they name has to stand in the kTexts table of their
// constructor.
QLabel* CCodeEditorDlg::Static(int id) const { return qobject_cast<QLabel*>(GetDlgItem(this, id)); }

// The new label is a child of the dialog, which deletes it; the pointer returned is for use only.
// Word wrap lets long names and the bit list run over several lines.
QLabel* CCodeEditorDlg::AddStatic(int id, int x, int y, int w, int h, bool rightAligned) {
  auto* s = new QLabel(this);
  SetDlgCtrlID(s, id);
  s->setAlignment((rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  s->setWordWrap(true);
  PlaceInDialogUnits(s, x, y, w, h);
  return s;
}

CStaX* CCodeEditorDlg::AddLabel(int id, int x, int y, int w, int h) {
  auto* s = new CStaX(this);
  SetDlgCtrlID(s, id);
  s->setAlignment(Qt::AlignRight | Qt::AlignTop);
  PlaceInDialogUnits(s, x, y, w, h);
  return s;
}

void CCodeEditorDlg::AddTexts(std::span<const PlacedText> texts) {
  for (const PlacedText& t : texts) {
    // The `label` flag separates the fixed captions, which SetLabelTexts fills later, from the
    // statics that receive the data of the code.
    if (t.label) AddLabel(t.id, t.x, t.y, t.w, t.h);
    else AddStatic(t.id, t.x, t.y, t.w, t.h);
  }
}

// Both buttons are placed on one row at height y. They stay reachable as ok_ and cancel_, so a
// derived constructor can move one afterwards.
void CCodeEditorDlg::AddButtons(int okX, int cancelX, int y, int w, int h) {
  ok_ = new QPushButton(LanText(kOkText), this);
  SetDlgCtrlID(ok_, IDC_OK);
  ok_->setDefault(true);
  PlaceInDialogUnits(ok_, okX, y, w, h);
  win::RouteClicksAsCommands(ok_);
  cancel_ = new QPushButton(LanText(kCancelText), this);
  SetDlgCtrlID(cancel_, IDC_CANCEL);
  PlaceInDialogUnits(cancel_, cancelX, y, w, h);
  win::RouteClicksAsCommands(cancel_);
}

void CCodeEditorDlg::SetLabelTexts(std::initializer_list<std::pair<int, int>> labels) {
  for (auto [id, textNumber] : labels) {
    // An id without a label is passed over silently, so a wrong id here shows up only as a caption
    // that stays empty.
    if (QLabel* l = Static(id)) l->setText(LanText(textNumber) + QLatin1Char(':'));
  }
}

// The three texts are numbered consecutively, so attribute 2 reads text 358. An attribute outside
// 0 to 2 gives an empty string instead of an unrelated text.
QString CCodeEditorDlg::ChangeAttrText() const {
  const int a = code_->changeAttr;
  return a >= 0 && a <= 2 ? LanText(kFirstChangeAttrText + a) : QString();
}

// The search is recursive but finds only the children that exist at this moment. OnInitDialog
// therefore calls it last, after the choice boxes are made; a box created later would still react
// to the space bar.
void CCodeEditorDlg::SwallowKeysInChildren() {
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// Returning true ends the event before the child sees it. Stopping the press is enough for a check
// box, because Qt toggles it on the release only if the press was taken first.
bool CCodeEditorDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Space) return true;
  }
  return CDialog::eventFilter(watched, event);
}

// Handles the same two keys when the dialog itself receives them, where no event filter is
// installed. Accepting the event keeps it from travelling on to the parent widget.
void CCodeEditorDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Space) {
    e->accept();
    return;
  }
  CDialog::keyPressEvent(e);
}

// The amend value is written before EndDialog, so it is in place when DoModal returns to the
// caller. `value` holds the same 32 bits read as signed: an assembled 0xFFFFFFFF appears there as
// -1.
void CCodeEditorDlg::Finish(unsigned assembled) {
  value = static_cast<int>(assembled);
  code_->SetAmendValue(assembled);
  EndDialog(IDOK);
}

// ---- CSB1Dlg -------------------------------------------------------------------

CSB1Dlg::CSB1Dlg(CFunCode* code, QWidget* parent) : CCodeEditorDlg(code, parent) {
  SetDialogUnitSize(415, 239);
  // Apart from the order of the rows, entries come in pairs: a caption (true) and, to its right,
  // the static for the data (false). The ids are the ones OnInitDialog looks up.
  static const PlacedText kTexts[] = {
      {2004, true, 0, 9, 60, 17},      {2009, false, 64, 9, 57, 17},  {2005, true, 126, 9, 65, 17},
      {2010, false, 195, 9, 78, 17},   {2006, true, 257, 9, 47, 17},  {2011, false, 311, 9, 96, 17},
      {2007, true, 7, 39, 56, 17},     {2012, false, 65, 39, 65, 17}, {1156, true, 133, 39, 58, 17},
      {2013, false, 195, 39, 212, 26},
  };
  AddTexts(kTexts);
  auto* frame = new QGroupBox(this);
  SetDlgCtrlID(frame, 2008);
  PlaceInDialogUnits(frame, 6, 71, 394, 134);
  // Top edges of the eight rows, used by both columns. Bit 9 goes to x = 203 and kRows[1] = 93,
  // beside bit 1.
  static const int kRows[8] = {78, 93, 109, 124, 139, 154, 169, 184};
  for (int i = 0; i < kBitCount; ++i) {
    // This text remains on a box that no option describes; OnInitDialog replaces it for the
    // others.
    auto* box = new QCheckBox(QStringLiteral("Bit%1: ").arg(i), this);
    SetDlgCtrlID(box, kFirstBox + i);
    PlaceInDialogUnits(box, i < 8 ? 11 : 203, kRows[i % 8], 192, 16);
    boxes_.push_back(box);
  }
  AddButtons(103, 222, 224, 81, 15);
}

BOOL CSB1Dlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowTitle(LanText(kBitCaptionText));
  SetLabelTexts(
      {{2004, kGroupText}, {2005, kNameText}, {2006, kNumberText}, {2007, kChangeText}, {1156, kDefaultText}});
  static_cast<QGroupBox*>(GetDlgItem(this, 2008))->setTitle(LanText(kContentsText));
  // Start from all boxes disabled, so that only a box whose option is of the settable kind can be
  // changed by the user.
  for (QCheckBox* b : boxes_) b->setEnabled(false);
  Static(2009)->setText(code_->groupName);
  Static(2010)->setText(code_->name);
  Static(2011)->setText(code_->number);
  Static(2012)->setText(ChangeAttrText());
  Static(2013)->setText(DefaultBitsText(static_cast<unsigned>(code_->defaultValue)));
  // Option i labels box i; options beyond the sixteenth name no box.
  const auto& options = code_->options;
  if (options.size() > static_cast<size_t>(kBitCount)) {
    CLog::Instance()->Info(
        QString("bit editor: %1 has %2 options; the first 16 are shown").arg(code_->number).arg(options.size()));
  }
  for (size_t i = 0; i < options.size() && i < static_cast<size_t>(kBitCount); ++i) {
    // The index of the option picks the box, while options[i].value appears only in the caption.
    // The options therefore have to be listed in bit order, without gaps, for caption and box to
    // agree.
    QCheckBox* box = boxes_[i];
    if (options[i].kind == kSb1Option) {
      box->setText(QStringLiteral("Bit%1:%2").arg(options[i].value).arg(options[i].text));
      box->setEnabled(true);
    } else {
      box->setText(LanText(kNotSettableText));
    }
  }
  const unsigned amend = code_->GetAmendValue();
  // The disabled boxes are set as well. OnOK reads all sixteen, so a bit that cannot be set goes
  // back with the state it had in the amend value.
  for (int i = 0; i < kBitCount; ++i) boxes_[static_cast<size_t>(i)]->setChecked(BitOf(amend, i) != 0);
  SwallowKeysInChildren();
  return TRUE;
}

// The vector index is the bit number, because boxes_ was filled from bit 0 upwards. With boxes 0
// and 3 checked the result is 1 + 8 = 9.
void CSB1Dlg::OnOK() {
  std::vector<bool> checked;
  for (QCheckBox* b : boxes_) checked.push_back(b->isChecked());
  Finish(AssembleCheckedBits(checked));
}

// ---- CSB2Dlg -------------------------------------------------------------------

CSB2Dlg::CSB2Dlg(CFunCode* code, QWidget* parent) : CCodeEditorDlg(code, parent) {
  SetDialogUnitSize(427, 294);
  static const PlacedText kTexts[] = {
      {1152, true, 0, 9, 67, 17},      {1045, false, 71, 9, 93, 17},  {1153, true, 140, 9, 66, 17},
      {1046, false, 212, 9, 80, 17},   {1154, true, 283, 9, 52, 17},  {1047, false, 337, 9, 72, 27},
      {1147, true, 10, 28, 58, 17},    {1048, false, 69, 28, 74, 17}, {1155, true, 134, 28, 72, 17},
      {1049, false, 212, 28, 200, 26},
  };
  AddTexts(kTexts);
  frame_ = new QGroupBox(this);
  SetDlgCtrlID(frame_, kFrameId);
  PlaceInDialogUnits(frame_, 24, 48, 379, 222);
  AddButtons(100, 213, 277, 81, 15);
}

BOOL CSB2Dlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowTitle(LanText(kBitCaptionText));
  SetLabelTexts(
      {{1152, kGroupText}, {1153, kNameText}, {1154, kNumberText}, {1147, kChangeText}, {1155, kDefaultText}});
  frame_->setTitle(LanText(kContentsText));
  Static(1045)->setText(code_->groupName);
  Static(1046)->setText(code_->name);
  Static(1047)->setText(code_->number);
  Static(1048)->setText(ChangeAttrText());
  Static(1049)->setText(DefaultBitsText(static_cast<unsigned>(code_->defaultValue)));
  // Empties only the list of pointers; the widgets themselves belong to the dialog.
  boxes_.clear();
  // The geometry is relative to the dialog, and the choice boxes are children of the dialog too,
  // so the rectangle can be used for them without conversion. Boxes made children of the frame
  // would be shifted by the frame's own offset.
  const QRect frame = frame_->geometry();
  // Running number of the option. It decides the cell and the control id only; the bit itself
  // comes from option.value, so options may skip bits without leaving holes in the layout.
  int k = 0;
  for (const tagParamOption& option : code_->options) {
    auto* box = new CComplexCombox(this, TwoColumnBox(frame, k), kFrameId + k);
    box->position = option.value;
    box->SetCaption(QStringLiteral("Bit:%1").arg(option.value));
    // The text is for display, while s.value is what GetSelectedValue later feeds into the sum.
    for (const tagParamOption& s : option.subOptions) box->AddItem(EntryText(s), s.value);
    boxes_.push_back(box);
    ++k;
  }
  const unsigned amend = code_->GetAmendValue();
  // Done after the entries are added, as there is nothing to select before. BitOf gives 0 or 1, so
  // the sub-options need these values to match.
  for (CComplexCombox* box : boxes_) box->SelectValue(BitOf(amend, box->position));
  SwallowKeysInChildren();
  return TRUE;
}

// Each selected value is shifted to the bit of its box: value 1 in the box for bit 5 adds 32.
void CSB2Dlg::OnOK() { Finish(AssembleBits(Choices(boxes_))); }

// ---- CSP2Dlg -------------------------------------------------------------------

CSP2Dlg::CSP2Dlg(CFunCode* code, QWidget* parent) : CCodeEditorDlg(code, parent) {
  SetDialogUnitSize(337, 210);
  static const PlacedText kTexts[] = {
      {2015, true, 10, 13, 37, 11},    {2021, false, 52, 13, 108, 13},  {2020, true, 172, 13, 37, 11},
      {2026, false, 215, 13, 108, 13}, {2016, true, 10, 33, 37, 11},    {2022, false, 52, 33, 108, 19},
      {2019, true, 172, 33, 37, 15},   {2025, false, 215, 33, 108, 13}, {2017, true, 10, 53, 37, 11},
      {2023, false, 52, 53, 108, 13},  {2018, true, 172, 53, 37, 11},   {2024, false, 215, 53, 108, 13},
  };
  AddTexts(kTexts);
  auto* identity = new QGroupBox(this);
  PlaceInDialogUnits(identity, 6, 3, 325, 66);
  // Siblings are stacked in order of creation, and this group box was made after the texts it
  // surrounds. Lowering it puts it behind them.
  identity->lower();
  frame_ = new QGroupBox(this);
  SetDlgCtrlID(frame_, kFrameId);
  PlaceInDialogUnits(frame_, 6, 69, 325, 123);
  AddButtons(102, 171, 194, 64, 15);
}

BOOL CSP2Dlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Static(2021)->setText(code_->groupNumber);
  Static(2022)->setText(code_->name);
  Static(2026)->setText(code_->number);
  Static(2024)->setText(ChangeAttrText());
  Static(2025)->setText(code_->rangeText);
  // Needed by DigitOf below and again by OnOK. Both must use the same base, or an unchanged
  // selection would assemble to another number.
  base_ = editorvalues::DigitBase(code_->radixKind);
  Static(2023)->setText(code_->GetDefaultValue());
  boxes_.clear();
  const QRect frame = frame_->geometry();
  for (const tagParamOption& option : code_->options) {
    const int p = PlaceOfOptionValue(option.value);
    // An option whose value is not a power of ten from 1 to 10000 names no digit and gets no box.
    if (p < 0) continue;
    // The place, not a running count, chooses the cell and the id. The thousands (place 3) stay in
    // the right column of the second row even when a lower place has no option.
    auto* box = new CComplexCombox(this, TwoColumnBox(frame, p), kFrameId + p);
    box->position = p;
    box->SetCaption(LanText(kFirstPlaceText + p) + QLatin1Char(':') + option.text);
    for (const tagParamOption& s : option.subOptions) box->AddItem(EntryText(s), s.value);
    boxes_.push_back(box);
  }
  setWindowTitle(LanText(kSegmentCaptionText));
  SetLabelTexts({{2015, kGroupText},
                 {2020, kNumberText},
                 {2016, kNameText},
                 {2019, kRangeText},
                 {2017, kDefaultText},
                 {2018, kChangeText}});
  const unsigned amend = code_->GetAmendValue();
  // In base 16 an amend value of 0x1234 selects 4 in the box of place 0 and 3 in the box of place
  // 1.
  for (CComplexCombox* box : boxes_) box->SelectValue(DigitOf(amend, base_, box->position));
  SwallowKeysInChildren();
  return TRUE;
}

// The reverse of the split in OnInitDialog: the digits 4, 3, 2, 1 from place 0 upwards give 0x1234
// again in base 16.
void CSP2Dlg::OnOK() { Finish(AssembleDigits(Choices(boxes_), base_)); }

// ---- CSP3Dlg -------------------------------------------------------------------

CSP3Dlg::CSP3Dlg(CFunCode* code, QWidget* parent) : CCodeEditorDlg(code, parent) {
  SetDialogUnitSize(462, 313);
  static const PlacedText kTexts[] = {
      {2027, true, 26, 17, 37, 16},   {2033, false, 68, 17, 110, 16}, {2032, true, 244, 17, 37, 16},
      {2038, false, 287, 17, 94, 16}, {2028, true, 26, 37, 37, 16},   {2034, false, 68, 37, 110, 16},
      {2031, true, 244, 37, 37, 16},  {2037, false, 287, 37, 94, 16}, {2029, true, 26, 57, 37, 16},
      {2035, false, 68, 57, 110, 16}, {2030, true, 244, 57, 37, 16},  {2036, false, 287, 57, 94, 16},
  };
  AddTexts(kTexts);
  // Left and top of each frame by place: three frames in the upper row, two in the lower. The free
  // space at the lower right takes the buttons.
  static const int kFrames[5][2] = {{9, 73}, {160, 73}, {310, 73}, {8, 192}, {160, 192}};
  for (int p = 0; p < kPlaceCount; ++p) {
    auto* frame = new QGroupBox(this);
    SetDlgCtrlID(frame, kFirstFrame + p);
    PlaceInDialogUnits(frame, kFrames[p][0], kFrames[p][1], 145, 113);
    frames_.push_back(frame);
  }
  AddButtons(345, 345, 231, 84, 15);
  // AddButtons can only put the two buttons side by side. Here both were given the same x, so
  // Cancel is placed a second time, below OK.
  PlaceInDialogUnits(cancel_, 345, 269, 84, 15);
}

BOOL CSP3Dlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (QGroupBox* f : frames_) {
    // Each frame starts as not settable; the loop over the options enables and names those whose
    // place occurs.
    f->setEnabled(false);
    f->setTitle(LanText(kNotSettableText));
  }
  Static(2038)->setText(code_->number);
  Static(2034)->setText(code_->name);
  Static(2033)->setText(code_->groupName);
  Static(2036)->setText(ChangeAttrText());
  Static(2037)->setText(code_->rangeText);
  Static(2035)->setText(code_->GetDefaultValue());
  base_ = editorvalues::DigitBase(code_->radixKind);
  boxes_.clear();
  for (const tagParamOption& option : code_->options) {
    const int p = PlaceOfOptionValue(option.value);
    if (p < 0) continue;
    // The index is in range, since PlaceOfOptionValue gives at most 4 and the constructor made
    // kPlaceCount = 5 frames.
    QGroupBox* frame = frames_[static_cast<size_t>(p)];
    frame->setEnabled(true);
    frame->setTitle(LanText(kFirstPlaceText + p) + QLatin1Char(':') + option.text);
    const QRect r = frame->geometry();
    // Bit of the digit, counted by the order of the sub-options; s.value appears only in the
    // caption.
    int c = 0;
    for (const tagParamOption& s : option.subOptions) {
      // A place shows four bits; further sub-options name no bit of the digit.
      if (c >= kBitsPerDigit) {
        CLog::Instance()->Info(
            QString("segment editor: %1 place %2 has more than four bits").arg(code_->number).arg(p));
        break;
      }
      // A bit without choices gets no box, but c still advances below, so the following bits keep
      // their row and their weight.
      if (!s.subOptions.empty()) {
        // Place and bit packed into one number: bit 3 of place 2 becomes 4 * 2 + 3 = 11, with
        // control id 1441. OnInitDialog and AssembleDigitBits unpack it by dividing by
        // kBitsPerDigit, so the three must change together.
        const int k = kBitsPerDigit * p + c;
        auto* box = new CComplexCombox(
            this, QRect(r.left() + 3, r.top() + kBoxRowTop + c * kBoxHeight, r.width() - 6, kBoxHeight),
            kFirstBitBoxId + k);
        box->position = k;
        box->SetCaption(QStringLiteral("Bit%1:%2").arg(s.value).arg(s.text));
        for (const tagParamOption& t : s.subOptions)
          box->AddItem(QStringLiteral("%1:%2").arg(t.value).arg(t.text), t.value);
        boxes_.push_back(box);
      }
      ++c;
    }
  }
  const unsigned amend = code_->GetAmendValue();
  for (CComplexCombox* box : boxes_) {
    // Position 9 is place 2, bit 1. With 0x1234 in base 16 the digit there is 2, so the box
    // selects 1.
    box->SelectValue(BitOfDigit(amend, base_, box->position / kBitsPerDigit, box->position % kBitsPerDigit));
  }
  setWindowTitle(LanText(kSegmentCaptionText));
  SetLabelTexts({{2027, kGroupText},
                 {2032, kNumberText},
                 {2028, kNameText},
                 {2031, kRangeText},
                 {2029, kDefaultText},
                 {2030, kChangeText}});
  SwallowKeysInChildren();
  return TRUE;
}

// Position 9 with value 1 adds 2 * 256 = 512 in base 16, or 2 * 100 = 200 in base 10.
void CSP3Dlg::OnOK() { Finish(AssembleDigitBits(Choices(boxes_), base_)); }
