// The page classes by page kind: one line registers a kind. A kind without a
// line opens as a generated page (CZelkFormView).
#include "flowform.h"
#include "formdialog.h"
#include "page_blackbox.h"
#include "page_devicehome.h"
#include "page_errhelp.h"
#include "page_faultlog.h"
#include "page_funccode.h"
#include "page_funcdefine.h"
#include "page_inchpad.h"
#include "page_mechanism.h"
#include "page_modulelist.h"
#include "page_pdomapping.h"
#include "page_report.h"
#include "page_rz330.h"
#include "page_shearsync.h"
#include "page_trialrun.h"
#include "page_unicam.h"
#include "page_usability.h"
#include "page_userconfig.h"
#include "page_wave.h"
#include "page_wntrialrun.h"
#include "pagemanager.h"
#include "shellpage.h"

// EnsureHosts runs this once, at the first lookup of a page kind. Each line stores a factory that
// makes a new page on every call. Kinds must differ between lines, because a later registration of
// the same number replaces the earlier one without notice.
void RegisterPageHosts() {
  RegisterPageKind(CPage_13::kPageKind, [] { return new CPage_13; });
  RegisterPageKind(CPage_1::kPageKind, [] { return new CPage_1; });
  RegisterPageKind(CPage_19::kPageKind, [] { return new CPage_19; });
  RegisterPageKind(CPage_3::kPageKind, [] { return new CPage_3; });
  // The number is written out because CPage_4 declares no kPageKind; it has to match the kind used
  // in the function entries.
  RegisterPageKind(14, [] { return new CPage_4; });
  RegisterPageKind(CPage_15::kPageKind, [] { return new CPage_15; });
  RegisterPageKind(CPage_TrialRun::kPageKind, [] { return new CPage_TrialRun; });
  RegisterPageKind(CPage_WNTrialRun::kPageKind, [] { return new CPage_WNTrialRun; });
  RegisterPageKind(CPage_16::kPageKind, [] { return new CPage_16; });
  RegisterPageKind(CPage_10::kPageKind, [] { return new CPage_10; });
  RegisterPageKind(CPage_17::kPageKind, [] { return new CPage_17; });
  RegisterPageKind(CPage_18::kPageKind, [] { return new CPage_18; });
  RegisterPageKind(CPage_29::kPageKind, [] { return new CPage_29; });
  RegisterPageKind(CPage_21::kPageKind, [] { return new CPage_21; });
  RegisterPageKind(CPage_8::kPageKind, [] { return new CPage_8; });
  RegisterPageKind(CPage_11::kPageKind, [] { return new CPage_11; });
  RegisterPageKind(CPage_12::kPageKind, [] { return new CPage_12; });
  RegisterPageKind(CPage_14::kPageKind, [] { return new CPage_14; });
  RegisterPageKind(CPage_20::kPageKind, [] { return new CPage_20; });
  // The constructor of CPage_7 makes the new object the process's jog page, so this factory should
  // run only when the page is really being opened.
  RegisterPageKind(CPage_7::kPageKind, [] { return new CPage_7; });
  RegisterPageKind(CPage_9::kPageKind, [] { return new CPage_9; });
  RegisterPageKind(CPage_2::kPageKind, [] { return new CPage_2; });
  RegisterPageKind(CPage_5::kPageKind, [] { return new CPage_5; });
  RegisterPageKind(CPage_6::kPageKind, [] { return new CPage_6; });
  // Done here so that the flow forms are registered before GetPageClass can hand out the factory
  // of a generated page.
  shell::RegisterFlowForms();  // the forms of the generated pages show flow charts
}
