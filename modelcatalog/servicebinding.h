// Binding a device to its data service: the service is chosen by the
// protocol of the device's model (protocolchoice.h) and created through
// LinkHub's data-service owner under the node's data-service key; the node
// keeps the raw pointer.
#pragma once

#include "devicestore.h"

namespace servicebinding {

// Creates (or finds again) the service of the device whose list this is: a
// bus service with one entry per module node when the device has modules,
// else a single-device service. A protocol without a class leaves the node
// without a service.
void CreateDeviceService(NodeList& device);
// Hands the node's stored link address to its service (nothing without one).
void ApplyCommAddress(CDeviceInfo* node);
// Gives the service's entries of that module id the bus address.
void SetModuleBusAddress(CDeviceInfo* head, int moduleId, int busAddress);
// Moves an integration device's service to a new baud rate and serial port
// and reconnects: 1, 0 when the service refuses or does not reconnect.
int SwitchBaudRate(CDeviceInfo* head, int baud, int port);

// In industry mode: releases the industry's present service, then creates
// its bus service over the industry's link with every module of every device
// (service module ids as CIndustryInfo::SrvModuleId gives them). Outside
// industry mode nothing happens.
void CreateIndustryService(CDeviceStore& store);
// In industry mode with devices and a service: hands the service a fresh
// module list; 1, else 0.
int RebuildIndustryModules(CDeviceStore& store);

// Takes the node's codes (its parameter set and variable copies) out of the
// service: its monitored entries of those codes, and the heartbeat of the
// node's module entry; `removeModule` also drops the module's entry. Nothing
// happens without a service.
void ForgetNodeCodes(CDataSrvBase* srv, CDeviceInfo& node, bool removeModule);

}  // namespace servicebinding
