// The shell's way to the project and link dialogs of the link-setup library.
// Tests put their own ILinkSetup in place with SetLinkSetup.
#pragma once

#include <QString>

#include "linksetup/ilinksetup.h"

// The process's link setup: the library's, unless a test set another. Without
// a screen (the offscreen platform) and without one set, the dialogs answer
// "cancelled": nobody could answer a modal dialog there.
ILinkSetup* GetLinkSetup();
// Null returns to the default; the caller keeps `setup` alive.
void SetLinkSetup(ILinkSetup* setup);

class QWidget;

namespace shell {
// Loads a project file as the open project (after emptying the old one); 1 loaded.
int LoadProjectFile(const QString& path);
// The same, and when the project cannot be opened a box says which file and
// why (missing, unreadable, not a project or damaged); 1 loaded.
int LoadProjectFileOrTell(QWidget* owner, const QString& path);
}  // namespace shell
