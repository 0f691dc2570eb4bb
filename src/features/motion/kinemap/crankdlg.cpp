/*
 * Asks for the measures of a crank drive, runs the crank model on them and closes with OK only
 * when the model accepts them. The rows are built from one table and later found by control id.
 * Zone ends, circumference and resolution live in a static record shared by all instances, so they
 * return when the dialog is opened again, while rod, crank, centre and ratio start from fixed
 * texts each time. A refusal shows a message and leaves the dialog open for correction.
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
  int label;  // text number
  int unit;   // text number, 0 for none
};
// The order here is the order on screen. OnInitDialog and OnCompute use the result of Field
// without a null test, so the ids they name must stay in this table.
constexpr FieldRow kRows[] = {
    {CSpceQuZhouDlg::kRodId, 53068, 53290},           {CSpceQuZhouDlg::kCrankId, 53069, 53290},
    {CSpceQuZhouDlg::kCentreId, 53070, 53290},        {CSpceQuZhouDlg::kRatioId, 53071, 0},
    {CSpceQuZhouDlg::kAccId, 53072, 53291},           {CSpceQuZhouDlg::kConstId, 53073, 53291},
    {CSpceQuZhouDlg::kFastId, 53074, 53291},          {CSpceQuZhouDlg::kDecId, 53075, 53291},
    {CSpceQuZhouDlg::kCircumferenceId, 53076, 53290}, {CSpceQuZhouDlg::kResolutionId, 53077, 53078},
};

double Number(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok ? v : 0.0;  // an empty or bad field reads as 0, which the checks refuse
}

}  // namespace

// The record is created on first use and lasts until the program ends; callers get a reference, so
// their changes are seen by the next dialog.
tagCrankInputs& CSpceQuZhouDlg::ModuleValues() {
  static tagCrankInputs values;
  return values;
}

CSpceQuZhouDlg::CSpceQuZhouDlg(QWidget* parent) : CDialog(parent) { setWindowTitle(LanText(53079)); }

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
    label->setText(LanText(r.label));
    label->setGeometry(kPad, y, kLabelW, kRowH);
    auto* edit = new CZelkEdit(this, r.id);
    edit->setGeometry(kPad + kLabelW, y, kEditW, kRowH - 4);
    auto* unit = new CZelkStatic(this);
    unit->setText(r.unit ? LanText(r.unit) : QString());
    unit->setGeometry(kPad + kLabelW + kEditW + kGap, y, kUnitW, kRowH);
    fields_.push_back(edit);
    // Each row takes 26 + 6 = 32 px. Ten rows move y from 12 to 332, and the compute button,
    // placed at y - 32 = 300, lines up with the last row.
    y += kRowH + kGap;
  }
  SetField(kRodId, "780");
  SetField(kCrankId, "125");
  SetField(kCentreId, "90");
  SetField(kRatioId, "25");
  // The stored values pass through text, so a compute takes over what is shown: 30.04 appears as
  // 30.0 and is stored back as 30.0.
  SetField(kAccId, QString::asprintf("%.1f", m.accEnd));
  SetField(kConstId, QString::asprintf("%.1f", m.constEnd));
  SetField(kFastId, QString::asprintf("%.1f", m.fastEnd));
  SetField(kDecId, QString::asprintf("%.1f", m.decEnd));
  SetField(kCircumferenceId, QString::asprintf("%.2f", m.circumference));
  SetField(kResolutionId, QString::asprintf("%.2f", m.resolution));
  // These two zone ends cannot be typed in, but OnCompute still reads them from their fields, so
  // the texts set above must be valid numbers.
  Field(kFastId)->setEnabled(false);
  Field(kDecId)->setEnabled(false);

  picture_ = new QLabel(this);
  SetDlgCtrlID(picture_, kPictureId);
  const QImage image(win::ProgramFolder() + kPicture);
  picture_->setPixmap(QPixmap::fromImage(image));
  const int px = kPad + kLabelW + kEditW + kGap + kUnitW + kPad;
  // A missing picture leaves a null image, and 280 by 180 then keeps the layout and the window
  // size usable.
  picture_->setGeometry(px, kPad, image.isNull() ? 280 : image.width(), image.isNull() ? 180 : image.height());
  auto* compute = new CZelkButton(this, kComputeId, LanText(53080));
  compute->SetBlueStyle();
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
  // The model works on a copy, which keeps the four mechanical measures out of the shared record.
  tagCrankInputs in = m;
  in.rod = static_cast<float>(Number(Field(kRodId)->GetWindowText()));
  in.crank = static_cast<float>(Number(Field(kCrankId)->GetWindowText()));
  in.centre = static_cast<float>(Number(Field(kCentreId)->GetWindowText()));
  in.ratio = static_cast<float>(Number(Field(kRatioId)->GetWindowText()));
  int where = -1;
  // The model empties the result before its checks, so after a refusal no result of an earlier
  // compute remains.
  const ECrankCheck check = ComputeCrank(in, result_, &where);
  QString text;
  switch (check) {
    case ECrankCheck::kOk: EndDialog(IDOK); return true;
    case ECrankCheck::kAccRange: text = LanText(53081); break;
    case ECrankCheck::kConstRange: text = LanText(53082); break;
    case ECrankCheck::kConstBelowAcc: text = LanText(53083); break;
    case ECrankCheck::kPulseRatio: text = LanText(53084); break;
    case ECrankCheck::kNotPositive: text = LanText(kTextCrankNotPositive); break;
    case ECrankCheck::kZoneOrder: text = LanText(kTextCrankZoneOrder); break;
    // The index is shown in tenths, so 1234 appears as 123.4.
    case ECrankCheck::kUnreachable: text = LanText(kTextCrankUnreachable).arg(where / 10.0, 0, 'f', 1); break;
    case ECrankCheck::kZeroRatio: text = LanText(kTextCrankZeroRatio).arg(where / 10.0, 0, 'f', 1); break;
    case ECrankCheck::kNotIncreasing: text = LanText(kTextCrankNotIncreasing).arg(where / 10.0, 0, 'f', 1); break;
  }
  MessageBox(this, text, QString(), MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace kinemap
