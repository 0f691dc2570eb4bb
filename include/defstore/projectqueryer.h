// IXProjectQueryer and IXProjAmend: the reader and the writer of a project
// file (".inx"), made by IQueryerCreater::CreateProjectQueryer and
// CreateProjectAmend (schema: platform/defstore/SCHEMA.md, "Project file").
//
// The reader checks the whole file when it loads it: a file that is not
// well-formed, truncated, larger than allowed or faulty anywhere is refused
// with an error line naming the file, line and fault, and every later read
// answers 0. Reads then follow the file: the device list, one device made
// current by SelectDevice, and one module of it made current by
// GetModuleEntry.
//
// The writer holds one project document: NewProjFile starts an empty one,
// OpenProjFile reads a file for amendment, the Add.../Set.../Remove...
// operations change the document and SaveProjFile writes it back. A save
// replaces the file atomically (a temporary file renamed over it), so a
// failed save leaves the old file as it was; a writer without a document
// (nothing opened, or the last open failed) writes nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "defstore/commaddress.h"
#include "defstore/devicerecords.h"
#include "defstore/queryercreater.h"

class IXProjectQueryer : public IQueryer {
 public:
  QueryerKind Kind() const override { return QueryerKind::ProjectReader; }

  // Loads and checks a project file; 0 when it is missing or faulty (logged).
  virtual int LoadProjFile(const QString& path) = 0;

  // The industry entry; 0 when the project has none.
  virtual int GetIndustryInfo(QString* name, QString* productLine, QString* key, QString* version) = 0;
  virtual int GetIndustryComm(_Comm_Address_* address) = 0;

  // The devices in file order: names, kind texts ("Cascade", "Integration")
  // and unique ids as decimal texts (the lists are replaced).
  virtual int GetDeviceList(int* count, QStringList* names, QStringList* kinds, QStringList* ids) = 0;
  // Makes the first device of that name current; 0 when there is none.
  virtual int SelectDevice(const QString& name) = 0;
  // The current device's equipment, model, detail and address texts.
  virtual int GetDeviceTexts(QString* equipment, QString* model, QString* detail, QString* address) = 0;
  // Fills the current device's model record except its four texts above,
  // its value (the device type) and its unique id.
  virtual int GetDeviceModel(_DeviceModel* model) = 0;
  virtual int GetDeviceComm(_Comm_Address_* address) = 0;
  virtual int GetDeviceAppendix(std::vector<_ExAppendixInfo_>* list) = 0;
  // The numbers of the current device's first and second variable lists;
  // GetVariableText answers for the list whose count was read last.
  virtual int GetVariableCount(int* count) = 0;
  virtual int GetVariable2Count(int* count) = 0;
  virtual int GetVariableText(int index, QString* number) = 0;
  // The current device's module groups (number, name; no members).
  virtual int GetModuleGroups(std::vector<_moduleGroupInfo>* groups) = 0;

  // The current device's modules.
  virtual int GetModuleCount(int* count) = 0;
  // Makes module `index` current: its name and unique id as decimal text.
  virtual int GetModuleEntry(int index, QString* name, QString* idText) = 0;
  virtual int GetModuleTexts(QString* type, QString* equipment, QString* model, QString* detail, QString* address) = 0;
  // The current module's group number as decimal text; 0 when it has none.
  virtual int GetModuleGroupNumber(QString* text) = 0;
  // Fills the current module's model record except the five texts above,
  // its value, unique id and group number.
  virtual int GetModuleModel(_DeviceModel* model) = 0;
  virtual int GetModuleAppendix(std::vector<_ExAppendixInfo_>* list) = 0;
  // As GetVariableCount, for the current module (GetVariableText answers).
  virtual int GetModuleVariableCount(int* count) = 0;
  virtual int GetModuleVariable2Count(int* count) = 0;
};

class IXProjAmend : public IQueryer {
 public:
  QueryerKind Kind() const override { return QueryerKind::ProjectWriter; }

  // Starts an empty project document for the file (written by SaveProjFile).
  virtual int NewProjFile(const QString& path) = 0;
  // Reads a project file for amendment; 0 (and no document) when it is
  // missing, not well-formed or not a project file.
  virtual int OpenProjFile(const QString& path) = 0;
  // Writes the document to its file atomically; 0 (logged, the old file
  // left as it was) when there is no document or the write failed.
  virtual int SaveProjFile() = 0;

  // The industry entry (replaces one that is there): its name, and from the
  // record the industry key, product-line key and version.
  virtual int AddIndustry(const QString& name, const _IndustryRecord_& record) = 0;
  virtual int AddIndustryComm(const _Comm_Address_& address) = 0;
  // 0 when the document has no industry entry.
  virtual int SetIndustryName(const QString& name) = 0;
  virtual int SetIndustryComm(const _Comm_Address_& address) = 0;

  // Appends a device entry (kind from the model's value: 1 cascade, else
  // integration; id from its unique id); it becomes the current device.
  virtual int AddDevice(const QString& name, const _DeviceModel& model) = 0;
  // What the current device holds; 0 without a current device.
  virtual int AddDeviceComm(const _Comm_Address_& address) = 0;
  virtual int AddDeviceAppendix(const std::vector<_ExAppendixInfo_>& list) = 0;
  virtual int AddVariables(const QStringList& numbers) = 0;
  virtual int AddVariables2(const QStringList& numbers) = 0;
  virtual int AddModuleGroups(const std::vector<_moduleGroupInfo>& groups) = 0;
  // Appends a module to the first device entry with that unique id (group
  // from the model); it becomes the current module. 0 when there is no such device.
  virtual int AddModule(int moduleId, const QString& name, int deviceId, const _DeviceModel& model) = 0;
  // What the current module holds; 0 without a current module.
  virtual int AddModuleAppendix(const std::vector<_ExAppendixInfo_>& list) = 0;
  virtual int AddModuleVariables(const QStringList& numbers) = 0;
  virtual int AddModuleVariables2(const QStringList& numbers) = 0;
  // Removes the first device entry with that unique id, with its modules
  // (1 also when there is none).
  virtual int RemoveDevice(int deviceId) = 0;
};
