/*
 * Edits a group of drive parameters in a dialog laid out from a table, one table for each kind of
 * fly-cutting setting. OnInitDialog creates the controls and looks up the parameters, so that
 * table row, controls_ and params_ share one index, on which Fill and Apply depend. Values travel
 * from the drive through Read into the parameter objects and through Fill onto the screen. On the
 * way back Apply stores the entries as amended values, and Write checks those and sends them to
 * the drive.
 */
#include "shearsync/flyparamdlg.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "linkhub/datasrvbase.h"
#include "motionkit/deviceparamaccess.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "shearsync/flycontrols.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace shearsync {
namespace {

// %1 takes the parameter number, such as H13-01.
const char* const kMissing = "功能码%1不在当前数据库中!\n请先将功能码添加到数据库。";
// Differs from kMissing only in its closing full stop.
const char* const kMissingOrder = "功能码%1不在当前数据库中!\n请先将功能码添加到数据库.";
const QString kCaption = QStringLiteral("电子凸轮");
constexpr const char* kUm = "μm";

}  // namespace

// The tables are static, so the returned reference stays valid for the dialog's whole life. A row
// holds parameter number, control id, label, unit and whether a combo box is used. Control ids are
// unique only within one table: 1117 appears in both the order and the cutting table.
const tagFlyParamTable& FlyParamTable(EFlyDialog which) {
  static const tagFlyParamTable kOrder{
      206,
      "订单长度",
      {{"H13-15", 1289, "订单选择方式", "", true},
       {"H13-16", 1290, "订单1剪切长度", kUm, false},
       {"H13-18", 1291, "订单1剪切次数", "", false},
       {"H13-19", 1292, "订单2剪切长度", kUm, false},
       {"H13-21", 1293, "订单2剪切次数", "", false},
       {"H13-22", 1294, "订单3剪切长度", kUm, false},
       {"H13-24", 1295, "订单3剪切次数", "", false},
       {"H13-25", 1296, "订单4剪切长度", kUm, false},
       {"H13-27", 1117, "订单4剪切次数", "", false},
       {"H13-28", 1118, "订单接近完成到达范围(已完成次数与设定次数的差值小于该值时，输出订单接近完成信号)", "", false}},
      WM_FLY_ORDER_CHANGED,
      kMissingOrder,
      "写入功能码失败!",
      "退 出"};
  // The 0 after the rows is the change message; with it Apply stores the values but tells the page
  // nothing.
  static const tagFlyParamTable kWheel{208,
                                       "测长轮设置",
                                       {{"H13-01", 1297, "测长轮(主轴)每转脉冲数", "", false},
                                        {"H13-03", 1298, "测长轮(主轴)周长", kUm, false},
                                        {"H13-10", 1300, "立即剪切长度", kUm, false},
                                        {"H13-12", 1307, "初始剪切长度选择", "", true},
                                        {"H13-13", 1302, "剪切前置量", kUm, false},
                                        {"H13-33", 1304, "主轴位置低通滤波时间", "0.1ms", false},
                                        {"H13-34", 1303, "主轴位置平均值滤波时间", "0.1ms", false}},
                                       0,
                                       kMissing,
                                       "写入参数失败!",
                                       "退 出"};
  static const tagFlyParamTable kMark{209,
                                      "色标点设置",
                                      {{"H13-35", 1317, "标点跟踪方式", "", true},
                                       {"H13-38", 1320, "标点到原点距离", kUm, false},
                                       {"H13-40", 1321, "色标有效范围", "0.1%", false},
                                       {"H13-41", 1323, "色标跟踪时切点补偿范围1", "0.01%", false},
                                       {"H13-42", 1322, "使用标点间距修正剪切长度", "", true},
                                       {"H13-43", 1324, "色标跟踪时切点补偿范围2", "0.01%", false}},
                                      0,
                                      kMissing,
                                      "写入参数失败!",
                                      "退 出"};
  static const tagFlyParamTable kCutting{210,
                                         "裁切设置",
                                         {{"H14-00", 1298, "裁刀周长", kUm, false},
                                          {"H14-02", 1309, "裁刀传动比分子", "", false},
                                          {"H14-03", 1310, "裁刀传动比分母", "", false},
                                          {"H14-04", 1311, "旋切同步区范围", "0.01°", false},
                                          {"H14-05", 1312, "旋切等待位置", "0.1°", false},
                                          {"H14-06", 1313, "裁刀个数", "", false},
                                          {"H14-07", 1314, "裁刀位移步进长度", "0.1mm", false},
                                          {"H14-08", 1117, "飞剪补偿系数", "0.1%", false},
                                          {"H14-11", 1315, "停止方式选择", "", true},
                                          {"H14-12", 1316, "切点修正选择", "", true},
                                          {"H14-13", 1120, "切点修正范围", "0.1%", false},
                                          {"H14-14", 1121, "切点信号有效区间", "0.1%", false},
                                          {"H14-15", 1122, "飞剪停机前置量", kUm, false}},
                                         WM_FLY_CUT_CHANGED,
                                         kMissing,
                                         "写入参数失败!",
                                         "退 出"};
  static const tagFlyParamTable kMachine{214,
                                         "机台设置",
                                         {{"H15-00", 1333, "从轴转一周对应导程", kUm, false},
                                          {"H15-02", 1334, "从轴传动比分子", "", false},
                                          {"H15-03", 1335, "从轴传动比分母", "", false},
                                          {"H15-04", 1336, "机台有效行程", kUm, false},
                                          {"H15-06", 1337, "长/短料切换系数", "", false},
                                          {"H15-07", 1338, "追剪同步区允许长度", "%", false},
                                          {"H15-09", 1305, "剪切完成判断信号", "", true},
                                          {"H15-10", 1340, "剪切时间", "ms", false},
                                          {"H15-11", 1341, "同步信号开始时间", "ms", false},
                                          {"H15-12", 1342, "同步信号结束时间", "ms", false},
                                          {"H15-13", 1306, "高速返回模式使能", "", true},
                                          {"H15-14", 1343, "高速返回模式返回速度", "rpm", false},
                                          {"H15-15", 1344, "高速返回模式返回加减速时间", "ms", false}},
                                         WM_FLY_MACHINE_CHANGED,
                                         kMissing,
                                         "写入参数失败!",
                                         "取 消"};
  switch (which) {
    case EFlyDialog::Order: return kOrder;
    case EFlyDialog::Wheel: return kWheel;
    case EFlyDialog::Mark: return kMark;
    case EFlyDialog::Cutting: return kCutting;
    case EFlyDialog::Machine: return kMachine;
  }
  // Reached only by a value outside the enumeration, which then gets the order table.
  return kOrder;
}

