// The control factories and helpers every link-setup dialog uses.
#pragma once

#include <QString>
#include <QStringList>

#include "win/types.h"

class QComboBox;
class QLineEdit;
class QMouseEvent;
class QWidget;
class CZelkStatic;

namespace linksetup {

// Blanks after every combo item (they keep the text clear of the arrow).
constexpr int kComboPadding = 29;
// Corner ellipse of the rounded dialogs.
constexpr int kCorner = 30;

// A skinned static with id 0x3000 + n, font height 19, the given background, hidden.
CZelkStatic* CreateStatic(int n, QWidget* parent, COLORREF back = 0xFFFFFF);
// A drop-down list with id 0x2400 + n.
QComboBox* CreateCombo(int n, QWidget* parent);
// A read-only edit with id 10034 + n.
QLineEdit* CreateEdit(int n, QWidget* parent);
// Replaces the items by the texts (each padded), selects the first and shows the box.
void FillCombo(QComboBox* box, const QStringList& texts);
// The selected item's text without blanks, and its index (-1: none).
QString GetComboText(const QComboBox* box, int* index);
// The leading decimal number of a text ("1000kbps" gives 1000); 0 without one.
int LeadingNumber(const QString& text);

// The look of the rounded link-setup dialogs.
void PaintRoundedFrame(QWidget* w);
void SetRoundedMask(QWidget* w);
// A press anywhere on the body drags the window.
void DragFromBody(QWidget* w, QMouseEvent* e);

}  // namespace linksetup
