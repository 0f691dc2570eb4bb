// The shell's way to the project and link dialogs (the link-setup library
// comes later). Until then the stand-in offers what it can without them:
// "open project" picks a project file and loads it; the other dialogs report
// "cancelled". Tests put their own in place with SetLinkSetup.
#pragma once

#include <QString>

class QWidget;

class ILinkSetup {
 public:
  virtual ~ILinkSetup() = default;
  // The project dialog: kind 0 choose, 1 new, 2 open, 4 add a device. 1 when
  // a project was loaded (or the device added), 0 when cancelled.
  virtual int ShowConfigPrjIFace(int kind, QWidget* owner, const QString& text) = 0;
  // The link settings: line (1, 0) or selected device (0, 1). -1 cancelled,
  // 0 changed, 1 changed and the tree must be rebuilt; for a device 10, 11,
  // -1, -2 as the control dialog reads them.
  virtual int ShowConfigCommDlg(QWidget* owner, int line, int device) = 0;
};

// The process's link setup (the stand-in unless a test set another).
ILinkSetup* GetLinkSetup();
// Null returns to the stand-in; the caller keeps `setup` alive.
void SetLinkSetup(ILinkSetup* setup);

namespace shell {
// Loads a project file as the open project (after emptying the old one); 1 loaded.
int LoadProjectFile(const QString& path);
}  // namespace shell
