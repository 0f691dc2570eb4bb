// Fuzz target: the black-box definitions (BlackBoxInfo.ini): variables and
// fault records of up to four channels each.
#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "faultrecorder/blackboxinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  BlackBoxInfoParser parser;
  FuzzCheck(parser.Parse(FuzzFile(data, size, "BlackBoxInfo.ini")) == 1, "an existing file is parsed");
  for (const BlackBoxRecord& r : parser.Records())
    FuzzCheck(r.fields.size() <= static_cast<std::size_t>(BlackBoxInfoParser::kRecordFields), "at most four fields");
  return 0;
}
