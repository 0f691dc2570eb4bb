/*
 * Serves five parameter dialogs with a single class: a static table picks the title, the rows and
 * the message sent to the page. OnInitDialog builds one control per row, looks up the matching
 * parameter objects, reads them from the device and fills the controls. From then on controls_ and
 * params_ run parallel to the table's rows, so one index names the same parameter in each. Edits
 * travel from the controls into the parameters' amend values through Apply, and Write calls Apply
 * before it checks and sends them.
 */
#include "shearsync/flyparamdlg.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "linkhub/datasrvbase.h"
#include "motionkit/deviceparamaccess.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "shearsync/flycontrols.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "winui/msgbox.h"

namespace shearsync {
namespace {

// Text numbers of the message for a parameter that the set lacks; OnInitDialog puts the row's
// number into the text with arg().
constexpr int kMissing = 54238;
constexpr int kMissingOrder = 54239;
constexpr const char* kUm = "μm";
constexpr int kScreenMargin = 5;  // pixels between the dialog and the screen's left edge

}  // namespace

// The tables are function-local statics, built on the first call and valid until the program ends,
// so the returned reference never dangles. Row order is layout order: the first half fills the
// left column. A unit must be a string and not null, because its first character is tested; an
// empty one means no unit label.
const tagFlyParamTable& FlyParamTable(EFlyDialog which) {
  static const tagFlyParamTable kOrder{206,
                                       54201,
                                       {{"H13-15", 1289, 54240, "", true},
                                        {"H13-16", 1290, 54241, kUm, false},
                                        {"H13-18", 1291, 54242, "", false},
                                        {"H13-19", 1292, 54243, kUm, false},
                                        {"H13-21", 1293, 54244, "", false},
                                        {"H13-22", 1294, 54245, kUm, false},
                                        {"H13-24", 1295, 54246, "", false},
                                        {"H13-25", 1296, 54247, kUm, false},
                                        {"H13-27", 1117, 54248, "", false},
                                        {"H13-28", 1118, 54249, "", false}},
                                       WM_FLY_ORDER_CHANGED,
                                       kMissingOrder,
                                       54250,
                                       54251};
  // The 0 after the rows stands where other tables name a WM_FLY_ message; with it Apply notifies
  // no page.
  static const tagFlyParamTable kWheel{208,
                                       54202,
                                       {{"H13-01", 1297, 54252, "", false},
                                        {"H13-03", 1298, 54253, kUm, false},
                                        {"H13-10", 1300, 54254, kUm, false},
                                        {"H13-12", 1307, 54255, "", true},
                                        {"H13-13", 1302, 54256, kUm, false},
                                        {"H13-33", 1304, 54257, "0.1ms", false},
                                        {"H13-34", 1303, 54258, "0.1ms", false}},
                                       0,
                                       kMissing,
                                       54259,
                                       54251};
  static const tagFlyParamTable kMark{209,
                                      54203,
                                      {{"H13-35", 1317, 54260, "", true},
                                       {"H13-38", 1320, 54261, kUm, false},
                                       {"H13-40", 1321, 54262, "0.1%", false},
                                       {"H13-41", 1323, 54263, "0.01%", false},
                                       {"H13-42", 1322, 54264, "", true},
                                       {"H13-43", 1324, 54265, "0.01%", false}},
                                      0,
                                      kMissing,
                                      54259,
                                      54251};
  // Control ids need to be unique only within one table, since Edit and Combo search one dialog's
  // controls: 1298 and 1117 occur here and in other tables too.
  static const tagFlyParamTable kCutting{210,
                                         54205,
                                         {{"H14-00", 1298, 54266, kUm, false},
                                          {"H14-02", 1309, 54267, "", false},
                                          {"H14-03", 1310, 54268, "", false},
                                          {"H14-04", 1311, 54269, "0.01°", false},
                                          {"H14-05", 1312, 54270, "0.1°", false},
                                          {"H14-06", 1313, 54271, "", false},
                                          {"H14-07", 1314, 54272, "0.1mm", false},
                                          {"H14-08", 1117, 54273, "0.1%", false},
                                          {"H14-11", 1315, 54274, "", true},
                                          {"H14-12", 1316, 54275, "", true},
                                          {"H14-13", 1120, 54276, "0.1%", false},
                                          {"H14-14", 1121, 54277, "0.1%", false},
                                          {"H14-15", 1122, 54278, kUm, false}},
                                         WM_FLY_CUT_CHANGED,
                                         kMissing,
                                         54259,
                                         54251};
  static const tagFlyParamTable kMachine{214,
                                         54204,
                                         {{"H15-00", 1333, 54279, kUm, false},
                                          {"H15-02", 1334, 54280, "", false},
                                          {"H15-03", 1335, 54281, "", false},
                                          {"H15-04", 1336, 54282, kUm, false},
                                          {"H15-06", 1337, 54283, "", false},
                                          {"H15-07", 1338, 54284, "%", false},
                                          {"H15-09", 1305, 54285, "", true},
                                          {"H15-10", 1340, 54286, "ms", false},
                                          {"H15-11", 1341, 54287, "ms", false},
                                          {"H15-12", 1342, 54288, "ms", false},
                                          {"H15-13", 1306, 54289, "", true},
                                          {"H15-14", 1343, 54290, "rpm", false},
                                          {"H15-15", 1344, 54291, "ms", false}},
                                         WM_FLY_MACHINE_CHANGED,
                                         kMissing,
                                         54259,
                                         54292};
  switch (which) {
    case EFlyDialog::Order: return kOrder;
    case EFlyDialog::Wheel: return kWheel;
    case EFlyDialog::Mark: return kMark;
    case EFlyDialog::Cutting: return kCutting;
    case EFlyDialog::Machine: return kMachine;
  }
  // Reached only with a value outside the enumerators; the function still has to return a valid
  // reference.
  return kOrder;
}

// Parses an optional sign and the digits after it, and ignores the rest: "12.5" gives 12, " -7mm"
// gives -7. Text without leading digits, an empty field included, gives 0.
long long LeadingInteger(const QString& text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  long long v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    // At most 4294967295 enters another round, so v * 10 + 9 stays far inside a long long however
    // many digits are typed.
    v = v * 10 + (t[i].unicode() - '0');
    if (v > 0xFFFFFFFFLL) break;  // beyond any register: the range check refuses it
  }
  return negative ? -v : v;
}

