// CProjAmendXml: the project writer over our XML schema (SCHEMA.md, "Project
// file"). The document lives in memory; SaveProjFile writes it through a
// temporary file renamed over the project file.
#include <QByteArray>
#include <memory>
#include <string>

#include "defstore/projectqueryer.h"
#include "log/log.h"
#include "projectxml.h"
#include "win/atomicsave.h"
#include "win/paths.h"

namespace defstore {

namespace {

const char* const kVersion = "1";

// Edits go to the document in memory and reach the disk in SaveProjFile. Calls depend on order:
// create or open a document, add a device, then its parts, add a module, then its parts, and save.
// AddDevice and AddModule set the current entries that the calls for parts write to.
class CProjAmendXml : public IXProjAmend {
 public:
  int NewProjFile(const QString& path) override;
  int OpenProjFile(const QString& path) override;
  int SaveProjFile() override;
  int AddIndustry(const QString& name, const _IndustryRecord_& record) override;
  int AddIndustryComm(const _Comm_Address_& address) override { return SetIndustryComm(address); }
  int SetIndustryName(const QString& name) override;
  int SetIndustryComm(const _Comm_Address_& address) override;
  int AddDevice(const QString& name, const _DeviceModel& model) override;
  int AddDeviceComm(const _Comm_Address_& address) override;
  int AddDeviceAppendix(const std::vector<_ExAppendixInfo_>& list) override;
  int AddVariables(const QStringList& numbers) override { return AddNumbers(device_, "Variable", numbers); }
  int AddVariables2(const QStringList& numbers) override { return AddNumbers(device_, "Variable2", numbers); }
  int AddModuleGroups(const std::vector<_moduleGroupInfo>& groups) override;
  int AddModule(int moduleId, const QString& name, int deviceId, const _DeviceModel& model) override;
  int AddModuleAppendix(const std::vector<_ExAppendixInfo_>& list) override;
  int AddModuleVariables(const QStringList& numbers) override { return AddNumbers(module_, "Variable", numbers); }
  int AddModuleVariables2(const QStringList& numbers) override { return AddNumbers(module_, "Variable2", numbers); }
  int RemoveDevice(int deviceId) override;

 private:
  // The node handles point into doc_, so they must be cleared together with it. With hasDocument_
  // false, a failed open also keeps SaveProjFile from writing an empty document over the project
  // file.
  void Reset() {
    doc_.reset();
    path_.clear();
    device_ = module_ = pugi::xml_node();
    hasDocument_ = false;
  }
  // The document element is the root tag, whether or not a declaration stands before it.
  pugi::xml_node Root() const { return doc_.document_element(); }
  pugi::xml_node Industry() const { return Root().child("Industry"); }
  pugi::xml_node FindDevice(int deviceId) const;
  // Serves devices and modules alike. A null parent means that no current entry exists, and
  // nothing is written.
  static int AddNumbers(pugi::xml_node parent, const char* tag, const QStringList& numbers) {
    if (!parent) return 0;
    WriteNumbers(parent, tag, numbers);
    return 1;
  }

