/*
 * Works out how fast a serial or CAN bus can sample and sets its modules up for a run.
 * CheckBusStart gathers the link rate and the number of streaming modules, and CheckBusSampling
 * compares the wanted coefficient with the smallest step the bus can carry. ConfigureBusModules
 * then writes each module's channels, broadcasts the baud index if the plan asks for it, and sends
 * the token interval and destination table to one connected module. The sampling step is twice the
 * coefficient throughout.
 */
#include "scopebase/buslimits.h"

#include <cmath>

#include "linkhub/datasrvbase.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

namespace {
constexpr int kOtherCost = 100;
constexpr int kSerialChannelShare = 60;  // 60 divided among the channels of a module
constexpr int kOtherLinkRate = 115200;
}  // namespace

// The cost of one channel falls as the rate rises. A rate missing from the table, or another kind
// of bus, costs kOtherCost, so an unknown link is treated as the slowest.
int GetBusChannelCost(int rate, int kind) {
  if (kind == BUS_SERIAL) {
    switch (rate) {
      case 19200: return 73;
      case 57600: return 27;
      case 115200: return 15;
      default: return kOtherCost;
    }
  }
  if (kind == BUS_CAN) {
    switch (rate) {
      case 50: return 36;
      case 100: return 30;
      case 250: return 15;
      case 500: return 10;
      case 1000: return 7;
      default: return kOtherCost;
    }
  }
  return kOtherCost;
}

// Returns the load divided by the share, rounded up, or 0 for arguments out of range. At 19200
// baud with one module and 4 channels the load is 1 * 73 * 2 = 146 and the share 60 / 4 = 15, so
// 9.73 becomes 10.
int CalcMinSampleStep(int rate, int kind, int modules, int channels) {
  // Channels outside 1..6 would divide by zero; the check refuses them first.
  if (channels < 1 || channels > kOscConfigChannels || modules <= 0) return 0;
  const unsigned load = static_cast<unsigned>(modules) * static_cast<unsigned>(GetBusChannelCost(rate, kind)) * 2u;
  const unsigned share = static_cast<unsigned>(kSerialChannelShare) / static_cast<unsigned>(channels);
  return static_cast<int>(std::ceil(static_cast<double>(load) / static_cast<double>(share)));
}

int CComDevInfo::IsBaudValid(int rate) const { return rate == 19200 || rate == 57600 || rate == 115200 ? 1 : 0; }

// Every rate other than the first two gives 3, so the result does not show that the rate is valid;
// IsBaudValid answers that.
int CComDevInfo::GetBaudIndex(int rate) const {
  if (rate == 19200) return 1;
  if (rate == 57600) return 2;
  return 3;
}

// Index 3 belongs to no listed rate and stands for all the others.
int CCANDevInfo::GetBaudIndex(int rate) const {
  switch (rate) {
    case 50: return 1;
    case 100: return 2;
    case 250: return 4;
    case 500: return 5;
    case 1000: return 6;
    default: return 3;
  }
}

int ISpecDevInfo::FirstOnlineModule(const std::vector<int>& modules, CDataSrvBase* service) const {
  if (!service) return -1;
  for (int m : modules) {
    if (service->GetModuleConnectState(m)) return m;
  }
  return -1;
}

// Returns 0 only when the write reports -1. With no connected module nothing is written and the
// result is still 1.
int ISpecDevInfo::ConfigFirstOnlineModule(const std::vector<int>& modules, OSC_CONFIG* record,
                                          CDataSrvBase* service) const {
  const int m = FirstOnlineModule(modules, service);
  if (m < 0) return 1;
  return service->SetModuleOscConfig(m, record) == -1 ? 0 : 1;
}

std::unique_ptr<ISpecDevInfo> MakeBusInfo(const QString& productLine) {
  if (productLine == QLatin1String("Kelq")) return std::make_unique<CCANDevInfo>();
  return std::make_unique<CComDevInfo>();
}

// The unit depends on the link: a serial address gives baud, a CAN address kbit/s.
// GetBusChannelCost expects the same units for each kind.
int BusRateOf(const _Comm_Address_& address) {
  if (address.nType == COMM_TYPE_SERIAL) return address.nBaudRate;
  if (address.nType == COMM_TYPE_CAN) return address.canBaudrate.nRateKbps;
  return kOtherLinkRate;
}

QString BUS_CHECK::Message() const {
  if (ok) return QString();
  QString t = LanText(text);
  if (text == bustext::kCoefTooSmall) t += QString::asprintf(">=%d !", minCoef);
  return t;
}

// The checks run in order and the first failure sets the text. The step is coefficient * 2, so
// minCoef is half of minStep rounded up: a minStep of 3 gives minCoef 2, since coefficient 1
// yields only 2 while coefficient 2 yields 4.
BUS_CHECK CheckBusSampling(const ISpecDevInfo& bus, int rate, int coefficient, int maxChannels, int activeModules) {
  BUS_CHECK c;
  if (!bus.IsBaudValid(rate)) {
    c.ok = false;
    c.text = bustext::kBaudInvalid;
    return c;
  }
  if (maxChannels < 1 || maxChannels > kOscConfigChannels) {
    c.ok = false;
    c.text = bustext::kChannelCount;
    return c;
  }
  c.minStep = bus.GetMinSampleStep(activeModules, maxChannels, rate);
  c.minCoef = (c.minStep + 1) / 2;
  if (coefficient * 2 >= c.minStep) return c;
  c.ok = false;
  c.text = bustext::kCoefTooSmall;
  return c;
}

