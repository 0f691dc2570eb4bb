// CProjectQueryerXml: the project reader over our XML schema (SCHEMA.md,
// "Project file"). The file is read and checked whole at load; the read
// operations then copy from what was read.
#include <climits>
#include <memory>
#include <string>

#include "catalogxml.h"
#include "defstore/projectqueryer.h"
#include "projectxml.h"
#include "win/paths.h"

namespace defstore {

namespace {

// One device or module as the file gives it.
struct ProjNode {
  QString name;
  // The id in the form ReadId writes it, a plain decimal number.
  QString idText;
  QString kindText;   // devices
  QString groupText;  // modules; empty when not given
  _DeviceModel model;
  bool hasComm = false;
  _Comm_Address_ comm;
  std::vector<_ExAppendixInfo_> appendix;
  QStringList variables;
  QStringList variables2;
};

struct ProjDevice {
  ProjNode node;
  std::vector<_moduleGroupInfo> groups;
  std::vector<ProjNode> modules;
};

// Everything one file yields. The two flags tell an element that was missing from one that was
// present with empty texts.
struct Project {
  bool hasIndustry = false;
  QString industryName, productLine, industryKey, version;
  bool hasIndustryComm = false;
  _Comm_Address_ industryComm;
  std::vector<ProjDevice> devices;
};

// A unique id: a decimal number 0 .. INT_MAX.
void ReadId(CXmlReader& rd, pugi::xml_node n, QString& out) {
  // Starts negative, so a value that was never filled in could not pass for an id.
  int id = -1;
  rd.RequiredInt(n, "id", id);
  if (!rd.Ok()) return;
  if (id < 0) {
    rd.Fail(n, QString("id %1 is negative").arg(id));
    return;
  }
  // The text is made from the parsed number, so callers get one spelling whatever the file used.
  out = QString::number(id);
}

// The parts a device and a module share: <Model>, <Comm>, appendix and variables.
void ReadNodeParts(CXmlReader& rd, pugi::xml_node n, ProjNode& node, bool module) {
  int models = 0;
  int comms = 0;
  for (pugi::xml_node c : n.children()) {
    if (c.type() != pugi::node_element) continue;
    const std::string tag = c.name();
    if (tag == "Model") {
      // A second <Model> is refused instead of overwriting the first.
      if (++models > 1) rd.Fail(c, "a node has one <Model>");
      else ReadModel(rd, c, node.model);
    } else if (tag == "Comm" && !module) {
      // A module's <Comm> does not enter this branch and is refused by the last one. The count
      // catches a second <Comm> in a device.
      if (++comms > 1) rd.Fail(c, "a device has one <Comm>");
      else ReadComm(rd, c, node.comm);
      node.hasComm = true;
    } else if (tag != "Appendix" && tag != "Variable" && tag != "Variable2" &&
               !(!module && (tag == "Module" || tag == "ModuleGroup"))) {
      // For a device, <Module> and <ModuleGroup> are let through and read later by ReadDevice.
      // Inside a module they are refused, so modules cannot nest.
      rd.Fail(c,
              QString("<%1> does not belong in a %2").arg(QString::fromUtf8(c.name()), module ? "module" : "device"));
    }
    // The first fault ends the reading, so the check for a missing <Model> below runs on nodes
    // whose children were all accepted.
    if (!rd.Ok()) return;
  }
  if (models == 0) rd.Fail(n, "the <Model> is missing");
  // The loop above just checked these tags; each call here goes over the children again to collect
  // its own kind.
  node.appendix = ReadAppendix(rd, n);
  node.variables = ReadNumbers(rd, n, "Variable");
  node.variables2 = ReadNumbers(rd, n, "Variable2");
}

void ReadModule(CXmlReader& rd, pugi::xml_node n, ProjNode& m) {
  CAttrs a(rd, n);
  a.Text("name", m.name, CAttrs::kRequired);
  // Declares the id as expected, because ReadId reads it outside this CAttrs.
  a.Known({"id"});
  int group = 0;
  a.Int("group", group);
  a.Done();
  // Tests for the attribute itself, as group is 0 both when it is absent and when the file says
  // so. group="0" gives the text "0", while a missing one leaves groupText empty.
  if (n.attribute("group")) m.groupText = QString::number(group);
  ReadId(rd, n, m.idText);
  ReadNodeParts(rd, n, m, true);
}

void ReadGroup(CXmlReader& rd, pugi::xml_node n, _moduleGroupInfo& g) {
  CAttrs a(rd, n);
  a.Int("id", g.nGroupId, CAttrs::kRequired);
  a.Text("name", g.strGroupName);
  a.Done();
}

// ReadNodeParts has to accept the child tags before groups and modules are collected, since
// ReadAll here asks for the named tags alone.
void ReadDevice(CXmlReader& rd, pugi::xml_node n, ProjDevice& d) {
  CAttrs a(rd, n);
  a.Text("name", d.node.name, CAttrs::kRequired);
  a.Text("kind", d.node.kindText, CAttrs::kRequired);
  a.Known({"id"});
  a.Done();
  ReadId(rd, n, d.node.idText);
  ReadNodeParts(rd, n, d.node, false);
  // Required for devices, whereas ReadNodeParts treats it as optional.
  if (!d.node.hasComm) rd.Fail(n, "the device's <Comm> is missing");
  d.groups = ReadAll<_moduleGroupInfo>(rd, n, "ModuleGroup", ReadGroup);
  d.modules = ReadAll<ProjNode>(rd, n, "Module", ReadModule);
}

void ReadIndustry(CXmlReader& rd, pugi::xml_node n, Project& p) {
  CAttrs a(rd, n);
  a.Text("name", p.industryName, CAttrs::kRequired);
  a.Text("productLine", p.productLine);
  a.Text("key", p.industryKey);
  a.Text("version", p.version);
  a.Done();
  for (pugi::xml_node c : n.children()) {
    if (c.type() != pugi::node_element) continue;
    // Covers both a foreign tag and a second <Comm>, which give the same message.
    if (std::string(c.name()) != "Comm" || p.hasIndustryComm) {
      rd.Fail(c, "an <Industry> holds one <Comm>");
      return;
    }
    ReadComm(rd, c, p.industryComm);
    p.hasIndustryComm = true;
  }
  if (!p.hasIndustryComm) rd.Fail(n, "the industry's <Comm> is missing");
  // LoadProjFile uses this flag to refuse a second <Industry>.
  p.hasIndustry = true;
}

// Holds one loaded project and a cursor into it. SelectDevice picks the device, GetModuleEntry
// picks a module within it, and the other device and module getters read from that selection. They
// return 0 when it is missing.
class CProjectQueryerXml : public IXProjectQueryer {
 public:
  int LoadProjFile(const QString& path) override;
  int GetIndustryInfo(QString* name, QString* productLine, QString* key, QString* version) override;
  int GetIndustryComm(_Comm_Address_* address) override;
  int GetDeviceList(int* count, QStringList* names, QStringList* kinds, QStringList* ids) override;
  int SelectDevice(const QString& name) override;
  int GetDeviceTexts(QString* equipment, QString* model, QString* detail, QString* address) override;
  int GetDeviceModel(_DeviceModel* model) override;
  int GetDeviceComm(_Comm_Address_* address) override;
  int GetDeviceAppendix(std::vector<_ExAppendixInfo_>* list) override;
  int GetVariableCount(int* count) override;
  int GetVariable2Count(int* count) override;
  int GetVariableText(int index, QString* number) override;
  int GetModuleGroups(std::vector<_moduleGroupInfo>* groups) override;
  int GetModuleCount(int* count) override;
  int GetModuleEntry(int index, QString* name, QString* idText) override;
  int GetModuleTexts(QString* type, QString* equipment, QString* model, QString* detail, QString* address) override;
  int GetModuleGroupNumber(QString* text) override;
  int GetModuleModel(_DeviceModel* model) override;
  int GetModuleAppendix(std::vector<_ExAppendixInfo_>* list) override;
  int GetModuleVariableCount(int* count) override;
  int GetModuleVariable2Count(int* count) override;

