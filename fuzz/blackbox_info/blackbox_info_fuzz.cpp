// Fuzz target: the black-box definitions (BlackBoxInfo.ini): variables and
// fault records of up to four channels each.
#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "faultrecorder/blackboxinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  BlackBoxInfoParser parser;
  const int parsed = parser.Parse(FuzzFile(data, size, "BlackBoxInfo.ini"));
  // An existing file is parsed, or refused whole as no settings text.
  FuzzCheck(parsed == 1 || parsed == BlackBoxInfoParser::kNotText, "an existing file is parsed or refused as no text");
  if (parsed == BlackBoxInfoParser::kNotText) FuzzCheck(parser.Records().empty(), "a refused file gives no records");
  for (const BlackBoxRecord& r : parser.Records())
    FuzzCheck(r.fields.size() <= static_cast<std::size_t>(BlackBoxInfoParser::kRecordFields), "at most four fields");
  return 0;
}
