// Fuzz target: the HID report descriptor a USB device hands over, from which
// the USB link takes its report sizes.
#include "../fuzzsupport.h"
#include "portlayer/hidbackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  HidReportSizes sizes;
  if (ParseHidReportDescriptor(data, size, &sizes)) {
    FuzzCheck(sizes.inputBytes >= 0 && sizes.outputBytes >= 0, "report sizes are not negative");
  }
  return 0;
}