// Reads an optional sign and the digits after it, and ignores the rest: " -12ab" gives -12, "12.5"
// gives 12, and empty text or "abc" gives 0. Entries are therefore whole counts of the unit shown
// beside the field, so 25 in a 0.1% field means 2.5%.
long long LeadingInteger(const QString& text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  // The increment steps over either sign, so a leading plus is accepted as well.
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  long long v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    v = v * 10 + (t[i].unicode() - '0');
    // Stopping here also keeps v far below the limit of long long, however many digits were typed.
    if (v > 0xFFFFFFFFLL) break;  // beyond any register: the range check refuses it
  }
  return negative ? -v : v;
}

CFlyParamDlg::CFlyParamDlg(EFlyDialog which, CDeviceParamAccess& access, QWidget* page, QWidget* parent)
    : CDialog(parent), which_(which), table_(FlyParamTable(which)), access_(access), page_(page) {
  setWindowTitle(QString::fromUtf8(table_.title));
}

void CFlyParamDlg::Tell(const QString& text, const QString& caption) {
  CMessageBoxService::Instance()->Show(this, text, caption, MB_OK);
}

// Returns FALSE when a parameter is missing. params_ is then shorter than controls_, and refused_
// records the reason for the early end.
BOOL CFlyParamDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Two columns of label and control, the buttons in one row at the bottom.
  const int rows = static_cast<int>((table_.rows.size() + 1) / 2);
  const int w = 330, rowH = 22, top = 10;
  // The 34 units below the rows hold the buttons. Thirteen rows make seven lines, so the dialog is
  // 10 + 154 + 34 = 198 units high and the buttons start at 176.
  SetDialogUnitSize(w, top + rows * rowH + 34);
  for (std::size_t i = 0; i < table_.rows.size(); ++i) {
    const tagFlyParamRow& row = table_.rows[i];
    // The left column fills first and takes the odd row. With 13 parameters, index 6 ends the left
    // column and index 7 starts the right one at x 169.
    const int col = static_cast<int>(i) / rows, line = static_cast<int>(i) % rows;
    const int x = 6 + col * 163, y = top + line * rowH;
    auto* label = new QLabel(QString::fromUtf8(row.label), this);
    label->setWordWrap(true);
    label->setToolTip(label->text());
    PlaceInDialogUnits(label, x, y, 80, 16);
    QWidget* control = nullptr;
    if (row.combo) control = new QComboBox(this);
    else control = new QLineEdit(this);
    SetDlgCtrlID(control, row.control);
    // A control with a unit is narrower, to leave room for the unit label at x + 134. Both forms
    // end before the next column, which starts 163 units further on.
    PlaceInDialogUnits(control, x + 82, y, row.unit[0] ? 50 : 72, 14);
    controls_.push_back(control);
    if (row.unit[0]) PlaceInDialogUnits(new QLabel(QString::fromUtf8(row.unit), this), x + 134, y + 2, 24, 10);
  }
  const struct {
    int id;
    const char* text;
  } buttons[] = {{kRead, "读 取"}, {IDC_OK, "写 入"}, {kApply, "应 用"}, {IDC_CANCEL, table_.cancelText}};
  int bx = 60;
  const int by = top + rows * rowH + 12;
  for (const auto& b : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(b.text), this);
    // Keeps Qt from choosing one of these buttons as the one that Enter presses.
    button->setAutoDefault(false);
    SetDlgCtrlID(button, b.id);
    PlaceInDialogUnits(button, bx, by, 50, 14);
    // Clicks come back as WM_COMMAND, which OnMessage sorts by control id.
    win::RouteClicksAsCommands(button);
    bx += 56;
  }
  // The bottom-left corner of the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    // QRect::bottom() is the last row inside the area, hence the + 1. With a last row of 1039 and
    // a frame 400 high, the dialog starts at 640 and ends exactly on row 1039.
    move(avail.left() + 5, avail.bottom() - frameGeometry().height() + 1);
  }
  // The parameters: the first that the set lacks closes the dialog.
  CFunCodeInterface* set = access_.m_pFunCodes;
  for (const tagFlyParamRow& row : table_.rows) {
    const QString number = QString::fromLatin1(row.number);
    // Without a parameter set the first row already counts as missing.
    CFunCode* code = set ? set->GetFunCodePtrByNum(number) : nullptr;
    if (!code) {
      Tell(QString::fromUtf8(table_.missingText).arg(number), QStringLiteral("提示"));
      refused_ = true;
      return FALSE;
    }
    params_.push_back(code);
  }
  // Failure to read is silent here, so the dialog also opens without a connection; Fill then shows
  // the values that the parameter objects already hold.
  Read(false);
  Fill();
  return TRUE;
}

