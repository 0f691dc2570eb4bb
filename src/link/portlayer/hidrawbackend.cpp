/*
 * Finds hidraw devices through sysfs, opens their nodes and works out their report sizes.
 * Enumerate turns the uevent text of a class entry into a node path with vendor and product
 * numbers. Open makes a non-blocking descriptor from such a path, GetReportSizes queries that
 * descriptor, and Close gives it back.
 */
#include "portlayer/hidrawbackend.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

CHidrawBackend::CHidrawBackend(const QString& sysClassFolder, const QString& devFolder)
    : sysClass_(sysClassFolder.isEmpty() ? QString("/sys/class/hidraw") : sysClassFolder),
      dev_(devFolder.isEmpty() ? QString("/dev") : devFolder) {}

bool CHidrawBackend::Enumerate(std::vector<HidDeviceInfo>* devices) {
  QDir dir(sysClass_);
  if (!devices || !dir.exists()) return false;
  devices->clear();
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
    QFile uevent(dir.filePath(name) + "/device/uevent");
    // An entry whose uevent cannot be read is passed over, so one bad entry does not spoil the
    // list.
    if (!uevent.open(QIODevice::ReadOnly)) continue;
    // HID_ID=<bus>:<vendor>:<product>, each hexadecimal.
    for (const QByteArray& line : uevent.readAll().split('\n')) {
      if (!line.startsWith("HID_ID=")) continue;
      const QList<QByteArray> parts = line.mid(7).trimmed().split(':');
      if (parts.size() != 3) break;
      bool okV = false, okP = false;
      const uint vendor = parts[1].toUInt(&okV, 16);
      const uint product = parts[2].toUInt(&okP, 16);
      // The fields may be written wider than 16 bits: 00001234 passes as 0x1234, while 00012345
      // drops the device instead of being cut down by the cast.
      if (okV && okP && vendor <= 0xFFFF && product <= 0xFFFF)
        devices->push_back({dev_ + "/" + name, static_cast<WORD>(vendor), static_cast<WORD>(product)});
      break;
    }
  }
  return true;
}

int CHidrawBackend::Open(const QString& path) {
  return ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

bool CHidrawBackend::GetReportSizes(int fd, HidReportSizes* sizes) {
  int size = 0;
  if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) != 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) return false;
  hidraw_report_descriptor descriptor{};
  // The kernel takes the number of bytes to copy from this field, so the size has to be asked for
  // first.
  descriptor.size = static_cast<__u32>(size);
  if (::ioctl(fd, HIDIOCGRDESC, &descriptor) != 0) return false;
  return ParseHidReportDescriptor(descriptor.value, descriptor.size, sizes);
}

bool CHidrawBackend::Close(int fd) { return fd >= 0 && ::close(fd) == 0; }