// Controls and parameters don't exist before OnInitDialog. The page may be null; Apply then has
// nobody to notify.
CFlyParamDlg::CFlyParamDlg(EFlyDialog which, CDeviceParamAccess& access, QWidget* page, QWidget* parent)
    : CDialog(parent), which_(which), table_(FlyParamTable(which)), access_(access), page_(page) {
  setWindowTitle(LanText(table_.title));
}

void CFlyParamDlg::Tell(const QString& text, const QString& caption) {
  CMessageBoxService::Instance()->Show(this, text, caption, MB_OK);
}

BOOL CFlyParamDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Two columns of label and control, the buttons in one row at the bottom.
  // A line is as tall as its longest label needs, wrapped in its width.
  const int rows = static_cast<int>((table_.rows.size() + 1) / 2);
  // All in dialog units. An odd number of rows leaves the right column one short: 13 rows make 7
  // lines, 7 on the left and 6 on the right.
  const int w = 330, rowH = 22, top = 10, labelW = 80, labelH = 16;
  SetDialogUnitSize(w, top + rows * rowH + 34);
  const auto px = [](int x, int y, int wd, int ht) { return win::MapDialogRect(x, y, wd, ht); };
  // The 6 units by which a row exceeds its label, in pixels; added to each wrapped label's height
  // to keep neighbouring lines apart.
  const int gap = px(0, 0, 1, rowH - labelH).height();
  std::vector<QLabel*> labels;
  // Each line starts at the normal row height and can only grow from there.
  std::vector<int> lineHeight(static_cast<std::size_t>(rows), px(0, 0, 1, rowH).height());
  for (std::size_t i = 0; i < table_.rows.size(); ++i) {
    auto* label = new QLabel(LanText(table_.rows[i].label), this);
    label->setWordWrap(true);
    label->setToolTip(label->text());
    // The width limits the text and forces the wrapping; the height of 100000 is just large enough
    // never to matter.
    const QRect wrapped = label->fontMetrics().boundingRect(QRect(0, 0, px(0, 0, labelW, labelH).width(), 100000),
                                                            Qt::TextWordWrap, label->text());
    int& height = lineHeight[i % static_cast<std::size_t>(rows)];
    height = std::max(height, wrapped.height() + gap);
    labels.push_back(label);
  }
  // One entry more than there are lines: the last is the bottom of the final line, from which the
  // buttons are placed.
  std::vector<int> lineTop(static_cast<std::size_t>(rows) + 1, px(0, top, 1, 1).top());
  for (std::size_t line = 0; line < static_cast<std::size_t>(rows); ++line)
    lineTop[line + 1] = lineTop[line] + lineHeight[line];
  for (std::size_t i = 0; i < table_.rows.size(); ++i) {
    const tagFlyParamRow& row = table_.rows[i];
    const int col = static_cast<int>(i) / rows;
    const std::size_t line = i % static_cast<std::size_t>(rows);
    const int x = 6 + col * 163;
    const int y = lineTop[line];
    const QRect labelBox = px(x, 0, labelW, labelH);
    // A field with a unit is narrowed to end at x + 132, just before the unit label at x + 134.
    const QRect controlBox = px(x + 82, 0, row.unit[0] ? 50 : 72, 14);
    // The label's first line level with its field's text, however tall the
    // line is for a wrapped label beside it.
    const int firstLine = labels[i]->fontMetrics().height();
    const int labelTop = y + std::max(0, (controlBox.height() - firstLine) / 2);
    labels[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labels[i]->setGeometry(labelBox.left(), labelTop, labelBox.width(), lineHeight[line] - gap);
    QWidget* control = nullptr;
    if (row.combo) control = new QComboBox(this);
    else control = new QLineEdit(this);
    SetDlgCtrlID(control, row.control);
    control->setGeometry(controlBox.left(), y, controlBox.width(), controlBox.height());
    // Pushed for every row, in row order; Fill and Apply rely on controls_[i] belonging to
    // params_[i].
    controls_.push_back(control);
    if (row.unit[0]) {
      const QRect unitBox = px(x + 134, 2, 24, 10);
      (new QLabel(QString::fromUtf8(row.unit), this))
          ->setGeometry(unitBox.left(), y + unitBox.top(), unitBox.width(), unitBox.height());
    }
  }
  const struct {
    int id;
    int text;  // text number
  } buttons[] = {{kRead, 54293}, {IDC_OK, 54294}, {kApply, 54295}, {IDC_CANCEL, table_.cancelText}};
  int bx = 60;
  const int buttonsY = lineTop.back() + px(0, 0, 1, 12).height();
  for (const auto& b : buttons) {
    auto* button = new QPushButton(LanText(b.text), this);
    // Qt makes push buttons in a QDialog auto-default, and Enter in a field could then press one
    // of them.
    button->setAutoDefault(false);
    SetDlgCtrlID(button, b.id);
    const QRect box = px(bx, 0, 50, 14);
    button->setGeometry(box.left(), buttonsY, box.width(), box.height());
    // Clicks are to arrive as WM_COMMAND, which is where OnMessage picks out the read and apply
    // buttons by id.
    win::RouteClicksAsCommands(button);
    bx += 56;
  }
  // The height set at the start assumed unwrapped labels. The real one must be set before the
  // placement, which computes the position from height().
  resize(width(), buttonsY + px(0, 0, 1, 22).height());
  PlaceAtBottomLeft();
  // The parameters: the first that the set lacks closes the dialog.
  CFunCodeInterface* set = access_.m_pFunCodes;
  // Without a parameter set the very first row counts as missing. On refusal params_ stays shorter
  // than controls_, so later loops run over params_.
  for (const tagFlyParamRow& row : table_.rows) {
    const QString number = QString::fromLatin1(row.number);
    CFunCode* code = set ? set->GetFunCodePtrByNum(number) : nullptr;
    if (!code) {
      Tell(LanText(table_.missingText).arg(number), LanText(54224));
      refused_ = true;
      return FALSE;
    }
    params_.push_back(code);
  }
  // A silent read doesn't refresh the controls itself, hence the separate Fill, which runs even if
  // the read failed and shows the current values held by the parameters.
  Read(false);
  Fill();
  return TRUE;
}

