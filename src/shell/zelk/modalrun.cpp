/*
 * Takes a dialog's result from the hook if set, else from DoModal.
 */
#include "modalrun.h"

#include "winui/dialog.h"

namespace shell {
std::function<int(CDialog&)> g_modalHook;
int RunModal(CDialog& dialog) { return g_modalHook ? g_modalHook(dialog) : static_cast<int>(dialog.DoModal()); }
}  // namespace shell
