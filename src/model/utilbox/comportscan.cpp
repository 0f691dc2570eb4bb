/*
 * Builds the list of "COMn" names from two sources, in a fixed order. Scan first takes the ports
 * mapped in config/ports.ini, then adds the kernel's tty devices under the numbers of the fixed
 * rule. The map goes first because the numbers and devices it claims are then skipped in the
 * second pass.
 */
#include "comportscan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <set>

#include "win/paths.h"
#include "win/profile.h"

namespace {
const char* const kDefaultSysTty = "/sys/class/tty";
const char* const kDefaultDev = "/dev";
const char* const kPortsSection = "Ports";

// A path that does not exist has no canonical form; its absolute form is used, so absent devices
// can still be compared.
QString Canonical(const QString& path) {
  const QString c = QFileInfo(path).canonicalFilePath();
  return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}
}  // namespace

CComPortScan::CComPortScan() { SetRoots(QString(), QString()); }

void CComPortScan::SetRoots(const QString& sysTtyFolder, const QString& devFolder) {
  sysTty_ = sysTtyFolder.isEmpty() ? QString(kDefaultSysTty) : sysTtyFolder;
  dev_ = devFolder.isEmpty() ? QString(kDefaultDev) : devFolder;
}

int CComPortScan::NumberOfDevice(const QString& ttyName) {
  static const QRegularExpression re(R"(^tty(S|USB|ACM)(\d{1,3})$)");
  const auto m = re.match(ttyName);
  if (!m.hasMatch()) return 0;
  // Three digits pass the pattern, but 100 and above are refused so that the kinds cannot overlap.
  // ttyUSB3 gives 3 + 1 + 100 = 104, while ttyS100 would collide with ttyUSB0 at 101.
  const int k = m.captured(2).toInt();
  if (k >= kRuleSpan) return 0;
  const QString kind = m.captured(1);
  if (kind == "S") return k + 1;
  if (kind == "USB") return k + 1 + kUsbBase;
  return k + 1 + kAcmBase;
}

int CComPortScan::NumberOfPortName(const QString& name) {
  // Six digits at most always fit an int. "com12" gives 12; "COM0" and "COM01" give 0.
  static const QRegularExpression re(R"(^COM([1-9]\d{0,5})$)", QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(name.trimmed());
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QStringList CComPortScan::Scan() const {
  std::map<int, QString> ports;  // number -> device path
  std::set<QString> mappedDevices;

  const QString ini = win::ProgramFolder() + "config/ports.ini";
  for (const QString& key : GetPrivateProfileKeys(kPortsSection, ini)) {
    const int n = NumberOfPortName(key);
    if (n <= 0 || ports.count(n)) continue;
    const QString path = GetPrivateProfileString(kPortsSection, key, QString(), ini);
    if (path.isEmpty()) continue;
    const QString native = win::ResolvePath(path);
    // Links are resolved, so a device mapped through a link is not listed again under its rule
    // number.
    mappedDevices.insert(Canonical(native));
    if (QFileInfo::exists(native)) ports[n] = native;
    else ports[n] = QString();  // mapped but absent: the number stays reserved
  }

  QDir tty(sysTty_);
  for (const QString& name : tty.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
    const int n = NumberOfDevice(name);
    if (n <= 0 || ports.count(n)) continue;
    const QString entry = tty.filePath(name);
    if (!QFileInfo::exists(entry + "/device")) continue;  // virtual terminals and the like
    QFile type(entry + "/type");
    if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0") continue;  // no UART
    const QString node = dev_ + "/" + name;
    if (!QFileInfo::exists(node) || mappedDevices.count(Canonical(node))) continue;
    ports[n] = node;
  }

  QStringList names;
  // The map runs in ascending number; an empty path marks a reserved number and is left out.
  for (const auto& [n, path] : ports)
    if (!path.isEmpty()) names.append(QString("COM%1").arg(n));
  return names;
}
