/*
 * Decides which window a device's home page shows. ChooseHomeWindow finds the device's kind and
 * its model's word in the catalogue, and HomeWindowFromCatalogue turns the two into a window.
 */
#include "homechooser.h"

#include "defstore/xmodelcatalog.h"
#include "modelcatalog/devicerecords.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/nodekinds.h"
#include "projectcore/logicmanage.h"
#include "projproc.h"

EHomeWindow HomeWindowFromCatalogue(const QString& word, bool cascade) {
  if (word == QLatin1String("kelq")) return EHomeWindow::Kelq;
  if (word == QLatin1String("modules")) return EHomeWindow::DeviceMain;
  if (word == QLatin1String("card")) return EHomeWindow::Card;
  // An unknown word falls back just as an empty one does: a cascade device gets DeviceMain, others
  // Card.
  return cascade ? EHomeWindow::DeviceMain : EHomeWindow::Card;
}

EHomeWindow ChooseHomeWindow(const QString& device) {
  CProjProc* proc = CProjProc::Instance();
  if (!proc->m_pDeviceManage) return EHomeWindow::Card;
  deviceType type = Integration;
  if (!proc->m_pDeviceManage->GetDeviceType(type, device)) {
    // If no device type is found, the name may still be that of the line itself.
    const bool line = proc->m_bIndustryMode && proc->m_pIndustry && proc->m_pIndustry->GetIndustryName() == device;
    return line ? EHomeWindow::Line : EHomeWindow::Card;
  }
  IGetDeviceInfo* get = proc->m_pDeviceManage->CreateIGetDeviceInfo(device);
  _DeviceModel model;
  QString word;
  if (get && get->GetDeviceModel(model, device, -1)) {
    CLogicManage* logic = CLogicManage::Instance();
    IXModelCatalog* catalogue = logic->GetIXModelCatalog();
    const QString file = logic->GetDeviceFolderPath() + model.strEquipment + QStringLiteral("/DeviceInfoBoot.xml");
    // If the model, the file or its entry is missing, word stays empty and the device kind
    // decides.
    if (catalogue && catalogue->LoadFile(file) && catalogue->FindModel(&model)) catalogue->GetHomeWindow(&word);
  }
  return HomeWindowFromCatalogue(word, type == Cascade);
}
