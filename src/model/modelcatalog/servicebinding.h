// Binding a device to its data service: the service is chosen by the
// protocol of the device's model (protocolchoice.h) and created through
// LinkHub's data-service owner under the node's data-service key; the node
// keeps the raw pointer.
//
// The same owner makes the industry's one bus service in industry mode. Its
// module list holds every module of every device under a service module id
// that is unique on the line (CIndustryInfo::SrvModuleId): the module's own
// id, or, for a module whose id an earlier device's module already has, a
// fresh id above every module id of the project.
#pragma once

#include <vector>

#include "devicestore.h"

namespace servicebinding {

// Creates (or finds again) the service of the device whose list this is: a
// bus service with one entry per module node (each under its own unique id,
// in list order) when the device has modules, else a single-device service.
// A protocol without a class leaves the node without a service.
void CreateDeviceService(NodeList& device);
// Hands the node's stored link address to its service (nothing without one).
void ApplyCommAddress(CDeviceInfo* node);
// Gives the module's entry of every service that knows it the bus address:
// the device's own service (the module id) and the industry's (its service
// module id). Module id below 0: no entry has it.
void SetModuleBusAddress(CDeviceStore& store, NodeList& device, int moduleId, int busAddress);
// Moves an integration device's service to a new baud rate and serial port
// and reconnects: 1, 0 when there is no service, it refuses or does not
// reconnect. The node's stored address is not changed.
int SwitchBaudRate(CDeviceInfo* head, int baud, int port);

// In industry mode: releases the industry's present service, then creates
// its bus service over the industry's link with every module of every device.
// Outside industry mode nothing happens.
void CreateIndustryService(CDeviceStore& store);
// In industry mode with devices and a service: hands the service a fresh
// module list; 1, else 0.
int RebuildIndustryModules(CDeviceStore& store);

// Takes the codes of `nodes` of the kind `which` out of the service: its
// monitored entries of those codes, and the heartbeat of every module entry
// that uses one of them; the entries whose module ids are in `removeModules`
// leave the service's module list. Nothing happens without a service or when
// nothing of the nodes is in it.
void DetachNodes(CDataSrvBase* srv, const std::vector<const CDeviceInfo*>& nodes, NodeCodes which,
                 const std::vector<int>& removeModules);

}  // namespace servicebinding
