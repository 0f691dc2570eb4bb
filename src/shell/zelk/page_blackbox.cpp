/*
 * Gives a new black-box window its page's client area, device name and the process-wide timings,
 * which SetTimings must replace beforehand to take effect.
 */
#include "page_blackbox.h"

namespace {
BLACKBOX_TIMINGS& PageTimings() {
  static BLACKBOX_TIMINGS timings;
  return timings;
}
}  // namespace

void CPage_15::SetTimings(const BLACKBOX_TIMINGS& timings) { PageTimings() = timings; }
const BLACKBOX_TIMINGS& CPage_15::Timings() { return PageTimings(); }

void BlackBoxOps::Create(Facade& f, const QRect& client, CZelkFormView& page) {
  f.CreateBlackBoxWnd(client, &page, page.DeviceName(), CPage_15::Timings());
}
