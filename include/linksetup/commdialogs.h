// The serial and CAN link dialogs of the link setup: each offers what the
// industry's link choices list and writes the user's choice into a link
// address.
//
//   _CommSelect_ choices = CommSelectOfIndustry();
//   CCommComInfDlg serial;
//   serial.m_pCommSelect = &choices;
//   if (serial.DoModal() == IDOK) { address.nComPort = serial.m_Address.nComPort; ... }
//
//   CCommCanInfDlg can;                       // writes into the address itself
//   can.m_pCommSelect = &choices;
//   can.m_pAddress = &address;
//   can.DoModal();
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "defstore/commaddress.h"
#include "winui/dialog.h"

class QComboBox;
class QLineEdit;
class CZelkStatic;

// The link choices of an industry.
struct _CommSelect_ {
  QStringList serialBauds;  // decimal texts
  QString serialBaudUnit = QStringLiteral("bps");
  QStringList canBitRates;  // kbit/s, decimal texts
  QString canBitRateUnit = QStringLiteral("kbps");
  QStringList canTimings;  // hexadecimal texts without prefix, timingsPerRate per bit rate
  int timingsPerRate = 2;
  QStringList canModels;
  unsigned canChannels = 2;
};

namespace linksetup {

// The choices every industry offers: the serial bauds 9600 to 115200 and the
// usual CAN bit rates with their SJA1000 bus timings.
_CommSelect_ DefaultCommSelect();
// The number after "COM" of a port name ("COM12" gives 12); 0 when there is none.
int PortNumberOfName(const QString& port);
// A hexadecimal text without prefix as a byte ("14" gives 0x14); only the low
// byte is kept.
BYTE HexByteOfText(const QString& text);
// A combo text with every blank removed, as the dialogs read their lists back.
QString WithoutBlanks(const QString& text);

}  // namespace linksetup

// The serial dialog.
class CCommComInfDlg : public CDialog {
 public:
  static constexpr int IDD = 3103;
  static constexpr int IDC_TITLE = 3031;
  static constexpr int IDC_PORT_LABEL = 3027;
  static constexpr int IDC_BAUD_LABEL = 3028;
  static constexpr int IDC_PORT = 3029;
  static constexpr int IDC_BAUD = 3030;

  explicit CCommComInfDlg(QWidget* parent = nullptr);

  // Ports offered instead of the system's (tests).
  void SetPorts(const QStringList& ports) {
    m_Ports = ports;
    m_bPortsGiven = true;
  }
  QComboBox* PortBox() const { return m_pPort; }
  QComboBox* BaudBox() const { return m_pBaud; }

  BOOL OnInitDialog() override;
  void OnOK() override;

  _Comm_Address_ m_Address;
  const _CommSelect_* m_pCommSelect = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QStringList m_Ports;
  bool m_bPortsGiven = false;
  CZelkStatic* m_pTitle = nullptr;
  QComboBox* m_pPort = nullptr;
  QComboBox* m_pBaud = nullptr;
};

// The CAN dialog.
class CCommCanInfDlg : public CDialog {
 public:
  static constexpr int IDD = 3104;
  static constexpr int kComboBase = 0x2400;  // card model, device index, channel, bit rate
  static constexpr int kEditBase = 10034;    // node, Timing0, Timing1

  explicit CCommCanInfDlg(QWidget* parent = nullptr);

  QComboBox* Combo(int n) const { return m_Combos[n]; }
  QLineEdit* Edit(int n) const { return m_Edits[n]; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const _CommSelect_* m_pCommSelect = nullptr;
  _Comm_Address_* m_pAddress = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void ShowTimings();
  QComboBox* m_Combos[4] = {};
  QLineEdit* m_Edits[3] = {};
  std::vector<CZelkStatic*> m_Labels;
};
