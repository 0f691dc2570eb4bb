/*
 * Relays the list's monitor changes to the main frame and selects the module the page was opened
 * for.
 */
#include "page_funccode.h"

#include "mainframe.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "projproc.h"
#include "zelkcontrols/shellmsgs.h"

LRESULT CPage_3::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_MONITOR_CHANGED) {
    CMainFrame* frame = CMainFrame::Current();
    if (!frame) return 0;
    // Posted, not sent, so this handler returns before the frame handles the refresh.
    PostMessage(frame, WM_ZELK_MONITOR_REFRESH, 0, 0);
    return 1;
  }
  return CHostPage<FuncCodeListOps>::OnMessage(msg, wParam, lParam);
}

void CPage_3::AfterCreate() {
  IFuncCodeList* list = List();
  IGetDeviceInfo* get = CProjProc::Instance()->m_pGetDevice;
  // A negative module id selects nothing.
  if (!list || !get || ModuleId() < 0) return;
  const QString module = get->GetModuleName(ModuleId(), DeviceName());
  if (!module.isEmpty()) list->SelectModuleByName(module);
}
