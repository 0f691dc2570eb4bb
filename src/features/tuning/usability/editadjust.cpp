/*
 * Moves one integer between this line edit and the key map entry m_strKey, writing only text that
 * passes CheckValue, so SetKeyInfo has to supply the key and limits first.
 */
#include "usability/editadjust.h"

#include "usability/tuningwindow.h"
#include "usability/usabilitykeymap.h"
#include "usability/usabilitymsgs.h"
#include "valuecheck.h"
#include "winui/messages.h"

using namespace usability;

CEditAdjust::CEditAdjust(QWidget* parent) : QLineEdit(parent) {}

void CEditAdjust::SetKeyInfo(const QString& key, int id, int lower, int upper) {
  m_strKey = key;
  m_nID = id;
  m_nLower = lower;
  m_nUpper = upper;
}

bool CEditAdjust::ReadValue() {
  int value = m_nLastValue;
  if (CUsabilityKeyMap::Instance()->ReadFunCodeByKey(TuningDeviceOf(this), m_strKey, &value) != 0) return false;
  // Kept as the fallback that CheckValue restores; WriteValue replaces it only after a successful
  // write.
  m_nLastValue = value;
  setText(QString::number(value));
  // Reached only when the read succeeded, so a failed one leaves the text alone and posts nothing
  // to the parent.
  if (m_nID == kRigidityEditId) PostMessage(HWND(parentWidget()), WM_SET_PROGRESS_POS, 0, 0);
  return true;
}

bool CEditAdjust::WriteValue() {
  const QString t = text();
  const int value = LeadingInt(t);
  if (!CheckValue(t)) return false;
  if (CUsabilityKeyMap::Instance()->WriteFunCodeByKey(TuningDeviceOf(this), m_strKey, value) != 0) return false;
  if (m_nID == kRigidityEditId) PostMessage(HWND(parentWidget()), WM_SET_PROGRESS_POS, 0, 0);
  m_nLastValue = value;
  return true;
}

bool CEditAdjust::CheckValue(const QString& t) {
  const CheckFault fault = CheckIntegerText(t, m_nLower, m_nUpper);
  if (fault == CheckFault::None) return true;
  ShowCheckFault(this, fault, QString::number(m_nLower), QString::number(m_nUpper));
  // The corrected text still counts as a failure, so the new number is written only by a later
  // WriteValue.
  if (fault == CheckFault::DecimalPoint) setText(QString::number(LeadingInt(t)));
  if (fault == CheckFault::OutOfRange) setText(QString::number(m_nLastValue));
  return false;
}
