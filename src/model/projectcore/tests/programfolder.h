// A program folder of its own for a test: the installed catalogues,
// languages and settings of the build (linked, read only) and an empty
// projects folder, with a CLogicManage made over it. The serial ports are
// those the test gives (in the settings of its own copy, or as overrides).
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "log/log.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "projectcore/logicmanage.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"
#include "win/singleton.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace projecttest {

class ProgramFolder {
 public:
  // `ownDevices`: a copy of the installed catalogues that the test may change;
  // `ownConfig`: a copy of the settings (config/ports.ini, ...) likewise.
  explicit ProgramFolder(bool ownDevices = false, bool ownConfig = false) {
    installed_ = win::ProgramFolder();  // the build's program folder ($ZELK_HOME)
    for (const char* part : {"device", "language", "config", "icon", "skin", "FastDebugPic"}) {
      const QByteArray name(part);
      if ((ownDevices && name == "device") || (ownConfig && name == "config"))
        CopyTree(installed_ + part, home_.filePath(part));
      else QFile::link(installed_ + part, home_.filePath(part));
    }
    QDir(home_.path()).mkpath("projects");
    win::SetProgramFolder(home_.path());
    CSingleton<CIUtilBox>::Instance()->SetDeleteToTrash(false);
  }
  ~ProgramFolder() {
    win::SetProgramFolder(QString());
    CSingleton<CIUtilBox>::Instance()->SetDeleteToTrash(true);
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  QString Path(const QString& part = QString()) const { return home_.path() + "/" + part; }
  QString Installed(const QString& part) const { return installed_ + part; }

  // Copies an installed sample project into this program folder's projects folder.
  bool CopySample(const QString& name) const {
    return CopyTree(installed_ + "projects/" + name, Path("projects/" + name));
  }
  static bool CopyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir src(from);
    if (!src.exists()) return false;
    for (const QFileInfo& e : src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
      const QString target = to + "/" + e.fileName();
      if (e.isDir() ? !CopyTree(e.filePath(), target) : !QFile::copy(e.filePath(), target)) return false;
    }
    return true;
  }

 private:
  QTemporaryDir home_;
  QString installed_;
};

// Sends the log to a file of its own and reads back its error lines.
class LogLines {
 public:
  LogLines() : path_(dir_.filePath("test.log")) {
    previous_ = CLog::Instance()->LogFilePath();
    CLog::Instance()->SetLogFilePath(path_);
  }
  ~LogLines() { CLog::Instance()->SetLogFilePath(previous_); }
  QStringList Errors() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
      if (line.contains(" [E] ")) out.append(line);
    return out;
  }

 private:
  QTemporaryDir dir_;
  QString path_;
  QString previous_;
};

// The names of the open project's devices, in id order.
inline QStringList DeviceNames(CLogicManage& logic) {
  QStringList names;
  logic.GetIDeviceInterface()->GetAllDeviceName(&names);
  return names;
}

// The modules of a device as "name@address", in id order.
inline QStringList ModuleList(CLogicManage& logic, const QString& device) {
  IGetDeviceInfo* get = logic.GetIDeviceInterface()->CreateIGetDeviceInfo(device);
  std::vector<unsigned> ids;
  if (get) get->GetModuleIdArray(ids, device);
  QStringList out;
  for (unsigned id : ids) {
    _DeviceModel m;
    get->GetDeviceModel(m, device, static_cast<int>(id));
    out << get->GetModuleName(static_cast<int>(id), device) + "@" + m.strAddress;
  }
  return out;
}

}  // namespace projecttest
