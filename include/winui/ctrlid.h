// Control ids: stands in for a Windows child window's id (GWL_ID), set at
// creation and used to tell controls apart in messages (wParam of the skinned
// controls' notifications, WM_COMMAND, WM_NOTIFY) and to find a control in
// its parent (GetDlgItem). The id is kept as a property of the widget.
#pragma once

#include <QWidget>

// Gives `control` its id (0 removes it).
void SetDlgCtrlID(QWidget* control, int id);

// The id of `control`; 0 when it has none (or is null).
int GetDlgCtrlID(const QWidget* control);

// The direct child of `parent` with that id, null when none (as on Windows,
// grandchildren are not searched).
QWidget* GetDlgItem(const QWidget* parent, int id);
