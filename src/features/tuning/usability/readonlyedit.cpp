/*
 * A line edit that accepts key presses, double-clicks and left or right clicks without passing
 * them to QLineEdit, so they neither edit the text nor reach the parent.
 */
#include "usability/readonlyedit.h"

#include <QKeyEvent>
#include <QMouseEvent>

CReadOnlyEdit::CReadOnlyEdit(QWidget* parent) : QLineEdit(parent) { setContextMenuPolicy(Qt::NoContextMenu); }

void CReadOnlyEdit::keyPressEvent(QKeyEvent* e) { e->accept(); }

void CReadOnlyEdit::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
    e->accept();
    return;
  }
  QLineEdit::mousePressEvent(e);
}

void CReadOnlyEdit::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
