/*
 * Builds a dialog for crank-and-rod figures from a table of rows, with a picture and a compute
 * button beside them. OnInitDialog creates the controls and fills them, partly with fixed texts
 * and partly from one static tagCrankInputs that outlives the dialog. OnCompute reads the fields
 * back, stores the zone and wheel values there, and hands a copy completed with the geometry to
 * ComputeCrank. An accepted set closes the dialog with IDOK; otherwise a message names the reason
 * and the dialog stays open. OnInitDialog must run before OnCompute, which uses the fields
 * unchecked.
 */
#include "kinemap/crankdlg.h"

#include <QImage>
#include <QPixmap>

#include "kinemaptexts.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkstatic.h"

namespace kinemap {
namespace {

constexpr const char* kPicture = "icon/kinemap_crank.bmp";
constexpr int kLabelW = 130, kEditW = 90, kUnitW = 40, kRowH = 26, kGap = 6, kPad = 12;

struct FieldRow {
  int id;
  const char* label;
  const char* unit;
};
// The table order is the order on screen. OnCompute dereferences Field() for all ten ids, so a row
// can go only together with its uses there.
constexpr FieldRow kRows[] = {
    {CSpceQuZhouDlg::kRodId, "连杆长度:", "mm"},
    {CSpceQuZhouDlg::kCrankId, "曲柄长度:", "mm"},
    {CSpceQuZhouDlg::kCentreId, "中心高:", "mm"},
    {CSpceQuZhouDlg::kRatioId, "速比:", ""},
    {CSpceQuZhouDlg::kAccId, "加速区:", "°"},
    {CSpceQuZhouDlg::kConstId, "匀速区:", "°"},
    {CSpceQuZhouDlg::kFastId, "快速空回区:", "°"},
    {CSpceQuZhouDlg::kDecId, "减速区:", "°"},
    {CSpceQuZhouDlg::kCircumferenceId, "测长轮周长:", "mm"},
    {CSpceQuZhouDlg::kResolutionId, "测长轮编码器分辨率:", "脉冲"},
};

double Number(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok ? v : 0.0;  // an empty or bad field reads as 0, which the checks refuse
}

}  // namespace

// Built at the first call and shared by every dialog, so zone and wheel values entered in one
// dialog appear in the next.
tagCrankInputs& CSpceQuZhouDlg::ModuleValues() {
  static tagCrankInputs values;
  return values;
}

CSpceQuZhouDlg::CSpceQuZhouDlg(QWidget* parent) : CDialog(parent) { setWindowTitle(QStringLiteral("曲轴连杆模型")); }

CSpceQuZhouDlg::~CSpceQuZhouDlg() = default;

CZelkEdit* CSpceQuZhouDlg::Field(int id) const {
  for (CZelkEdit* e : fields_)
    if (GetDlgCtrlID(e) == id) return e;
  return nullptr;
}

void CSpceQuZhouDlg::SetField(int id, const QString& text) {
  if (CZelkEdit* e = Field(id)) e->SetWindowText(text);
}

BOOL CSpceQuZhouDlg::OnInitDialog() {
  const tagCrankInputs& m = ModuleValues();
  int y = kPad;
  for (const FieldRow& r : kRows) {
    auto* label = new CZelkStatic(this);
    label->setText(QString::fromUtf8(r.label));
    label->setGeometry(kPad, y, kLabelW, kRowH);
    auto* edit = new CZelkEdit(this, r.id);
    edit->setGeometry(kPad + kLabelW, y, kEditW, kRowH - 4);
    auto* unit = new CZelkStatic(this);
    unit->setText(QString::fromUtf8(r.unit));
    unit->setGeometry(kPad + kLabelW + kEditW + kGap, y, kUnitW, kRowH);
    fields_.push_back(edit);
    y += kRowH + kGap;
  }
  // The geometry starts from these texts at every opening; OnCompute does not store what the user
  // enters here.
  SetField(kRodId, "780");
  SetField(kCrankId, "125");
  SetField(kCentreId, "90");
  SetField(kRatioId, "25");
  // The text is also what OnCompute reads back: a stored 12.34 is shown as 12.3 and becomes 12.3
  // at the next compute.
  SetField(kAccId, QString::asprintf("%.1f", m.accEnd));
  SetField(kConstId, QString::asprintf("%.1f", m.constEnd));
  SetField(kFastId, QString::asprintf("%.1f", m.fastEnd));
  SetField(kDecId, QString::asprintf("%.1f", m.decEnd));
  SetField(kCircumferenceId, QString::asprintf("%.2f", m.circumference));
  SetField(kResolutionId, QString::asprintf("%.2f", m.resolution));
  // Disabled for typing only; OnCompute still reads both fields.
  Field(kFastId)->setEnabled(false);
  Field(kDecId)->setEnabled(false);

  picture_ = new QLabel(this);
  SetDlgCtrlID(picture_, kPictureId);
  const QImage image(win::ProgramFolder() + kPicture);
  picture_->setPixmap(QPixmap::fromImage(image));
  const int px = kPad + kLabelW + kEditW + kGap + kUnitW + kPad;
  picture_->setGeometry(px, kPad, image.isNull() ? 280 : image.width(), image.isNull() ? 180 : image.height());
  auto* compute = new CZelkButton(this, kComputeId, QStringLiteral("计算"));
  compute->SetBlueStyle();
  // After ten rows y is 12 + 10 * 32 = 332, so the button sits at 300, level with the last row.
  compute->setGeometry(px, y - kRowH - kGap, 90, kRowH);
  QObject::connect(compute, &QPushButton::clicked, this, [this] { OnCompute(); });
  resize(px + picture_->width() + kPad, y + kPad);
  return TRUE;
}

bool CSpceQuZhouDlg::OnCompute() {
  tagCrankInputs& m = ModuleValues();
  // The zone and wheel values are kept whatever the check says.
  m.accEnd = Number(Field(kAccId)->GetWindowText());
  m.constEnd = Number(Field(kConstId)->GetWindowText());
  m.fastEnd = Number(Field(kFastId)->GetWindowText());
  m.decEnd = Number(Field(kDecId)->GetWindowText());
  m.circumference = static_cast<float>(Number(Field(kCircumferenceId)->GetWindowText()));
  m.resolution = static_cast<float>(Number(Field(kResolutionId)->GetWindowText()));
  // The geometry goes only into this copy, which leaves the shared values without it.
  tagCrankInputs in = m;
  in.rod = static_cast<float>(Number(Field(kRodId)->GetWindowText()));
  in.crank = static_cast<float>(Number(Field(kCrankId)->GetWindowText()));
  in.centre = static_cast<float>(Number(Field(kCentreId)->GetWindowText()));
  in.ratio = static_cast<float>(Number(Field(kRatioId)->GetWindowText()));
  int where = -1;
  const ECrankCheck check = ComputeCrank(in, result_, &where);
  QString text;
  switch (check) {
    case ECrankCheck::kOk: EndDialog(IDOK); return true;
    case ECrankCheck::kAccRange: text = QStringLiteral("加速区角度范围请设置在10° - 40°之间！"); break;
    case ECrankCheck::kConstRange: text = QStringLiteral("匀速区角度范围请设置在100° - 160°之间！"); break;
    case ECrankCheck::kConstBelowAcc: text = QStringLiteral("匀速区角度不可小于加速区！"); break;
    case ECrankCheck::kPulseRatio: text = QStringLiteral("测长轴编码器分辨率与周长比值不可小于1！"); break;
    case ECrankCheck::kNotPositive: text = LanText(kTextCrankNotPositive); break;
    case ECrankCheck::kZoneOrder: text = LanText(kTextCrankZoneOrder); break;
    // The position is counted in tenths: 125 is shown as 12.5.
    case ECrankCheck::kUnreachable: text = LanText(kTextCrankUnreachable).arg(where / 10.0, 0, 'f', 1); break;
    case ECrankCheck::kZeroRatio: text = LanText(kTextCrankZeroRatio).arg(where / 10.0, 0, 'f', 1); break;
    case ECrankCheck::kNotIncreasing: text = LanText(kTextCrankNotIncreasing).arg(where / 10.0, 0, 'f', 1); break;
  }
  MessageBox(this, text, QString(), MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace kinemap
