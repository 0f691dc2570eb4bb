// The process-wide owners go at the end of each test program.
#include "wizardfixture.h"

namespace {
const auto* const kFree = ::testing::AddGlobalTestEnvironment(new wizardtest::FreeSingletons);
}  // namespace
