/*
 * Gives integration devices their own way to add a node and switch the baud rate, and turns the
 * module-group calls into successes without effect. These four look nothing up, so they return 1
 * even for an unknown device name.
 */
#include "setintegrationinfo.h"

#include "devicestore.h"
#include "servicebinding.h"

int CSetIntegrationInfo::AddNode(int, const QString& name, const QString&, int requestedId) {
  CDeviceInfo* node = store_->AddIntegrationDevice(requestedId);
  node->SetName(name);
  return node->GetUniqueId();
}

int CSetIntegrationInfo::SwitchBaudRate(const QString& device, int baud, int port) {
  CDeviceInfo* head = store_->GetDeviceNode(device);
  return head ? servicebinding::SwitchBaudRate(head, baud, port) : 0;
}

int CSetIntegrationInfo::SetModuleGroupId(int, const QString&, int) { return 1; }

int CSetIntegrationInfo::SetModuleGroupName(const QString&, int, const QString&) { return 1; }

int CSetIntegrationInfo::RebuildModuleGroups(const QString&) { return 1; }

int CSetIntegrationInfo::AddModuleToGroup(int, int, const QString&) { return 1; }
