// Fuzz target: the simulated drive's request framing and handlers. Byte 0
// sets the fault, byte 1 the size of the pieces the rest arrives in.
#include <algorithm>

#include "../fuzzsupport.h"
#include "drivesim/registermodelloader.h"
#include "drivesim/simresponder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static drivesim::CRegisterModel* model = [] {
    FuzzQuietLog();
    auto* m = new drivesim::CRegisterModel;
    drivesim::CBuiltinModelLoader().Load(*m, nullptr);
    return m;
  }();
  if (size < 2) return 0;
  drivesim::CSimResponder responder(*model);
  responder.AddModbusHandlers();
  responder.Faults().Set(static_cast<drivesim::SimFault>(data[0] % 7), -1);
  responder.Faults().SetLateMs(0);
  responder.Faults().SetShortBy(data[0] >> 3);
  responder.Faults().SetLongBy(data[0] >> 4);
  const std::size_t piece = std::max<std::size_t>(1, data[1]);
  std::vector<drivesim::tagSimReply> replies;
  for (std::size_t at = 2; at < size; at += piece) {
    responder.Feed(data + at, std::min(piece, size - at), replies);
  }
  for (const auto& r : replies) FuzzCheck(r.bytes.size() <= 512, "replies stay frame-sized");
  return 0;
}