  pugi::xml_document doc_;
  QString path_;
  bool hasDocument_ = false;
  pugi::xml_node device_;  // the current device entry
  pugi::xml_node module_;  // the current module entry
};

int CProjAmendXml::NewProjFile(const QString& path) {
  Reset();
  if (path.isEmpty()) return 0;
  // The declaration must come before the root in XML. The next line also relies on it being the
  // first child when it adds the encoding.
  doc_.append_child(pugi::node_declaration).append_attribute("version").set_value("1.0");
  doc_.first_child().append_attribute("encoding").set_value("UTF-8");
  doc_.append_child(kProjectRoot).append_attribute("version").set_value(kVersion);
  // The path is resolved now, and SaveProjFile later writes to this stored result.
  path_ = win::ResolvePath(path);
  hasDocument_ = true;
  return 1;
}

int CProjAmendXml::OpenProjFile(const QString& path) {
  Reset();
  CXmlFile file;
  if (!file.Load(path)) {
    CLog::Instance()->Error("project file %s cannot be read for amendment", qUtf8Printable(path));
    return 0;
  }
  // Checked before anything is copied, so a foreign XML file leaves the writer without a document.
  if (std::string(file.Root().name()) != kProjectRoot) {
    CLog::Instance()->Error("%s is not a project file (its root is <%s>)", qUtf8Printable(file.Path()),
                            file.Root().name());
    return 0;
  }
  // A document of our own: the file's buffer dies with `file`.
  for (pugi::xml_node c : file.Root().parent().children()) doc_.append_copy(c);
  path_ = file.Path();
  hasDocument_ = true;
  return 1;
}

// A failed save keeps the document and its path, so the caller can try again without repeating the
// edits.
int CProjAmendXml::SaveProjFile() {
  if (!hasDocument_) {
    CLog::Instance()->Error("no project document to save (the project file was not read); nothing written");
    return 0;
  }
  // pugixml hands over its output in pieces. They are gathered here so that the complete text goes
  // to the atomic save in one call.
  struct Writer : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
      bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
  } writer;
  doc_.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
  RemoveStaleSaveTemporaries(path_);
  QString why;
  if (!win::SaveBytesAtomically(path_, writer.bytes, &why)) {
    CLog::Instance()->Error("project file %s could not be written (%s); the old file stays as it was",
                            qUtf8Printable(path_), qUtf8Printable(why));
    CLog::Instance()->SetLastError(QString("project file %1 could not be written: %2").arg(path_, why));
    return 0;
  }
  return 1;
}

// Replaces any industry already there, including its <Comm>, so the address must be set again
// afterwards: the project reader refuses an industry without one. The new element is put at the
// front, ahead of the devices.
int CProjAmendXml::AddIndustry(const QString& name, const _IndustryRecord_& record) {
  if (!hasDocument_) return 0;
  while (pugi::xml_node old = Industry()) Root().remove_child(old);
  pugi::xml_node n = Root().prepend_child("Industry");
  n.append_attribute("name").set_value(name.toUtf8().constData());
  n.append_attribute("productLine").set_value(record.strAppFolder.toUtf8().constData());
  n.append_attribute("key").set_value(record.strIndustryFolder.toUtf8().constData());
  n.append_attribute("version").set_value(record.strFuncInfoVersion.toUtf8().constData());
  return 1;
}

int CProjAmendXml::SetIndustryName(const QString& name) {
  pugi::xml_node n = Industry();
  if (!hasDocument_ || !n) return 0;
  n.attribute("name").set_value(name.toUtf8().constData());
  return 1;
}

// Existing <Comm> elements are removed first, so repeated calls leave exactly one. The reader
// refuses a second.
int CProjAmendXml::SetIndustryComm(const _Comm_Address_& address) {
  pugi::xml_node n = Industry();
  if (!hasDocument_ || !n) return 0;
  while (pugi::xml_node old = n.child("Comm")) n.remove_child(old);
  WriteComm(n.append_child("Comm"), address);
  return 1;
}

// Compares the id as text: 7 finds id="7" but not id="07". If an id occurs twice, the first device
// in the file is taken.
pugi::xml_node CProjAmendXml::FindDevice(int deviceId) const {
  const std::string id = std::to_string(deviceId);
  for (pugi::xml_node d : Root().children("Device"))
    if (id == d.attribute("id").value()) return d;
  return {};
}

int CProjAmendXml::AddDevice(const QString& name, const _DeviceModel& model) {
  // Cleared before the check, so that after a failed call the calls for parts return 0 rather than
  // writing into the previous device.
  device_ = module_ = pugi::xml_node();
  if (!hasDocument_) return 0;
  pugi::xml_node n = Root().append_child("Device");
  n.append_attribute("name").set_value(name.toUtf8().constData());
  // An nValue of 1 gives the cascade kind, and any other value gives integration.
  n.append_attribute("kind").set_value(model.nValue == 1 ? kKindCascade : kKindIntegration);
  n.append_attribute("id").set_value(std::to_string(model.nUniqueId).c_str());
  WriteModel(n.append_child("Model"), model);
  device_ = n;
  return 1;
}

int CProjAmendXml::AddDeviceComm(const _Comm_Address_& address) {
  if (!device_) return 0;
  while (pugi::xml_node old = device_.child("Comm")) device_.remove_child(old);
  // Placed directly after <Model> even when appendix or variable elements have already been added.
  WriteComm(device_.insert_child_after("Comm", device_.child("Model")), address);
  return 1;
}

int CProjAmendXml::AddDeviceAppendix(const std::vector<_ExAppendixInfo_>& list) {
  if (!device_) return 0;
  WriteAppendix(device_, list);
  return 1;
}

// Groups are appended to those already present, so a second call with the same list writes them
// twice.
int CProjAmendXml::AddModuleGroups(const std::vector<_moduleGroupInfo>& groups) {
  if (!device_) return 0;
  for (const _moduleGroupInfo& g : groups) {
    pugi::xml_node n = device_.append_child("ModuleGroup");
    n.append_attribute("id").set_value(std::to_string(g.nGroupId).c_str());
    n.append_attribute("name").set_value(g.strGroupName.toUtf8().constData());
  }
  return 1;
}

// The target is found by deviceId and need not be the current device, which stays as it was. After
// adding a module to device 2 while device 3 is current, AddVariables still writes to 3 and
// AddModuleVariables to the new module.
int CProjAmendXml::AddModule(int moduleId, const QString& name, int deviceId, const _DeviceModel& model) {
  module_ = pugi::xml_node();
  pugi::xml_node device = hasDocument_ ? FindDevice(deviceId) : pugi::xml_node();
  if (!device) return 0;
  pugi::xml_node n = device.append_child("Module");
  n.append_attribute("name").set_value(name.toUtf8().constData());
  n.append_attribute("id").set_value(std::to_string(moduleId).c_str());
  n.append_attribute("group").set_value(std::to_string(model.nModuleGroup).c_str());
  WriteModel(n.append_child("Model"), model);
  module_ = n;
  return 1;
}

int CProjAmendXml::AddModuleAppendix(const std::vector<_ExAppendixInfo_>& list) {
  if (!module_) return 0;
  WriteAppendix(module_, list);
  return 1;
}

// An unknown id counts as success, since the device is absent either way. Without a document the
// result is 0.
int CProjAmendXml::RemoveDevice(int deviceId) {
  if (!hasDocument_) return 0;
  if (pugi::xml_node d = FindDevice(deviceId)) {
    // remove_child destroys the whole subtree, so handles to the device or to a module inside it
    // must be dropped first. Removing some other device leaves the current entries usable.
    if (d == device_) device_ = module_ = pugi::xml_node();
    else if (module_ && module_.parent() == d) module_ = pugi::xml_node();
    Root().remove_child(d);
  }
  return 1;
}

}  // namespace

}  // namespace defstore

IXProjAmend* IQueryerCreater::CreateProjectAmend() { return Adopt(std::make_unique<defstore::CProjAmendXml>()); }
