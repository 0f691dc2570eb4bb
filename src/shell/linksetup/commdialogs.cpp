/*
 * Lets the user choose a serial or a CAN connection and turns the choice into a _Comm_Address_.
 * Each dialog fills its boxes in OnInitDialog from the _CommSelect_ it is pointed to, and OnOK
 * maps the chosen positions back to values, so the order of those lists matters. The serial dialog
 * works on its own m_Address, which the caller copies back; the CAN dialog writes through
 * m_pAddress. Both pointers have to be set before the dialog opens and stay valid until it closes.
 * The helpers in linksetup give the frameless windows their controls, round shape and dragging.
 */
#include "linksetup/commdialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "ctrloperate.h"
#include "textbank/lanservices.h"
#include "utilbox/iutilbox.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkstatic.h"

namespace linksetup {

// Builds the built-in choices. Fields not set here, such as canChannels, timingsPerRate and the
// unit texts, keep the defaults of _CommSelect_.
_CommSelect_ DefaultCommSelect() {
  _CommSelect_ s;
  s.serialBauds = QStringList{"9600", "19200", "38400", "57600", "115200"};
  // Bit rates in kbit/s with the bus-timing registers of an SJA1000 at 16 MHz.
  struct Rate {
    const char* kbps;
    const char* t0;
    const char* t1;
  };
  const Rate rates[] = {{"1000", "00", "14"}, {"800", "00", "16"}, {"500", "00", "1C"},
                        {"250", "01", "1C"},  {"125", "03", "1C"}, {"100", "04", "1C"},
                        {"50", "09", "1C"},   {"20", "18", "1C"},  {"10", "31", "1C"}};
  for (const Rate& r : rates) {
    s.canBitRates << r.kbps;
    // Two entries per rate go into one flat list, in the order of canBitRates. Rate number 2,
    // "500", thus has its timings at 4 and 5, "00" and "1C". ShowTimings steps through the list by
    // timingsPerRate, which has to agree with this.
    s.canTimings << r.t0 << r.t1;
  }
  s.canModels = QStringList{"PCI5121", "PCI9810", "USBCAN1", "USBCAN2"};
  return s;
}

// Skips a prefix of three characters: "COM12" gives 12. Text after the digits, or no digits at
// all, makes toInt return 0.
int PortNumberOfName(const QString& port) { return port.mid(3).toInt(); }

// Reads hexadecimal and keeps the low byte: "1C" gives 28, "11C" gives 28 as well, and unreadable
// or empty text gives 0.
BYTE HexByteOfText(const QString& text) { return static_cast<BYTE>(text.trimmed().toUInt(nullptr, 16) & 0xFF); }

QString WithoutBlanks(const QString& text) {
  QString out = text;
  out.remove(QChar(' '));
  return out;
}

// Every item is padded with kComboPadding blanks, so item texts must not be compared as they are;
// GetComboText strips them. With an empty list the box has no current item and its index is -1.
void FillCombo(QComboBox* box, const QStringList& texts) {
  box->clear();
  for (const QString& t : texts) box->addItem(t + QString(kComboPadding, QChar(' ')));
  if (box->count() > 0) box->setCurrentIndex(0);
  box->show();
}

// Returns the chosen text with all blanks removed, inner ones included, and its position through
// index. The position is -1 when nothing is chosen, which callers test before they use the text.
QString GetComboText(const QComboBox* box, int* index) {
  *index = box->currentIndex();
  return *index < 0 ? QString() : WithoutBlanks(box->itemText(*index));
}

// Reads the digits up to the first other character: "500kbit" gives 500. A text that does not
// start with a digit gives 0.
int LeadingNumber(const QString& text) {
  int end = 0;
  while (end < text.size() && text[end].isDigit()) ++end;
  return text.left(end).toInt();
}

// The control number is 0x3000 + n, by which dialogs find the label again with GetDlgItem, so n
// must differ within one parent. The label starts hidden and the caller shows it.
CZelkStatic* CreateStatic(int n, QWidget* parent, COLORREF back) {
  auto* s = new CZelkStatic(parent, 0x3000 + n);
  s->SetTextFont(19, QString());
  for (COLORREF& c : s->m_skin.m_clrBack) c = back;
  s->hide();
  return s;
}

QComboBox* CreateCombo(int n, QWidget* parent) {
  auto* box = new QComboBox(parent);
  SetDlgCtrlID(box, 0x2400 + n);
  box->setFont(win::MakeFont(-14, FW_NORMAL, QStringLiteral("Microsoft Sans Serif")));
  return box;
}

// Read-only, so the text changes only when the program sets it.
QLineEdit* CreateEdit(int n, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  SetDlgCtrlID(edit, 10034 + n);
  edit->setReadOnly(true);
  return edit;
}

void PaintRoundedFrame(QWidget* w) {
  QPainter p(w);
  p.fillRect(w->rect(), Qt::white);
  QPainterPath path;
  // The outline is drawn one pixel inside the right and bottom edges; the white corners outside it
  // are cut away by SetRoundedMask.
  path.addRoundedRect(QRectF(w->rect().adjusted(0, 0, -1, -1)), kCorner / 2.0, kCorner / 2.0);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.drawPath(path);
}

// The mask is made for the size the window has at the call, so it belongs after the sizing and has
// to be set again if the size changes.
void SetRoundedMask(QWidget* w) {
  QPainterPath path;
  path.addRoundedRect(QRectF(w->rect()), kCorner / 2.0, kCorner / 2.0);
  w->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void DragFromBody(QWidget* w, QMouseEvent* e) {
  // A frameless window has no title bar to drag, so a left press on the body is passed on as if it
  // had hit the caption, which starts a window move.
  if (e->button() == Qt::LeftButton) DefWindowProc(w, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

}  // namespace linksetup

using namespace linksetup;

// ---- serial --------------------------------------------------------------------

CCommComInfDlg::CCommComInfDlg(QWidget* parent) : CDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  SetDialogUnitSize(208, 106);
  m_pTitle = new CZelkStatic(this, IDC_TITLE);
  PlaceInDialogUnits(m_pTitle, 14, 8, 150, 14);
  // The labels and buttons are not kept as members; OnInitDialog finds them again by their control
  // numbers.
  auto* portLabel = new CZelkStatic(this, IDC_PORT_LABEL);
  PlaceInDialogUnits(portLabel, 14, 32, 60, 10);
  auto* baudLabel = new CZelkStatic(this, IDC_BAUD_LABEL);
  PlaceInDialogUnits(baudLabel, 110, 32, 60, 10);
  m_pPort = new QComboBox(this);
  SetDlgCtrlID(m_pPort, IDC_PORT);
  PlaceInDialogUnits(m_pPort, 14, 44, 84, 14);
  m_pBaud = new QComboBox(this);
  SetDlgCtrlID(m_pBaud, IDC_BAUD);
  PlaceInDialogUnits(m_pBaud, 110, 44, 84, 14);
  auto* ok = new QPushButton(this);
  SetDlgCtrlID(ok, IDC_OK);
  PlaceInDialogUnits(ok, 40, 78, 50, 16);
  auto* cancel = new QPushButton(this);
  SetDlgCtrlID(cancel, IDC_CANCEL);
  PlaceInDialogUnits(cancel, 118, 78, 50, 16);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  ok->setDefault(true);
}

BOOL CCommComInfDlg::OnInitDialog() {
  SetRoundedMask(this);
  m_pTitle->SetWindowText(LanText(214));
  static_cast<CZelkStatic*>(GetDlgItem(this, IDC_PORT_LABEL))->SetWindowText(LanText(215));
  static_cast<CZelkStatic*>(GetDlgItem(this, IDC_BAUD_LABEL))->SetWindowText(LanText(216));
  static_cast<QPushButton*>(GetDlgItem(this, IDC_OK))->setText(LanText(38));
  static_cast<QPushButton*>(GetDlgItem(this, IDC_CANCEL))->setText(LanText(220));
  // The ports of the computer are looked up only when the caller has not supplied a list of its
  // own.
  if (!m_bPortsGiven) {
    CIUtilBox box;
    box.FindEnableComm(&m_Ports, true);
  }
  m_pPort->clear();
  m_pPort->addItems(m_Ports);
  if (m_pPort->count() > 0) m_pPort->setCurrentIndex(0);
  m_pBaud->clear();
  if (m_pCommSelect) {
    // Item i shows serialBauds[i] with its unit behind it. OnOK relies on this order and reads the
    // number from the list, not from the item's text.
    for (const QString& baud : m_pCommSelect->serialBauds) m_pBaud->addItem(baud + " " + m_pCommSelect->serialBaudUnit);
  }
  if (m_pBaud->count() > 0) m_pBaud->setCurrentIndex(0);
  return TRUE;
}

// Changes only the port and the baud rate in m_Address. If one of the boxes has no choice, its
// field keeps the value it had when the dialog was opened. With "COM3" and the second default rate
// the result is port 3 and 19200.
void CCommComInfDlg::OnOK() {
  if (m_pPort->currentIndex() >= 0) m_Address.nComPort = PortNumberOfName(m_pPort->currentText());
  const int baud = m_pBaud->currentIndex();
  if (m_pCommSelect && baud >= 0 && baud < m_pCommSelect->serialBauds.size())
    m_Address.nBaudRate = m_pCommSelect->serialBauds[baud].toInt();
  EndDialog(IDOK);
}

void CCommComInfDlg::paintEvent(QPaintEvent*) { PaintRoundedFrame(this); }
void CCommComInfDlg::mousePressEvent(QMouseEvent* e) { DragFromBody(this, e); }

// ---- CAN -----------------------------------------------------------------------------

namespace {

// COLORREF keeps red in its low byte: red EB, green 7C and blue 00 make an orange.
constexpr COLORREF kCanTitleColor = 0x007CEB;
// The CAN dialog's title and device-index label (991 and 992 name other texts here).
constexpr int kTextCanTitle = 1992;
constexpr int kTextDeviceIndex = 1991;
constexpr int kCanTitleFont = 28;

}  // namespace

CCommCanInfDlg::CCommCanInfDlg(QWidget* parent) : CDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  resize(430, 365);
  struct Place {
    int x, y, w, h;
  };
  // Labels 0 to 2 stand above combos 0 to 2, label 3 above edit 0, label 4 above combo 3, and
  // labels 5 and 6 to the left of edits 1 and 2. OnInitDialog assigns the texts by the same
  // numbers, so a reordering must be done in both places.
  const Place labels[] = {{50, 80, 140, 16},  {50, 133, 110, 16}, {175, 133, 110, 16}, {300, 133, 110, 16},
                          {50, 228, 140, 16}, {225, 228, 75, 16}, {225, 253, 75, 16}};
  for (int i = 0; i < 7; ++i) {
    auto* s = CreateStatic(i, this);
    s->setGeometry(labels[i].x, labels[i].y, labels[i].w, labels[i].h);
    s->show();
    m_Labels.push_back(s);
  }
  auto* title = CreateStatic(7, this);
  title->setGeometry(50, 20, 200, 30);
  title->m_skin.m_clrText[SKIN_NORMAL] = kCanTitleColor;
  title->SetTextFont(kCanTitleFont, QString());
  title->show();
  m_Labels.push_back(title);
  // The order is used by number later on: model, device index, channel, bit rate.
  const Place combos[] = {{50, 98, 140, 20}, {50, 151, 90, 20}, {175, 151, 90, 20}, {50, 244, 140, 20}};
  for (int i = 0; i < 4; ++i) {
    m_Combos[i] = CreateCombo(i, this);
    m_Combos[i]->setGeometry(combos[i].x, combos[i].y, combos[i].w, combos[i].h);
  }
  const Place edits[] = {{300, 151, 80, 20}, {300, 228, 30, 20}, {300, 253, 30, 20}};
  for (int i = 0; i < 3; ++i) {
    m_Edits[i] = CreateEdit(i, this);
    m_Edits[i]->setGeometry(edits[i].x, edits[i].y, edits[i].w, edits[i].h);
  }
  auto* ok = new QPushButton(this);
  SetDlgCtrlID(ok, IDC_OK);
  ok->setGeometry(80, 318, 100, 26);
  auto* cancel = new QPushButton(this);
  SetDlgCtrlID(cancel, IDC_CANCEL);
  cancel->setGeometry(250, 318, 100, 26);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  // Sent as a message so that a user's change and the message posted by OnInitDialog share one
  // handler. SendMessage returns after the handling, so the timing fields already fit the new rate
  // when OnOK reads them.
  connect(m_Combos[3], &QComboBox::currentIndexChanged, this,
          [this] { SendMessage(this, WM_ZELK_COMBO_SELCHANGE, kComboBase + 3, 0); });
}

BOOL CCommCanInfDlg::OnInitDialog() {
  SetRoundedMask(this);
  const int labelTexts[] = {895, kTextDeviceIndex, 893, 892};
  for (int i = 0; i < 4; ++i) m_Labels[i]->SetWindowText(LanText(labelTexts[i]));
  m_Labels[4]->SetWindowText(QStringLiteral("Baud"));
  m_Labels[5]->SetWindowText(LanText(894) + "0: 0x");
  m_Labels[6]->SetWindowText(LanText(894) + "1: 0x");
  m_Labels[7]->SetWindowText(LanText(kTextCanTitle));
  static_cast<QPushButton*>(GetDlgItem(this, IDC_OK))->setText(LanText(38));
  static_cast<QPushButton*>(GetDlgItem(this, IDC_CANCEL))->setText(LanText(220));
  const _CommSelect_ none;
  // Local defaults stand in for missing pointers, so the rest of the method needs no null checks.
  const _CommSelect_& s = m_pCommSelect ? *m_pCommSelect : none;
  _Comm_Address_ fallback;
  const _Comm_Address_& a = m_pAddress ? *m_pAddress : fallback;
  FillCombo(m_Combos[0], s.canModels);
  FillCombo(m_Combos[1], QStringList{"0", "1", "2"});
  QStringList channels;
  for (unsigned c = 0; c < s.canChannels; ++c) channels << QString::number(c);
  FillCombo(m_Combos[2], channels);
  QStringList rates;
  for (const QString& r : s.canBitRates) rates << r + " " + s.canBitRateUnit;
  {
    // Filling the box changes its current item, which would send the selection message for a
    // half-built list. The timings are filled once by the message posted below.
    const QSignalBlocker block(m_Combos[3]);
    FillCombo(m_Combos[3], rates);
  }
  // The node number is shown in upper-case hexadecimal, 26 as "1A". It is for display only; OnOK
  // does not read it back.
  m_Edits[0]->setText(QString::number(a.nNode, 16).toUpper());
  // Preselection from the address.
  if (a.canBaudrate.nRateKbps != 0) {
    // Compared as text with the bare rates, not with the padded items: 500 matches canBitRates[2]
    // and selects item 2. A rate that is not in the list leaves the first item selected.
    const QString rate = QString::number(a.canBaudrate.nRateKbps);
    for (int i = 0; i < s.canBitRates.size(); ++i) {
      if (s.canBitRates[i] == rate) m_Combos[3]->setCurrentIndex(i);
    }
  }
  // Needed even without a preselection: the signals were blocked while the box was filled, so
  // nothing else would fill the timing fields for the first rate. Being posted, it is handled
  // after the selection has settled.
  PostMessage(this, WM_ZELK_COMBO_SELCHANGE, kComboBase + 3, 0);
  if (!a.strCanModel.isEmpty()) {
    for (int i = 0; i < s.canModels.size(); ++i) {
      // OnOK stores the model without blanks, so a name in canModels must not contain any if it is
      // to be found again here.
      if (s.canModels[i] == a.strCanModel) m_Combos[0]->setCurrentIndex(i);
    }
  }
  // The sign is tested before the cast, because -1 would turn into a very large unsigned number.
  if (a.nCanChannel >= 0 && static_cast<unsigned>(a.nCanChannel) < s.canChannels)
    m_Combos[2]->setCurrentIndex(a.nCanChannel);
  return TRUE;
}

LRESULT CCommCanInfDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_COMBO_SELCHANGE) {
    if (wParam == static_cast<WPARAM>(kComboBase + 3)) ShowTimings();
    return 0;
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}