 private:
  // The selection is kept as indexes, with -1 for none, and turned into a pointer on each use.
  const ProjDevice* Device() const {
    return loaded_ && device_ >= 0 ? &project_.devices[static_cast<size_t>(device_)] : nullptr;
  }
  // A module index has meaning just within the selected device, so without a device there is no
  // module either.
  const ProjNode* Module() const {
    const ProjDevice* d = Device();
    return d && module_ >= 0 ? &d->modules[static_cast<size_t>(module_)] : nullptr;
  }
  // Remembers the list for GetVariableText as well as counting it. With a null count nothing is
  // remembered, and the earlier list stays in force.
  int Count(const QStringList* list, int* count) {
    if (!list || !count) return 0;
    variables_ = list;
    *count = static_cast<int>(list->size());
    return 1;
  }

  bool loaded_ = false;
  Project project_;
  int device_ = -1;
  int module_ = -1;
  const QStringList* variables_ = nullptr;  // the list whose count was read last
};

int CProjectQueryerXml::LoadProjFile(const QString& path) {
  loaded_ = false;
  // The old project is discarded first, so a failed load leaves nothing readable. The indexes and
  // variables_ refer into it and are reset with it.
  project_ = Project();
  device_ = module_ = -1;
  variables_ = nullptr;
  // Done before the file is opened and whether or not the load then succeeds.
  RemoveStaleSaveTemporaries(win::ResolvePath(path));
  CXmlFile file;
  if (!file.Load(path)) return 0;
  CXmlReader rd(file);
  // Filled locally and handed to project_ through Deliver after the whole file has been read.
  Project p;
  if (rd.ExpectRoot(kProjectRoot)) {
    CAttrs root(rd, file.Root());
    root.Known({"version"});
    root.Done();
    for (pugi::xml_node c : file.Root().children()) {
      if (c.type() != pugi::node_element) continue;
      const std::string tag = c.name();
      // Once an industry has been read, a second one goes to the next test and is refused there. A
      // project with no <Industry> still loads, and GetIndustryInfo then returns 0.
      if (tag == "Industry" && !p.hasIndustry) ReadIndustry(rd, c, p);
      else if (tag != "Device") rd.Fail(c, "a <Project> holds one <Industry> and its <Device> entries");
      if (!rd.Ok()) break;
    }
    // Devices are read in a second pass, after every top-level tag has been accepted.
    if (rd.Ok()) p.devices = ReadAll<ProjDevice>(rd, file.Root(), "Device", ReadDevice);
  }
  if (!Deliver(rd, std::move(p), &project_, "the project is not loaded")) return 0;
  loaded_ = true;
  return 1;
}

// Each output is optional: a null pointer skips that text and the call still succeeds.
int CProjectQueryerXml::GetIndustryInfo(QString* name, QString* productLine, QString* key, QString* version) {
  if (!loaded_ || !project_.hasIndustry) return 0;
  if (name) *name = project_.industryName;
  if (productLine) *productLine = project_.productLine;
  if (key) *key = project_.industryKey;
  if (version) *version = project_.version;
  return 1;
}

int CProjectQueryerXml::GetIndustryComm(_Comm_Address_* address) {
  if (!loaded_ || !project_.hasIndustryComm || !address) return 0;
  *address = project_.industryComm;
  return 1;
}

// The three lists run in parallel, so position 2 in each belongs to the same device. Any output
// may be null.
int CProjectQueryerXml::GetDeviceList(int* count, QStringList* names, QStringList* kinds, QStringList* ids) {
  if (!loaded_) return 0;
  QStringList n, k, i;
  for (const ProjDevice& d : project_.devices) {
    n.append(d.node.name);
    k.append(d.node.kindText);
    i.append(d.node.idText);
  }
  if (count) *count = static_cast<int>(project_.devices.size());
  if (names) *names = n;
  if (kinds) *kinds = k;
  if (ids) *ids = i;
  return 1;
}

// Takes the first device of that name; a later one with the same name cannot be selected. Module
// and variable list are dropped as well, since they belonged to the previous device, and a miss
// leaves nothing selected.
int CProjectQueryerXml::SelectDevice(const QString& name) {
  device_ = module_ = -1;
  variables_ = nullptr;
  if (!loaded_) return 0;
  for (size_t i = 0; i < project_.devices.size(); ++i)
    if (project_.devices[i].node.name == name) {
      device_ = static_cast<int>(i);
      return 1;
    }
  return 0;
}

int CProjectQueryerXml::GetDeviceTexts(QString* equipment, QString* model, QString* detail, QString* address) {
  const ProjDevice* d = Device();
  if (!d) return 0;
  if (equipment) *equipment = d->node.model.strEquipment;
  if (model) *model = d->node.model.strModel;
  if (detail) *detail = d->node.model.strDetail;
  if (address) *address = d->node.model.strAddress;
  return 1;
}

// Copies a node's model except the texts the caller took separately.
void FillModel(const _DeviceModel& from, _DeviceModel* to, bool module) {
  // Starts from the stored model and puts back the caller's own values, so *to must be initialised
  // before the call. If it holds strModel "A" and the file says "B", "A" stays. For a device, type
  // and module group come from the stored model; for a module the caller's are kept too.
  _DeviceModel m = from;
  m.nValue = to->nValue;
  m.nUniqueId = to->nUniqueId;
  m.strEquipment = to->strEquipment;
  m.strModel = to->strModel;
  m.strDetail = to->strDetail;
  m.strAddress = to->strAddress;
  if (module) {
    m.strType = to->strType;
    m.nModuleGroup = to->nModuleGroup;
  }
  *to = m;
}

int CProjectQueryerXml::GetDeviceModel(_DeviceModel* model) {
  const ProjDevice* d = Device();
  if (!d || !model) return 0;
  FillModel(d->node.model, model, false);
  return 1;
}

int CProjectQueryerXml::GetDeviceComm(_Comm_Address_* address) {
  const ProjDevice* d = Device();
  if (!d || !address) return 0;
  *address = d->node.comm;
  return 1;
}

int CProjectQueryerXml::GetDeviceAppendix(std::vector<_ExAppendixInfo_>* list) {
  const ProjDevice* d = Device();
  if (!d || !list) return 0;
  *list = d->node.appendix;
  return 1;
}

// Besides counting, this makes the first variable list the one that GetVariableText reads.
int CProjectQueryerXml::GetVariableCount(int* count) {
  const ProjDevice* d = Device();
  return d ? Count(&d->node.variables, count) : 0;
}

int CProjectQueryerXml::GetVariable2Count(int* count) {
  const ProjDevice* d = Device();
  return d ? Count(&d->node.variables2, count) : 0;
}

// Reads from whichever list was counted last, of a device or a module. After GetVariable2Count has
// given 3, indexes 0 to 2 are valid and refer to that second list. Without a preceding count the
// result is 0.
int CProjectQueryerXml::GetVariableText(int index, QString* number) {
  if (!variables_ || !number || index < 0 || index >= variables_->size()) return 0;
  *number = variables_->at(index);
  return 1;
}

int CProjectQueryerXml::GetModuleGroups(std::vector<_moduleGroupInfo>* groups) {
  const ProjDevice* d = Device();
  if (!d || !groups) return 0;
  *groups = d->groups;
  return 1;
}

int CProjectQueryerXml::GetModuleCount(int* count) {
  const ProjDevice* d = Device();
  if (!d || !count) return 0;
  *count = static_cast<int>(d->modules.size());
  return 1;
}

// Also selects the module for the module getters. An index out of range returns 0 and leaves no
// module selected, so a loop over the modules must call this before reading each one.
int CProjectQueryerXml::GetModuleEntry(int index, QString* name, QString* idText) {
  module_ = -1;
  const ProjDevice* d = Device();
  if (!d || index < 0 || index >= static_cast<int>(d->modules.size())) return 0;
  module_ = index;
  if (name) *name = d->modules[static_cast<size_t>(index)].name;
  if (idText) *idText = d->modules[static_cast<size_t>(index)].idText;
  return 1;
}

int CProjectQueryerXml::GetModuleTexts(QString* type, QString* equipment, QString* model, QString* detail,
                                       QString* address) {
  const ProjNode* m = Module();
  if (!m) return 0;
  if (type) *type = m->model.strType;
  if (equipment) *equipment = m->model.strEquipment;
  if (model) *model = m->model.strModel;
  if (detail) *detail = m->model.strDetail;
  if (address) *address = m->model.strAddress;
  return 1;
}

// Returns 0 when the file gave no group, leaving the caller's text as it was. A group of 0 is
// reported as "0" with result 1.
int CProjectQueryerXml::GetModuleGroupNumber(QString* text) {
  const ProjNode* m = Module();
  if (!m || !text || m->groupText.isEmpty()) return 0;
  *text = m->groupText;
  return 1;
}

int CProjectQueryerXml::GetModuleModel(_DeviceModel* model) {
  const ProjNode* m = Module();
  if (!m || !model) return 0;
  FillModel(m->model, model, true);
  return 1;
}

int CProjectQueryerXml::GetModuleAppendix(std::vector<_ExAppendixInfo_>* list) {
  const ProjNode* m = Module();
  if (!m || !list) return 0;
  *list = m->appendix;
  return 1;
}

// Redirects GetVariableText to this module's list, so a device's texts need their own count call
// again afterwards.
int CProjectQueryerXml::GetModuleVariableCount(int* count) {
  const ProjNode* m = Module();
  return m ? Count(&m->variables, count) : 0;
}

int CProjectQueryerXml::GetModuleVariable2Count(int* count) {
  const ProjNode* m = Module();
  return m ? Count(&m->variables2, count) : 0;
}

}  // namespace

}  // namespace defstore

IXProjectQueryer* IQueryerCreater::CreateProjectQueryer() {
  return Adopt(std::make_unique<defstore::CProjectQueryerXml>());
}