// The division comes first and drops its remainder: 4 channels with coefficient 5 give 15 * 10 =
// 150, and 7 channels would use 8, not 8.57.
int BusCacheTime(int assigned, int coefficient) {
  if (assigned < 1) return 0;
  return (kSerialChannelShare / assigned) * (coefficient * 2);
}

void FillBusDestinations(OSC_CONFIG& record, const std::vector<int>& modules, const std::vector<int>& assigned,
                         int coefficient) {
  std::size_t d = 0;
  // The loop stops one entry short of the table so that the closing -1 always has room. With no
  // modules the table holds just that -1.
  for (std::size_t i = 0; i < modules.size() && d + 1 < static_cast<std::size_t>(kOscConfigTableSize); ++i) {
    record.nDestModule[d] = static_cast<std::int16_t>(modules[i]);
    record.wBufferTime[d] = static_cast<WORD>(BusCacheTime(i < assigned.size() ? assigned[i] : 0, coefficient));
    ++d;
  }
  record.nDestModule[d] = -1;
}

int BusRateOfService(CDataSrvBase* srv) {
  if (!srv) return 115200;
  _Comm_Address_ address;
  srv->GetSysCommPara(address);
  return BusRateOf(address);
}

// The callback receives the position in moduleIds, not the module's id. Without a service no
// module counts.
int CountStreamingModules(CDataSrvBase* srv, const std::vector<int>& moduleIds,
                          const std::function<int(int module)>& assigned) {
  int n = 0;
  for (std::size_t i = 0; i < moduleIds.size(); ++i) {
    if (srv && srv->GetModuleConnectState(moduleIds[i]) && assigned(static_cast<int>(i)) > 0) ++n;
  }
  return n;
}

// Returns 1 when the run may start. Without a bus description there is nothing to check, so that
// passes too.
int CheckBusStart(const ISpecDevInfo* bus, CDataSrvBase* srv, int coefficient, int maxChannels,
                  const std::vector<int>& moduleIds, const std::function<int(int module)>& assigned) {
  if (!bus) return 1;
  const BUS_CHECK c = CheckBusSampling(*bus, BusRateOfService(srv), coefficient, maxChannels,
                                       CountStreamingModules(srv, moduleIds, assigned));
  if (c.ok) return 1;
  ShowOscMessage(c.Message(), OSC_MSG_WARNING);
  return 0;
}

int ConfigureBusModules(QWidget* owner, CDataSrvBase& srv, const ISpecDevInfo& bus, int rate,
                        const BUS_START_PLAN& plan) {
  const int channels = 6;
  // One record serves every write below; dwWriteFlags is set anew before each to mark the fields
  // that count.
  OSC_CONFIG record;
  std::vector<int> configured;
  std::vector<int> assigned;
  for (std::size_t i = 0; i < plan.moduleIds.size(); ++i) {
    record.wSampleInterval = static_cast<WORD>(plan.coefficient * 2);
    record.wRunMode = 0;
    for (int c = 0; c < channels; ++c) {
      // channelNumber takes a flat index over all modules: channel 3 of the module at position 2
      // is 2 * 6 + 3 = 15.
      record.wChannelAddr[c] = static_cast<WORD>(plan.channelNumber(static_cast<int>(i) * channels + c) & 0xFFFF);
    }
    record.dwWriteFlags = OSC_CONFIG::WRITE_SAMPLE_INTERVAL | OSC_CONFIG::WRITE_CHANNELS | OSC_CONFIG::WRITE_RUN_MODE;
    const int b = plan.assigned(static_cast<int>(i));
    // A module with no channels assigned is passed over before its connection is looked at, so it
    // may be offline without stopping the start.
    if (b <= 0) continue;
    if (!srv.GetModuleConnectState(plan.moduleIds[i])) {
      // The modules configured so far still sample.
      ShowOscMessageLan(plan.moduleOfflineText, OSC_MSG_ERROR);
      break;
    }
    if (srv.SetModuleOscConfig(plan.moduleIds[i], &record) == -1) {
      ShowOscMessageLan(bustext::kModuleConfig, OSC_MSG_ERROR);
      return 0;
    }
    // Noted only after a successful write, so the destination table names just the modules that
    // took their configuration.
    configured.push_back(plan.moduleIds[i]);
    assigned.push_back(b);
  }
  FillBusDestinations(record, configured, assigned, plan.coefficient);
  if (plan.broadcastBaud) {
    record.wBaud = static_cast<WORD>(bus.GetBaudIndex(rate));
    // The flag is assigned, not added: the record still holds the last module's channel addresses,
    // and the broadcast must be marked for the baud alone.
    record.dwWriteFlags = OSC_CONFIG::WRITE_BAUD;
    if (srv.SetOscConfig(&record) == -1) {
      MessageBoxLan(owner, bustext::kBaudBroadcast, MB_OK);
      return 0;
    }
  }
  record.wTokenMinInterval = static_cast<WORD>(bus.GetChannelCost(rate));
  record.dwWriteFlags =
      OSC_CONFIG::WRITE_TOKEN_INTERVAL | OSC_CONFIG::WRITE_DESTINATIONS | OSC_CONFIG::WRITE_BUFFER_TIMES;
  // This searches the whole plan, not just the configured modules, so the module that gets the
  // table may have no channels of its own.
  if (bus.ConfigFirstOnlineModule(plan.moduleIds, &record, &srv) == 0) {
    MessageBoxLan(owner, bustext::kClosingConfig, MB_OK);
    return 0;
  }
  return 1;
}