// Rate i has its entries from i * k on: with k = 2 the rate "250", number 3, takes entries 6 and
// 7, "01" and "1C". A position past the end of the list gives an empty text, which HexByteOfText
// later reads as 0.
void CCommCanInfDlg::ShowTimings() {
  const int i = m_Combos[3]->currentIndex();
  if (i < 0 || !m_pCommSelect) return;
  const int k = m_pCommSelect->timingsPerRate;
  m_Edits[1]->setText(m_pCommSelect->canTimings.value(i * k));
  m_Edits[2]->setText(m_pCommSelect->canTimings.value(i * k + 1));
}

// Checks and stores the boxes one after another. A box without a choice brings up its own message
// and leaves the dialog open.
void CCommCanInfDlg::OnOK() {
  if (!m_pAddress) return EndDialog(IDOK);
  _Comm_Address_& a = *m_pAddress;
  int index = -1;
  const QString model = GetComboText(m_Combos[0], &index);
  if (index < 0) return void(MessageBox(this, LanText(57500), QString(), MB_OK));
  a.strCanModel = model;
  // The position in the list becomes the device type, so the order of canModels has to follow
  // _ECanDevType.
  a.eCanDevType = static_cast<_ECanDevType>(index);
  GetComboText(m_Combos[1], &index);
  if (index < 0) return void(MessageBox(this, LanText(57501), QString(), MB_OK));
  a.nCanDevIndex = index;
  GetComboText(m_Combos[2], &index);
  if (index < 0) return void(MessageBox(this, LanText(57502), QString(), MB_OK));
  a.nCanChannel = index;
  const QString rate = GetComboText(m_Combos[3], &index);
  if (index < 0) return void(MessageBox(this, LanText(57503), QString(), MB_OK));
  // The item also carries the unit, so only its leading number is taken. For "500" the address
  // gets 500 and the bytes 2, 0x00 and 0x1C.
  a.canBaudrate.nRateKbps = LeadingNumber(rate);
  a.canBaudrate.bytes[0] = 2;
  a.canBaudrate.bytes[1] = HexByteOfText(m_Edits[1]->text());
  a.canBaudrate.bytes[2] = HexByteOfText(m_Edits[2]->text());
  EndDialog(IDOK);
}

void CCommCanInfDlg::paintEvent(QPaintEvent*) { PaintRoundedFrame(this); }
void CCommCanInfDlg::mousePressEvent(QMouseEvent* e) { DragFromBody(this, e); }
