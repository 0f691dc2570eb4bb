/*
 * Runs the link-setup dialogs and carries an accepted address to the industry object, which may be
 * null. ShowConfigCommDlg and ConfigCommInfo read the address into a local copy, let ConfigComm
 * edit it and apply it only after acceptance. Except on the way to a search, both end by opening
 * the connection, so closing and storing have to come before that.
 */
#include "linksetup/ilinksetup.h"

#include "linkhub/datasrvbase.h"
#include "linksetup/commdialogs.h"
#include "linksetup/configdlg.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/iindustryproc.h"
#include "portscout/autosearch.h"
#include "projectcore/logicmanage.h"
#include "winui/messages.h"
#include "winui/msgbox.h"
#include "zelkcontrols/shellmsgs.h"

namespace {

IIndustryProc* Industry() {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  return db ? db->CreateIIndustryIndo() : nullptr;
}

}  // namespace

int ILinkSetup::ShowConfigPrjIFace(int type, QWidget* host, const QString& text) {
  CConfigMainDlg dlg(type, host, text);
  return dlg.DoModal() == IDOK ? 1 : 0;
}

int ILinkSetup::ShowConfigCommDlg(QWidget* host, int search, int dialog) {
  IIndustryProc* industry = Industry();
  _Comm_Address_ address;
  if (industry) industry->GetIndustryCommAddress(address);
  if (search && !dialog) return AutoSearch(host, &address);
  if (!search && !dialog) return kLinkSetupNothing;
  const _CommSelect_ choices = linksetup::DefaultCommSelect();
  if (!ConfigComm(host, &address, &choices)) return kLinkSetupCancelled;
  if (search) {
    if (industry) industry->SetIndustryCommAddress(address);
    return AutoSearch(host, &address);
  }
  if (!industry) return kLinkSetupNothing;
  // A close that fails ends here, before the address is stored, so the industry object is not
  // given the new one.
  if (industry->CloseIndustryConnect() < 0) return kLinkSetupNotClosed;
  industry->SetIndustryCommAddress(address);
  return industry->OpenIndustryConnect();
}

int ILinkSetup::ConfigCommInfo(QWidget* host) {
  IIndustryProc* industry = Industry();
  _Comm_Address_ address;
  if (industry) industry->GetIndustryCommAddress(address);
  const _CommSelect_ choices = linksetup::DefaultCommSelect();
  if (!ConfigComm(host, &address, &choices)) return kLinkSetupCancelled;
  if (!industry) return kLinkSetupNothing;
  CDataSrvBase* srv = industry->GetIndustryDataSrv();
  // Closing is tried only when the data service reports a connection; without a service the code
  // goes straight on to the project file and the open.
  if (srv && srv->GetConnectState() && industry->CloseIndustryConnect() < 0) return kLinkSetupNotClosed;
  if (srv) {
    srv->SetSysCommPara(address);
    srv->OpenConnect();
  }
  CSingleton<CLogicManage>::Instance()->AmendIndustryCommInfInPrjXml(address);
  return industry->OpenIndustryConnect();
}

int ILinkSetup::AutoSearch(QWidget* host, _Comm_Address_* address) {
  SendMessage(host, WM_ZELK_CLOSE_PROJECT_VIEWS, 0, 0);
  CIAutoSearch search;
  return search.ShowPortScoutDlg(host, QString(), address);
}

int ILinkSetup::ConfigComm(QWidget* host, _Comm_Address_* address, const _CommSelect_* choices) {
  if (address->nType == COMM_TYPE_SERIAL) {
    CCommComInfDlg dlg(host);
    dlg.m_pCommSelect = choices;
    // The serial dialog works on a copy, and only port and baud rate come back; the CAN dialog
    // below gets the caller's address itself.
    dlg.m_Address = *address;
    if (dlg.DoModal() != IDOK) return 0;
    address->nComPort = dlg.m_Address.nComPort;
    address->nBaudRate = dlg.m_Address.nBaudRate;
    return 1;
  }
  if (address->nType == COMM_TYPE_CAN) {
    CCommCanInfDlg dlg(host);
    dlg.m_pCommSelect = choices;
    dlg.m_pAddress = address;
    return dlg.DoModal() == IDOK ? 1 : 0;
  }
  // A type without a dialog counts as accepted, with the address unchanged.
  return 1;
}
