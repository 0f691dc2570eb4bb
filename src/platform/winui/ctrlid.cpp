/*
 * Keeps a numeric control id on a widget as a dynamic Qt property; 0 stands for no id, so it is
 * never found.
 */
#include "winui/ctrlid.h"

namespace {
constexpr const char* kIdProperty = "zelkCtrlId";
}

void SetDlgCtrlID(QWidget* control, int id) {
  if (control) control->setProperty(kIdProperty, id == 0 ? QVariant() : QVariant(id));
}

int GetDlgCtrlID(const QWidget* control) { return control ? control->property(kIdProperty).toInt() : 0; }

// With duplicate ids the first direct child wins; grandchildren are not searched.
QWidget* GetDlgItem(const QWidget* parent, int id) {
  if (!parent || id == 0) return nullptr;
  const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children)
    if (GetDlgCtrlID(child) == id) return child;
  return nullptr;
}