// Gives null for an unknown id and also for a control that is a combo box. Combo mirrors this for
// edit fields.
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

// Shows the current values, not the amended ones, so entries that are on screen but not yet
// written are replaced. The loop runs over params_, which can be shorter than controls_.
void CFlyParamDlg::Fill() {
  for (std::size_t i = 0; i < params_.size(); ++i) {
    const CFunCode* code = params_[i];
    if (auto* combo = qobject_cast<QComboBox*>(controls_[i])) {
      // Options are added only the first time; later calls just move the selection.
      if (combo->count() == 0) {
        for (const tagParamOption& o : code->options) combo->addItem(o.text, o.value);
      }
      // A value that matches no option gives index -1. The combo then shows no choice, and Apply
      // skips it.
      combo->setCurrentIndex(combo->findData(static_cast<int>(code->GetCurValue())));
    } else if (auto* edit = qobject_cast<QLineEdit*>(controls_[i])) {
      edit->setText(QString::number(code->UnsignToSign(code->GetCurValue())));
    }
  }
}

// Reads the parameters in table order and stops at the first failure, so the ones before it have
// been read and the rest have not. With tell set, the outcome is reported and the controls are
// refilled, even after a failure.
bool CFlyParamDlg::Read(bool tell) {
  bool ok = true;
  if (!access_.EnsureDataSrv()) {
    if (tell) Tell(QStringLiteral("串口未连接!"), kCaption);
    ok = false;
  } else {
    for (CFunCode* code : params_) {
      unsigned value = 0;
      if (!access_.ReadGivenFunCode(code, value)) {
        if (tell) Tell(QStringLiteral("读取参数失败!"), kCaption);
        ok = false;
        break;
      }
    }
    if (ok && tell) Tell(QStringLiteral("读取完成!"), kCaption);
  }
  if (tell) Fill();
  return ok;
}

// Stores the entries in the parameter objects only; nothing is sent to the drive. The page is told
// after the loop, so it finds the whole group updated and not a mixture of old and new.
void CFlyParamDlg::Apply() {
  for (std::size_t i = 0; i < params_.size(); ++i) {
    CFunCode* code = params_[i];
    if (auto* combo = qobject_cast<QComboBox*>(controls_[i])) {
      if (combo->currentIndex() < 0) continue;  // no option chosen: the parameter keeps its value
      code->SetAmendValue(static_cast<unsigned>(combo->currentData().toInt()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(controls_[i])) {
      code->SetAmendValue(static_cast<unsigned>(LeadingInteger(edit->text())));
    }
  }
  if (table_.changeMessage && page_) SendMessage(HWND(page_), table_.changeMessage, 0, 0);
}

// Applies first, so the entries remain as amended values even if the connection or the range check
// then stops the write.
void CFlyParamDlg::Write() {
  Apply();
  if (!access_.EnsureDataSrv()) {
    Tell(QStringLiteral("串口未连接!"), kCaption);
    return;
  }
  // Every value is checked before any is written.
  for (CFunCode* code : params_) {
    // The comparison uses the signed reading, so negative limits work, and both limits are
    // themselves allowed. A combo without a choice is checked with the amended value it already
    // had.
    const long long v = code->UnsignToSign(code->GetAmendValue());
    if (v > code->maximum || v < code->minimum) {
      Tell(QStringLiteral("'%1'超出范围(%2 ~ %3)!").arg(code->name).arg(code->minimum).arg(code->maximum), kCaption);
      return;
    }
  }
  // There is no rollback: if a write fails, the parameters before it have been written and the
  // later ones have not.
  for (CFunCode* code : params_) {
    if (!access_.WriteGivenFunCode(code->GetAmendValue(), code)) {
      Tell(QString::fromUtf8(table_.writeFailed), kCaption);
      return;
    }
  }
  Tell(QStringLiteral("写入完成!"), kCaption);
}

// The low word of wParam is the control id and the high word the notification. Read and apply are
// handled here and leave the dialog open; the other two buttons go on to CDialog.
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
