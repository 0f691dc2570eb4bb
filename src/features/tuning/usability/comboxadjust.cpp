#include "usability/comboxadjust.h"

#include <QAbstractItemView>

#include "usability/tuningwindow.h"
#include "usability/usabilitykeymap.h"

namespace {
constexpr int kPopupMargin = 24;  // px beside the widest item (scroll bar, frame)
}

CComBoxAdjust::CComBoxAdjust(QWidget* parent) : QComboBox(parent) { view()->setTextElideMode(Qt::ElideNone); }

void CComBoxAdjust::SetKeyInfo(const QString& key, int, int, int) { m_strKey = key; }

bool CComBoxAdjust::ReadValue() {
  int value = currentIndex();
  if (CUsabilityKeyMap::Instance()->ReadFunCodeByKey(TuningDeviceOf(this), m_strKey, &value) != 0) return false;
  setCurrentIndex(value >= 0 && value < count() ? value : -1);
  return true;
}

bool CComBoxAdjust::WriteValue() {
  return CUsabilityKeyMap::Instance()->WriteFunCodeByKey(TuningDeviceOf(this), m_strKey, currentIndex()) == 0;
}

void CComBoxAdjust::showPopup() {
  // The list as wide as its widest item, so that every text shows whole.
  int widest = width();
  const QFontMetrics fm(view()->font());
  for (int i = 0; i < count(); ++i) widest = std::max(widest, fm.horizontalAdvance(itemText(i)) + kPopupMargin);
  view()->setMinimumWidth(widest);
  QComboBox::showPopup();
}
