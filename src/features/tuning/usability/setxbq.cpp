/*
 * A dialog for the six values of two notch filters, each bound to a device key. OnInitDialog
 * builds the list from kNotchRows and reads the device once; after that the two buttons come back
 * as WM_COMMAND and read or write all rows together. The list does the transfer, and this class
 * reports failures in a message box. m_nReads counts read attempts, failed ones included.
 */
#include "usability/setxbq.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>

#include "textbank/lanservices.h"
#include "usability/listctrlusabilityjog.h"
#include "usability/usabilityapp.h"
#include "usability/usabilitytexts.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

// One list row: title is a text number, key names the device value, and lower and upper bound what
// may be entered. The order in kNotchRows is the order on screen. An entry missing against kRows
// would become a zeroed row with a null key, and an extra one would not compile.
struct NotchRow {
  int title;
  int value;  // shown before the first read
  const char* key;
  int lower, upper;
  const char* unit;
};
// Notch filter 1 (frequency, width, depth), then notch filter 2.
constexpr NotchRow kNotchRows[CSetXBQ::kRows] = {
    {10218, 2000, "JOG_37", 50, 4000, "1Hz"}, {10219, 0, "JOG_38", 0, 20, "1"}, {10220, 0, "JOG_39", 0, 99, "1"},
    {10221, 2000, "JOG_40", 50, 4000, "1Hz"}, {10222, 0, "JOG_41", 0, 20, "1"}, {10223, 0, "JOG_42", 0, 99, "1"},
};
constexpr int kColumnTitles[] = {10001, 10002, 10003, 10004};
constexpr int kColumnWidths[] = {150, 80, 100, 100};
constexpr int kTextWrite = 10141;
constexpr int kTextRead = 10142;
constexpr int kTextGroup = 5018;
constexpr int kTextCaption = 10235;
constexpr int kTextOpenReadFailed = 10226;
constexpr int kTextWriteFailed = 10227;
constexpr int kTextReadFailed = 10228;

}  // namespace

CSetXBQ::CSetXBQ(QWidget* parent) : CDialog(parent) {
  setWindowFlags(Qt::Dialog);
  setWindowTitle(LanText(54575));
}

CSetXBQ::~CSetXBQ() = default;

// The controls are created here and not in the constructor, so this must run before OnRead or
// OnWrite, which use m_list. A second run would build a second set of controls.
BOOL CSetXBQ::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDialogUnitSize(300, 170);
  auto* group = new QGroupBox(LanText(54576), this);
  SetDlgCtrlID(group, kIdGroup);
  PlaceInDialogUnits(group, 5, 5, 290, 135);
  m_list = new CListCtrlUsabilityJog(this);
  SetDlgCtrlID(m_list, kIdList);
  PlaceInDialogUnits(m_list, 10, 16, 280, 120);
  m_list->m_bCrossRowChecks = false;  // six independent values
  auto* write = new QPushButton(LanText(54558), this);
  SetDlgCtrlID(write, kIdWrite);
  PlaceInDialogUnits(write, 150, 148, 65, 15);
  auto* read = new QPushButton(LanText(54577), this);
  SetDlgCtrlID(read, kIdRead);
  PlaceInDialogUnits(read, 225, 148, 65, 15);
  win::RouteClicksAsCommands(write);
  win::RouteClicksAsCommands(read);

  const QFont font = usability::DialogFont();
  // The casts give the braced list a single element type; with mixed pointer types the loop would
  // not compile.
  for (QWidget* w : {static_cast<QWidget*>(group), static_cast<QWidget*>(m_list), static_cast<QWidget*>(write),
                     static_cast<QWidget*>(read)})
    w->setFont(font);
  write->setText(LanText(kTextWrite));
  read->setText(LanText(kTextRead));
  group->setTitle(LanText(kTextGroup));
  setWindowTitle(LanText(kTextCaption));

  QStringList titles;
  for (int t : kColumnTitles) titles << LanText(t);
  m_list->setHeaderLabels(titles);
  for (int c = 0; c < 4; ++c) m_list->setColumnWidth(c, kColumnWidths[c]);
  // The rows must be in place before ReadAllRows, which works on the rows the list holds.
  for (const NotchRow& r : kNotchRows)
    m_list->InsertParaRow(LanText(r.title), r.value, QString::fromLatin1(r.key), r.lower, r.upper,
                          QString::fromLatin1(r.unit));
  ++m_nReads;
  // A failed first read is reported and ends the setup with FALSE, before the template texts are
  // applied.
  if (!m_list->ReadAllRows()) {
    MessageBoxLan(this, kTextOpenReadFailed, MB_OK);
    return FALSE;
  }
  CUsabilityApp::Instance().SetDlgTextFromLanIni(this, kTemplate);
  return TRUE;
}

void CSetXBQ::OnWrite() {
  if (!m_list->WriteAllRows()) MessageBoxLan(this, kTextWriteFailed, MB_OK);
}

void CSetXBQ::OnRead() {
  ++m_nReads;
  if (!m_list->ReadAllRows()) MessageBoxLan(this, kTextReadFailed, MB_OK);
}

LRESULT CSetXBQ::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The high word carries the notification code, so only clicks on the two buttons are handled
  // here; everything else goes to CDialog.
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == kIdWrite) {
      OnWrite();
      return 0;
    }
    if (LOWORD(wParam) == kIdRead) {
      OnRead();
      return 0;
    }
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}