// The bottom-left corner of the screen, the whole window with its frame on
// it. A window's frame is known once the window system has the window (the
// dialog is placed again when it is shown); until then its title bar's
// height is allowed for. A dialog taller than the screen keeps its top on it.
void CFlyParamDlg::PlaceAtBottomLeft() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect avail = screen->availableGeometry();
  QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  // Null margins mean the frame isn't known yet, either because there is no window handle or
  // because it reports nothing.
  if (frame.isNull()) frame.setTop(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
  const int frameHeight = height() + frame.top() + frame.bottom();
  // QRect::bottom() is top + height - 1, hence the + 1: for an area from 0 to 1039 and a framed
  // height of 400, the top is at 640.
  move(avail.left() + kScreenMargin, std::max(avail.top(), avail.bottom() - frameHeight + 1));
}

void CFlyParamDlg::showEvent(QShowEvent* e) {
  CDialog::showEvent(e);
  PlaceAtBottomLeft();
}

QString CFlyParamDlg::Caption() const { return LanText(table_.title); }

// Null for an unknown id and also when the id belongs to a combo box, so callers must test the
// result.
QLineEdit* CFlyParamDlg::Edit(int control) const {
  for (QWidget* w : controls_)
    if (GetDlgCtrlID(w) == control) return qobject_cast<QLineEdit*>(w);
  return nullptr;
}

