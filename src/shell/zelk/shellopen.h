// Opening documents with the desktop: manuals and help files open in the
// user's viewer, but only local files that are not programs.
#pragma once

#include <QString>

class QWidget;

namespace shell {
// True when `path` may be handed to the desktop: an existing local regular
// file without execute permission.
bool IsOpenableDocument(const QString& path);
// Opens the document with the desktop's viewer; false when it may not be
// opened or no viewer took it.
bool OpenDocument(const QString& path);

// The title of the workbench's own manual window.
inline constexpr char kManualWindowTitle[] = "UserManual";
// The manual window of `owner`'s top-level window when one is open, else null.
QWidget* ManualWindow(QWidget* owner);
// Shows the HTML manual at `path` in a window of the workbench (one for the
// top-level window of `owner`, brought to the front when open already); null
// when the file may not be read.
QWidget* ShowManualWindow(const QString& path, QWidget* owner);

// The title of the workbench's fault help window.
inline constexpr char kFaultHelpWindowTitle[] = "FaultHelp";
// Shows `html` (a device's fault descriptions) in the fault help window of
// `owner`'s top-level window, titled `title`; its contents replaced when it
// is open already. Null without a top-level window.
QWidget* ShowFaultHelpWindow(const QString& title, const QString& html, QWidget* owner);
}  // namespace shell
