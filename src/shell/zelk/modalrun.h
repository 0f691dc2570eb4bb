// Modal dialogs that the monitor and the settings open: run through one
// place, so that tests can answer them without a nested event loop.
#pragma once

#include <functional>

class CDialog;

namespace shell {
// Set by tests: gets the dialog instead of it running modally, returns its result.
extern std::function<int(CDialog&)> g_modalHook;
int RunModal(CDialog& dialog);
}  // namespace shell
