/*
 * Supplies the exchange tests with their data and their fixture. The drive comes as a fixed model
 * record, a parameter set loaded from the installed definitions and single codes built by hand.
 * The message box service is one shared instance, so the fixture scripts its answers before a test
 * acts, reads the shown text numbers from it afterwards and resets it at the end.
 */
#include "servobench.h"

#include <gtest/gtest.h>

#include "officetestfiles.h"
#include "paramcatalog/funcode.h"
#include "winui/msgbox.h"

namespace servobench {

_DeviceModel Qs7Model() {
  _DeviceModel m;
  m.strEquipment = QStringLiteral("Elehydraulic_ProductLine");
  m.strModel = QStringLiteral("QS7");
  m.strDetail = QStringLiteral("QS7");
  m.strType = QStringLiteral("Servo");
  m.strVersion = QStringLiteral("1.0");
  m.strAddress = QStringLiteral("1");
  return m;
}

Qs7Parameters::Qs7Parameters() {
  std::vector<tagLanInfo> table(2);
  table[0].fileName = "LanChs.xml";
  table[1].fileName = "LanEng.xml";
  table[1].flag = 1;
  table[1].id = 1;
  CFunCodeInterface::SetLanInfoForFCode(&table);
  // The path is relative, so the tests must run from the folder that holds "device".
  const int loaded = set_.InitFunCode(".\\device\\Elehydraulic_ProductLine\\QS7\\FuncCodeInf 1.0\\FunCodeInf.xml",
                                      "Servo", "", 1, 1, FCLimitAll);
  EXPECT_EQ(loaded, 1);
  // Every fifth code that may take another value is moved one step up or down.
  int n = 0;
  for (CFunCode* c : *Codes()) {
    // The counter advances only for codes with a real range, because the first condition
    // short-circuits: of those, numbers 0, 5, 10 and so on are changed.
    if (c->minimum >= c->maximum || (n++ % 5) != 0) continue;
    // A default already at the maximum steps down instead: default 10 with maximum 10 becomes 9.
    const int target = c->defaultValue < c->maximum ? c->defaultValue + 1 : c->defaultValue - 1;
    c->SetCurValue(c->SignToUnsign(target));
    changed_.push_back(c->number);
  }
}

CFunCode* Qs7Parameters::Code(const QString& number) {
  for (CFunCode* c : *Codes()) {
    if (c->number == number) return c;
  }
  // Callers must expect null for an unknown number.
  return nullptr;
}

CFunCode MakeCode(const QString& number, int raw, int decimals, int radix, bool isSigned, int width) {
  CFunCode c;
  c.number = number;
  c.name = QStringLiteral("Name of ") + number;
  c.decimals = decimals;
  c.radixKind = radix;
  c.signedFlag = isSigned ? 1 : 0;
  c.width = width;
  c.minimum = isSigned ? -1000 : 0;
  c.maximum = 65535;
  c.defaultValue = 0;
  c.defaultText = QStringLiteral("0");
  c.rangeText = QStringLiteral("0~65535");
  c.unit = QStringLiteral("Hz");
  c.changeAttr = 1;
  c.attribute = 2;
  // A negative raw value wraps: -5 is stored as 0xFFFFFFFB.
  c.SetCurValue(static_cast<unsigned>(raw));
  return c;
}

void ExchangeTest::TearDown() {
  // Leftover answers or recorded boxes would otherwise reach the next test.
  CMessageBoxService::Instance()->Reset();
  officetest::ExpectIndependentReadersOpenAll(dir_.path());  // every workbook the test wrote
}

void ExchangeTest::Script(std::initializer_list<int> answers) {
  // The reset comes first, since it would discard answers queued before it.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  for (int a : answers) CMessageBoxService::Instance()->PushAnswer(a);
}

std::vector<int> ExchangeTest::Shown() { return CMessageBoxService::Instance()->ShownTextNumbers(); }

_DeviceRWInfo ExchangeTest::Info(const QString& file) const {
  _DeviceRWInfo info;
  info.strFilePath = Path(file);
  info.strDeviceName = kDeviceName;
  info.strDriveName = QStringLiteral("Axis1");
  return info;
}

}  // namespace servobench
