// The page classes by page kind: one line registers a kind. A kind without a
// line opens as a generated page (CZelkFormView).
#include "flowform.h"
#include "formdialog.h"
#include "pagemanager.h"
#include "shellpage.h"

void RegisterPageHosts() {
  RegisterPageKind(17, [] { return new CShellPage; });
  shell::RegisterFlowForms();  // the forms of the generated pages show flow charts
}
