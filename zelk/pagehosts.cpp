// The page classes by page kind: one line registers a kind. A kind without a
// line opens as a generated page (CZelkFormView).
#include "flowform.h"
#include "formdialog.h"
#include "page_blackbox.h"
#include "page_funccode.h"
#include "page_pdomapping.h"
#include "page_trialrun.h"
#include "page_unicam.h"
#include "page_userconfig.h"
#include "page_wave.h"
#include "pagemanager.h"
#include "shellpage.h"

void RegisterPageHosts() {
  RegisterPageKind(17, [] { return new CShellPage; });
  RegisterPageKind(CPage_1::kPageKind, [] { return new CPage_1; });
  RegisterPageKind(CPage_3::kPageKind, [] { return new CPage_3; });
  RegisterPageKind(14, [] { return new CPage_4; });
  RegisterPageKind(CPage_15::kPageKind, [] { return new CPage_15; });
  RegisterPageKind(CPage_TrialRun::kPageKind, [] { return new CPage_TrialRun; });
  RegisterPageKind(CPage_16::kPageKind, [] { return new CPage_16; });
  RegisterPageKind(CPage_29::kPageKind, [] { return new CPage_29; });
  shell::RegisterFlowForms();  // the forms of the generated pages show flow charts
}
