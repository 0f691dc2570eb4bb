/*
 * Keeps one process-wide timing set, default-constructed until the setter replaces it.
 */
#include "page_rz330.h"

namespace {

RZ330_TIMINGS& PageTimings() {
  static RZ330_TIMINGS t;
  return t;
}

}  // namespace

void SetRZ330PageTimings(const RZ330_TIMINGS& timings) { PageTimings() = timings; }
const RZ330_TIMINGS& RZ330PageTimings() { return PageTimings(); }
