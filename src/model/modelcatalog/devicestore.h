// CDeviceStore: the nodes of the open project.
//
// An ordered array of node lists: entry 0 holds the industry node; every
// further entry is one device, its element 0 the device node and the elements
// after it the device's module nodes, in the order they were added. Devices
// are found by name (case-sensitive, first match; an empty name means the
// selected device) or by unique id; modules by unique id or name within their
// device.
//
// Device ids come from the store's counter, module ids from their device's
// counter: a requested id above the counter is taken (and becomes the
// counter), otherwise counter + 1. Ids therefore stay unique as long as the
// counter never falls below an id in use.
//
// Deleting a device or a module first detaches it from every data service
// that could still reach its parameter records, then frees its nodes: a
// device's own service is released; the industry's service (which serves
// every device in industry mode) loses the device's modules and codes and
// goes on serving the others, and is released with the last device.
//
// No locks: the user-interface thread changes the store; readers on other
// threads are serialised by the caller.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "deviceinfo.h"

class CIndustryInfo;
class CModuleInfo;

using NodeList = std::vector<std::unique_ptr<CDeviceInfo>>;

class CDeviceStore {
 public:
  CDeviceStore();
  ~CDeviceStore();
  CDeviceStore(const CDeviceStore&) = delete;
  CDeviceStore& operator=(const CDeviceStore&) = delete;

  // ---- adding --------------------------------------------------------------------
  CDeviceInfo* AddIntegrationDevice(int requestedId);
  CDeviceInfo* AddCascadeDevice(int requestedId);
  // Null when no device has that name or the device is an integration device.
  CDeviceInfo* AddModule(const QString& device, int requestedId);

  // ---- lookups ---------------------------------------------------------------------
  NodeList* FindDeviceByName(const QString& device);
  NodeList* FindDeviceById(int deviceId);
  CDeviceInfo* GetDeviceNode(const QString& device);
  CDeviceInfo* FindModuleById(int deviceId, int moduleId);
  CDeviceInfo* FindModuleByNameAndId(const QString& device, int moduleId);
  CDeviceInfo* FindModuleByNames(const QString& device, const QString& module);
  // Module id below 0: the device node; else the module with that id.
  CDeviceInfo* FindNode(const QString& device, int moduleId);
  // Empty module name: the device node; else the module of that name.
  CDeviceInfo* FindNodeByNames(const QString& device, const QString& module);

  // ---- selection -------------------------------------------------------------------
  // Selects the name and, when index is below the device's node count, the
  // module index (1); 0 when no device has the name or the index is too large.
  int SelectByName(const QString& device, int moduleIndex);
  // Makes the named device the one an empty name means; 0 in industry mode.
  int SelectDeviceNode(const QString& device);
  QString SelectedName() const { return selectedName_; }
  int SelectedModuleIndex() const { return selectedModuleIndex_; }

  // ---- deleting ---------------------------------------------------------------------
  int DeleteDeviceByName(const QString& device);
  int DeleteModuleById(int moduleId, const QString& device);
  int DeleteModuleByNames(const QString& device, const QString& module);
  // Deletes the entries from `first` on (0: the industry entry too).
  void DeleteFrom(int first);
  // The node's parameter set replaced by an empty one, once its codes have
  // left the serving data service and the device's per-module code lists.
  int ResetFunCodeSet(const QString& device, int moduleId);
  // The node's first variable list deleted with its code copies, once the
  // copies have left the serving data service.
  int DeleteVariableCopies(const QString& device, int moduleId);

  // ---- whole store --------------------------------------------------------------------
  int DeviceCount() const;                    // entries without the industry entry
  NodeList* DeviceList(int index);            // 0-based over the devices, entry order
  std::vector<NodeList*> DevicesInIdOrder();  // every device, ascending id, ties in entry order
  CIndustryInfo* Industry() const { return industry_; }
  bool IndustryMode() const;
  int DeviceIdCounter() const { return deviceIdCounter_; }
  void ResetDeviceIdCounter() { deviceIdCounter_ = -1; }
  void SetLanInfo(const tagLanInfo* lan) { lanInfo_ = lan; }

 private:
  CDeviceInfo* AppendDevice(std::unique_ptr<CDeviceInfo> node, int requestedId);
  int IndexOfDevice(const NodeList* list) const;
  void DeleteDeviceList(int entry);
  void RemoveModule(NodeList& list, std::size_t index);
  // Removes the first module of the device that matches; 1, 0 when none.
  int DeleteModuleWhere(const QString& device, const std::function<bool(const CDeviceInfo&)>& match);
  // Closes and destroys the industry's service, whatever the mode.
  void ReleaseIndustryService();
  // Takes the codes of the kind `which` of `nodes` of the device of `list`
  // out of the services that can reach them: the industry's (whatever the
  // mode) and, with `ownToo`, the device's own. With `removeModules` their
  // module entries leave too: the services' lists and the lists the nodes
  // keep of what they handed their services.
  void DetachFromServices(NodeList& list, const std::vector<const CDeviceInfo*>& nodes, NodeCodes which,
                          bool removeModules, bool ownToo);

  std::vector<std::unique_ptr<NodeList>> entries_;
  NodeList* selectedList_ = nullptr;
  CIndustryInfo* industry_ = nullptr;
  int deviceIdCounter_ = -1;
  QString selectedName_;
  int selectedModuleIndex_ = -1;
  const tagLanInfo* lanInfo_ = nullptr;
};
