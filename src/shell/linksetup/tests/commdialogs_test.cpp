// The serial and CAN link dialogs and the texts they read back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>

#include "linksetup/commdialogs.h"
#include "qstringprint.h"
#include "winui/msgbox.h"

namespace {

// Runs several rounds because handling one event may post another.
void Pump() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A port name without digits or with another prefix gives 0. Hex texts are read in either case,
// and an empty one gives 0.
TEST(CommTextsTest, PortsAndHexBytes) {
  struct {
    const char* port;
    int number;
  } ports[] = {{"COM1", 1}, {"COM12", 12}, {"COM", 0}, {"USB0", 0}};
  for (const auto& c : ports) EXPECT_EQ(linksetup::PortNumberOfName(c.port), c.number) << c.port;
  struct {
    const char* text;
    BYTE value;
  } bytes[] = {{"14", 0x14}, {"1C", 0x1C}, {"00", 0}, {"ff", 0xFF}, {"", 0}};
  for (const auto& c : bytes) EXPECT_EQ(linksetup::HexByteOfText(c.text), c.value) << c.text;
  EXPECT_EQ(linksetup::WithoutBlanks(" USB CAN 2  "), "USBCAN2");
}

// The number comes from the item's text, not its row: row 1 is "COM12" and stores 12, while "9600
// bps" stores 9600.
TEST(SerialDialogTest, StoresPortNumberAndBaudWithoutUnit) {
  _CommSelect_ choices = linksetup::DefaultCommSelect();
  CCommComInfDlg dlg;
  dlg.m_pCommSelect = &choices;
  // Differs from the rate chosen below, so the final 9600 can only come from OnOK.
  dlg.m_Address.nBaudRate = 4800;
  dlg.SetPorts({"COM1", "COM12"});
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.BaudBox()->itemText(0), "9600 bps");
  dlg.PortBox()->setCurrentIndex(1);
  dlg.BaudBox()->setCurrentIndex(0);
  dlg.OnOK();
  EXPECT_EQ(dlg.m_Address.nComPort, 12);
  EXPECT_EQ(dlg.m_Address.nBaudRate, 9600);

  // With no baud rates to offer, OnOK still stores the port.
  _CommSelect_ noBauds;
  CCommComInfDlg empty;
  empty.m_pCommSelect = &noBauds;
  empty.m_Address.nBaudRate = 4800;
  empty.SetPorts({"COM3"});
  ASSERT_TRUE(empty.Create());
  empty.OnOK();
  EXPECT_EQ(empty.m_Address.nComPort, 3);
  EXPECT_EQ(empty.m_Address.nBaudRate, 4800);  // nothing to choose: kept
}

// Opens the dialog on several addresses to check the preselected rows, then follows one choice
// through OnOK into the address and back into a second dialog.
TEST(CanDialogTest, PreselectsFromTheAddressAndStoresTheChoice) {
  _CommSelect_ choices = linksetup::DefaultCommSelect();
  choices.canModels = QStringList{"PCI5121", "USB CAN2"};
  choices.canBitRates.prepend("1000x");  // an item whose timing text is 14
  // The later prepend ends up in front, so the new first rate has "14" as Timing0 and "1C" as
  // Timing1.
  choices.canTimings.prepend("1C");
  choices.canTimings.prepend("14");
  struct Case {
    const char* what;
    int rate;
    int channel;
    int expectRateIndex;
    const char* t0;
    int expectChannel;
  };
  const Case cases[] = {
      {"bit rate 500", 500, 1, 3, "00", 1},
      {"bit rate 0 takes the first", 0, 0, 0, "14", 0},
      {"channel beyond the count", 250, 2, 4, "01", 0},
  };
  // Rate 500 is found at row 3, after the prepended item has moved the default rates down by one.
  // Rate 0 matches no item, and channel 2 is more than the list offers; both fall back to row 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _Comm_Address_ address;
    address.nType = COMM_TYPE_CAN;
    address.canBaudrate.nRateKbps = c.rate;
    address.nCanChannel = c.channel;
    CCommCanInfDlg dlg;
    dlg.m_pCommSelect = &choices;
    dlg.m_pAddress = &address;
    ASSERT_TRUE(dlg.Create());
    Pump();
    EXPECT_EQ(dlg.Combo(3)->currentIndex(), c.expectRateIndex);
    EXPECT_EQ(dlg.Edit(1)->text(), c.t0);
    EXPECT_EQ(dlg.Combo(2)->currentIndex(), c.expectChannel);
    EXPECT_EQ(dlg.Edit(0)->text(), "7F");
  }
  // The first item: 1000 with its unit stores 1000; Timing0 "14" stores 0x14;
  // the model's blank is dropped, so the next opening finds no equal name.
  _Comm_Address_ address;
  address.nType = COMM_TYPE_CAN;
  CCommCanInfDlg dlg;
  dlg.m_pCommSelect = &choices;
  dlg.m_pAddress = &address;
  ASSERT_TRUE(dlg.Create());
  Pump();
  // Row 1 is "USB CAN2"; its row number is what eCanDevType is expected to hold afterwards.
  dlg.Combo(0)->setCurrentIndex(1);
  dlg.Combo(3)->setCurrentIndex(0);
  dlg.OnOK();
  EXPECT_EQ(address.strCanModel, "USBCAN2");
  EXPECT_EQ(address.eCanDevType, 1);
  EXPECT_EQ(address.canBaudrate.nRateKbps, 1000);
  EXPECT_EQ(address.canBaudrate.bytes[0], 2);
  EXPECT_EQ(address.canBaudrate.Timing0(), 0x14);
  EXPECT_EQ(address.canBaudrate.Timing1(), 0x1C);
  CCommCanInfDlg again;
  again.m_pCommSelect = &choices;
  // The address now holds "USBCAN2", which does not equal the list's "USB CAN2", so row 0 is
  // selected although row 1 was stored.
  again.m_pAddress = &address;
  ASSERT_TRUE(again.Create());
  EXPECT_EQ(again.Combo(0)->currentIndex(), 0);
  // Saving an image does not create its folder, so the folder has to be there first.
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  again.show();
  Pump();
  EXPECT_TRUE(again.grab().save(QDir(ZELK_TEST_OUTPUT_DIR).filePath("connect-can.png")));
}

TEST(CanDialogTest, AnEmptyListIsRefusedWithItsMessage) {
  CMessageBoxService::Instance()->Reset();
  // Scripted boxes are recorded, and the test reads them back through Shown().
  CMessageBoxService::Instance()->SetScripted(true);
  _CommSelect_ choices = linksetup::DefaultCommSelect();
  choices.canModels.clear();
  _Comm_Address_ address;
  // A recognisable value: it must still be 5 after the refused OnOK, which shows that nothing was
  // written to the address.
  address.nCanDevIndex = 5;
  CCommCanInfDlg dlg;
  dlg.m_pCommSelect = &choices;
  dlg.m_pAddress = &address;
  ASSERT_TRUE(dlg.Create());
  dlg.OnOK();
  const auto shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Choose the CAN card model."));
  EXPECT_EQ(address.nCanDevIndex, 5);
  EXPECT_FALSE(dlg.result() == IDOK);
  CMessageBoxService::Instance()->Reset();
}

}  // namespace
