#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "comportscan.h"
#include "testfiles.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"

using testfiles::writeAll;

namespace {

// A fake /sys/class/tty and /dev, and a program folder with config/ports.ini.
class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetProgramFolder(root.filePath("prog"));
    QDir().mkpath(root.filePath("prog/config"));
    box.SetSerialPortRoots(root.filePath("sys"), root.filePath("dev"));
  }
  void TearDown() override { win::SetProgramFolder(QString()); }

  // A kernel tty: `device` says whether hardware is behind it, `type` (when
  // not null) is the UART type the serial core reports.
  void tty(const QString& name, bool device, const char* type = nullptr, bool node = true) {
    QDir().mkpath(root.filePath("sys/" + name));
    if (device) QDir().mkpath(root.filePath("sys/" + name + "/device"));
    if (type) writeAll(root.filePath("sys/" + name + "/type"), QByteArray(type) + "\n");
    if (node) writeAll(root.filePath("dev/" + name), "");
  }
  void ports(const QByteArray& ini) { writeAll(root.filePath("prog/config/ports.ini"), ini); }

  QTemporaryDir root;
  CIUtilBox box;
};

TEST_F(ComPortTest, KernelPortsAndTheMapInPortOrder) {
  tty("tty0", false);              // a virtual terminal
  tty("ttyS0", true, "4");         // a 16550A UART: COM1
  tty("ttyS1", true, "0");         // no UART behind it
  tty("ttyS3", true, "4", false);  // no device node
  tty("ttyUSB0", true);            // COM101
  tty("ttyACM1", true);            // COM202
  tty("ttyAMA0", true);            // other kinds only through the map
  writeAll(root.filePath("pts/5"), "");
  ports("[Ports]\r\nCOM3=" + root.filePath("pts/5").toUtf8() + "\r\ncom7=" + root.filePath("dev/ttyAMA0").toUtf8() +
        "\r\nCOM9=/no/such/device\r\nNotAPort=/dev/null\r\n");

  QStringList out = {"earlier"};
  EXPECT_EQ(box.GetCOMPortList(&out), 1);
  EXPECT_EQ(out, QStringList({"earlier", "COM1", "COM3", "COM7", "COM101", "COM202"}));
}

TEST_F(ComPortTest, TheMapWinsOverTheFixedNumbers) {
  tty("ttyS0", true, "4");
  tty("ttyS2", true, "4");
  ports("[Ports]\r\nCOM1=" + root.filePath("dev/ttyS2").toUtf8() + "\r\nCOM3=/absent\r\n");
  QStringList out;
  box.GetCOMPortList(&out);
  // ttyS2 is listed once, as COM1; ttyS0 loses its number to it; COM3 is
  // reserved by the map even while its device is absent.
  EXPECT_EQ(out, QStringList({"COM1"}));
}

TEST_F(ComPortTest, NoPortGivesCom1) {
  QStringList out;
  EXPECT_EQ(box.GetCOMPortList(&out), 1);
  EXPECT_EQ(out, QStringList({"COM1"}));
}

TEST_F(ComPortTest, FindEnableCommRefreshAndCachedList) {
  tty("ttyS0", true, "4");
  tty("ttyUSB0", true);
  QStringList out;
  EXPECT_EQ(box.FindEnableComm(&out, false), 0);  // nothing read yet
  EXPECT_TRUE(out.isEmpty());
  EXPECT_EQ(box.FindEnableComm(nullptr, false), 0);

  EXPECT_EQ(box.FindEnableComm(&out, true), 1);
  EXPECT_EQ(box.FindEnableComm(&out, true), 1);
  EXPECT_EQ(out, QStringList({"COM1", "COM101", "COM1", "COM101"}));  // appended twice

  EXPECT_EQ(box.FindEnableComm(&out, false), 1);
  EXPECT_EQ(out, QStringList({"COM1", "COM101"}));  // replaced by the list
  EXPECT_EQ(box.FindEnableComm(nullptr, false), 1);
}

TEST(ComPortNames, Numbers) {
  EXPECT_EQ(CComPortScan::NumberOfDevice("ttyS0"), 1);
  EXPECT_EQ(CComPortScan::NumberOfDevice("ttyS15"), 16);
  EXPECT_EQ(CComPortScan::NumberOfDevice("ttyUSB2"), 103);
  EXPECT_EQ(CComPortScan::NumberOfDevice("ttyACM0"), 201);
  EXPECT_EQ(CComPortScan::NumberOfDevice("tty1"), 0);
  EXPECT_EQ(CComPortScan::NumberOfDevice("ttyS"), 0);
  EXPECT_EQ(CComPortScan::NumberOfDevice("ttyS99"), 100);
  EXPECT_EQ(CComPortScan::NumberOfDevice("ttyS100"), 0);  // beyond the rule: only through the map
  EXPECT_EQ(CComPortScan::NumberOfPortName("COM12"), 12);
  EXPECT_EQ(CComPortScan::NumberOfPortName("com3"), 3);
  EXPECT_EQ(CComPortScan::NumberOfPortName("COM0"), 0);
  EXPECT_EQ(CComPortScan::NumberOfPortName("COMX"), 0);
}

}  // namespace
