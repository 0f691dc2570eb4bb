// Bus sampling limits of the oscilloscopes of a device of modules: how much
// of a serial line or a CAN bus one streamed channel of one module costs,
// the smallest sample step the bus carries for a number of modules and
// channels, the checks before a start, and the bus-dependent words of the
// modules' oscilloscope configuration (baud index, token interval, the
// destination and cache-time lists, the closing configuration).
//
//   std::unique_ptr<ISpecDevInfo> bus = MakeBusInfo(productLine);
//   BUS_CHECK c = CheckBusSampling(*bus, rate, coefficient, maxChannels, activeModules);
//   if (!c.ok) ... message c.text (and c.minCoef for the step) ...
//
// Modules are named by the data service's module ids. The serial and the
// CAN bus services number their modules the same way (the ids of the
// device's module list), so the closing configuration goes to the first
// online module of that list on both buses.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "defstore/commaddress.h"
#include "linkhub/datasrvtypes.h"

class CDataSrvBase;
class QWidget;

enum BUS_KIND : int { BUS_SERIAL = 0, BUS_CAN = 1 };

// Bus load of one channel of one module (also the modules' token interval).
int GetBusChannelCost(int rate, int kind);
// The smallest sample interval (ms) the bus carries for `modules` streaming
// modules of `channels` channels each (channels 1..6; 0 modules: 0).
int CalcMinSampleStep(int rate, int kind, int modules, int channels);

class ISpecDevInfo {
 public:
  virtual ~ISpecDevInfo() = default;
  virtual int GetBusKind() const = 0;
  virtual int IsBaudValid(int rate) const = 0;
  int GetMinSampleStep(int modules, int channels, int rate) const {
    return CalcMinSampleStep(rate, GetBusKind(), modules, channels);
  }
  virtual int GetBaudIndex(int rate) const = 0;
  int GetChannelCost(int rate) const { return GetBusChannelCost(rate, GetBusKind()); }
  // Writes `record` to the first module of `modules` (in order) that is
  // online: 1 when written or when none is online, 0 when the write failed.
  int ConfigFirstOnlineModule(const std::vector<int>& modules, OSC_CONFIG* record, CDataSrvBase* service) const;
  // The module the closing configuration goes to (-1: none online).
  int FirstOnlineModule(const std::vector<int>& modules, CDataSrvBase* service) const;
};

class CComDevInfo : public ISpecDevInfo {
 public:
  int GetBusKind() const override { return BUS_SERIAL; }
  int IsBaudValid(int rate) const override;
  int GetBaudIndex(int rate) const override;
};

class CCANDevInfo : public ISpecDevInfo {
 public:
  int GetBusKind() const override { return BUS_CAN; }
  int IsBaudValid(int) const override { return 1; }
  int GetBaudIndex(int rate) const override;
};

// The bus of a device's product line: CAN for "Kelq", serial otherwise.
std::unique_ptr<ISpecDevInfo> MakeBusInfo(const QString& productLine);
// The rate of a link address: the serial baud (bit/s), the CAN bit rate
// (kbit/s); 115200 for any other link.
int BusRateOf(const _Comm_Address_& address);

namespace bustext {
enum : int { kBaudInvalid = 424, kChannelCount = 725, kCoefTooSmall = 423 };
}

struct BUS_CHECK {
  bool ok = true;
  int text = 0;     // the refusal's text (bustext)
  int minStep = 0;  // the bus's smallest step (ms)
  int minCoef = 0;  // the smallest coefficient that passes (kCoefTooSmall)
  // The message: the text, and for a small coefficient ">=%d !".
  QString Message() const;
};
// The checks before a start: the rate, the channels of the busiest module
// (1..6), and coefficient x 2 ms against the bus's smallest step for the
// modules that are online and stream.
BUS_CHECK CheckBusSampling(const ISpecDevInfo& bus, int rate, int coefficient, int maxChannels, int activeModules);

// What a bus window checks before a start, on its data service: the rate
// of the service's link (115200 without a service), the modules that are
// online and have channels (`assigned` of a module's index), and the check
// above; a refusal is shown as a warning. 1 when the start may go on (also
// without bus limits), else 0.
int BusRateOfService(CDataSrvBase* srv);
int CountStreamingModules(CDataSrvBase* srv, const std::vector<int>& moduleIds,
                          const std::function<int(int module)>& assigned);
int CheckBusStart(const ISpecDevInfo* bus, CDataSrvBase* srv, int coefficient, int maxChannels,
                  const std::vector<int>& moduleIds, const std::function<int(int module)>& assigned);

// The cache-time word of a module with `assigned` channels: (60 div
// assigned) x (coefficient x 2); 0 without channels.
int BusCacheTime(int assigned, int coefficient);
// The destination and cache-time lists of the closing configuration: the
// configured modules in order, each with its cache time, ended by -1
// (at most kOscConfigTableSize - 1 entries).
void FillBusDestinations(OSC_CONFIG& record, const std::vector<int>& modules, const std::vector<int>& assigned,
                         int coefficient);

// ---- the start of a bus stream -----------------------------------------------

namespace bustext {
enum : int { kModuleConfig = 726, kBaudBroadcast = 43609, kClosingConfig = 43610 };
}

struct BUS_START_PLAN {
  std::vector<int> moduleIds;                  // the keys of the modules, in module order
  int coefficient = 1;                         // the sampling interval is coefficient x 2 ms
  std::function<int(int slot)> channelNumber;  // slot = module index x 6 + channel: its variable (0 none)
  std::function<int(int module)> assigned;     // the channels assigned in a module (by index)
  bool broadcastBaud = false;                  // send the bus rate to every module first
  int moduleOfflineText = 0;                   // a module with channels is offline
};

// Configures a bus stream before it starts: every module with channels gets
// its interval, channels and run mode; a module with channels found offline
// ends that step with `moduleOfflineText` and the start goes on with the
// modules configured so far. Then (broadcastBaud) the rate's baud index to
// all, and the closing configuration (token interval, destinations, cache
// times) through the first online module. 1 when the stream may start; 0
// after the box of the step that failed (`owner` owns the baud and closing boxes).
int ConfigureBusModules(QWidget* owner, CDataSrvBase& srv, const ISpecDevInfo& bus, int rate,
                        const BUS_START_PLAN& plan);