QComboBox* CFlyParamDlg::Combo(int control) const {
  for (QWidget* w : controls_)
    if (GetDlgCtrlID(w) == control) return qobject_cast<QComboBox*>(w);
  return nullptr;
}

void CFlyParamDlg::Fill() {
  for (std::size_t i = 0; i < params_.size(); ++i) {
    const CFunCode* code = params_[i];
    if (auto* combo = qobject_cast<QComboBox*>(controls_[i])) {
      // Options are added only while the list is empty; Fill runs after each announced read and
      // would otherwise duplicate them.
      if (combo->count() == 0) {
        for (const tagParamOption& o : code->options) combo->addItem(o.text, o.value);
      }
      // A value that matches no option gives index -1, an empty selection, which Apply then skips.
      combo->setCurrentIndex(combo->findData(static_cast<int>(code->GetCurValue())));
    } else if (auto* edit = qobject_cast<QLineEdit*>(controls_[i])) {
      edit->setText(QString::number(code->UnsignToSign(code->GetCurValue())));
    }
  }
}

// Stops at the first parameter that fails. With tell set it reports the outcome and refreshes the
// controls; without it, only the result tells the caller.
bool CFlyParamDlg::Read(bool tell) {
  bool ok = true;
  if (!access_.EnsureDataSrv()) {
    if (tell) Tell(LanText(54234), Caption());
    ok = false;
  } else {
    for (CFunCode* code : params_) {
      unsigned value = 0;
      if (!access_.ReadGivenFunCode(code, value)) {
        if (tell) Tell(LanText(54296), Caption());
        ok = false;
        break;
      }
    }
    if (ok && tell) Tell(LanText(54297), Caption());
  }
  // Runs after a failure too, so typed values that were not applied are replaced by the current
  // ones.
  if (tell) Fill();
  return ok;
}

// Stages the controls' contents as amend values; nothing is sent to the device and no range is
// checked here.
void CFlyParamDlg::Apply() {
  for (std::size_t i = 0; i < params_.size(); ++i) {
    CFunCode* code = params_[i];
    if (auto* combo = qobject_cast<QComboBox*>(controls_[i])) {
      if (combo->currentIndex() < 0) continue;  // no option chosen: the parameter keeps its value
      code->SetAmendValue(static_cast<unsigned>(combo->currentData().toInt()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(controls_[i])) {
      // A negative number wraps in the cast, -5 becoming 4294967291; Write passes it through
      // UnsignToSign before comparing it with the limits.
      code->SetAmendValue(static_cast<unsigned>(LeadingInteger(edit->text())));
    }
  }
  // Sent after the loop, so the page finds all the new amend values in place.
  if (table_.changeMessage && page_) SendMessage(HWND(page_), table_.changeMessage, 0, 0);
}

void CFlyParamDlg::Write() {
  Apply();
  if (!access_.EnsureDataSrv()) {
    Tell(LanText(54234), Caption());
    return;
  }
  // Every value is checked before any is written.
  for (CFunCode* code : params_) {
    const long long v = code->UnsignToSign(code->GetAmendValue());
    // Both limits are allowed values. The first parameter outside them ends the write, though the
    // amend values stay staged.
    if (v > code->maximum || v < code->minimum) {
      Tell(LanText(54298).arg(code->name).arg(code->minimum).arg(code->maximum), Caption());
      return;
    }
  }
  // Stops at the first failure; parameters written before it are not rolled back.
  for (CFunCode* code : params_) {
    if (!access_.WriteGivenFunCode(code->GetAmendValue(), code)) {
      Tell(LanText(table_.writeFailed), Caption());
      return;
    }
  }
  Tell(LanText(54299), Caption());
}

// Reading and applying are handled here and leave the dialog open; every other message, the OK and
// Cancel clicks included, goes to the base class.
LRESULT CFlyParamDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
    const int id = LOWORD(static_cast<DWORD>(wParam));
    if (id == kRead) {
      Read(true);
      return 0;
    }
    if (id == kApply) {
      Apply();
      return 0;
    }
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}

}  // namespace shearsync
