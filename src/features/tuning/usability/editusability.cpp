/*
 * A line edit for one integer drive parameter, laid over a cell of a list. Return checks the typed
 * text against the limits and sends it to the list, which may answer by calling
 * UpdateRegisterValue; that writes the drive and posts a message back so the list can take over
 * the text. m_currentValue holds the value to fall back on: a bad entry, a failed write or a lost
 * focus puts it back in the box.
 */
#include "usability/editusability.h"

#include <QKeyEvent>

#include "usability/tuningwindow.h"
#include "usability/usabilitykeymap.h"
#include "usability/usabilitylog.h"
#include "usability/usabilitymsgs.h"
#include "valuecheck.h"
#include "winui/messages.h"

using namespace usability;

CEditUsability::CEditUsability(const QString& title, const QString& key, int lower, int upper, QWidget* parent)
    : QLineEdit(parent), m_nLower(lower), m_nUpper(upper), m_strTitle(title), m_strFunCodeID(key) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// A failed read leaves both the stored value and the shown text as they were.
bool CEditUsability::ReadRegisterValue() {
  int value = LeadingInt(m_currentValue);
  if (CUsabilityKeyMap::Instance()->ReadFunCodeByKey(TuningDeviceOf(this), m_strFunCodeID, &value) != 0) return false;
  m_currentValue = QString::number(value);
  setText(m_currentValue);
  return true;
}

void CEditUsability::UpdateRegisterValue(int commit) {
  if (commit == 0) {
    setText(m_currentValue);
    return;
  }
  const QString previous = m_currentValue;
  m_currentValue = text();
  // Hiding a focused edit fires focusOutEvent, which resets the text to m_currentValue, so the new
  // text must be stored there first; otherwise the list would be handed the old value.
  hide();
  const bool written = CUsabilityKeyMap::Instance()->WriteFunCodeByKey(TuningDeviceOf(this), m_strFunCodeID,
                                                                       LeadingInt(m_currentValue)) == 0;
  UsabilityLog()->Write("CEditUsability::UpdateRegisterValue m_strFunCodeID: %s, Value: %s",
                        m_strFunCodeID.toUtf8().constData(), m_currentValue.toUtf8().constData());
  if (written) {
    UsabilityLog()->Write("CEditUsability::UpdateRegisterValue Success!");
    PostMessage(HWND(list_), WM_JOG_EDIT_WRITTEN, 0, 0);
    return;
  }
  m_currentValue = previous;
  setText(previous);
}

bool CEditUsability::WriteDataToRegister() {
  UsabilityLog()->Write("CEditUsability::WriteDataToRegister:m_currentValue:%s,m_strFunCodeID:%s",
                        m_currentValue.toUtf8().constData(), m_strFunCodeID.toUtf8().constData());
  return CUsabilityKeyMap::Instance()->WriteFunCodeByKey(TuningDeviceOf(this), m_strFunCodeID,
                                                         LeadingInt(m_currentValue)) == 0;
}

bool CEditUsability::CheckValue(const QString& t) {
  const CheckFault fault = CheckIntegerText(t, m_nLower, m_nUpper);
  if (fault == CheckFault::None) return true;
  ShowCheckFault(this, fault, QString::number(m_nLower), QString::number(m_nUpper));
  return false;
}

void CEditUsability::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    UsabilityLog()->Write("CEditUsability::PreTranslateMessag");
    QString t = text();
    // SendMessage returns only after the list has handled the text, so the pointer to the local
    // string stays valid; a posted message would outlive it.
    if (CheckValue(t)) SendMessage(HWND(list_), WM_JOG_EDIT_ENTER, reinterpret_cast<WPARAM>(&t), 0);
    else setText(m_currentValue);
    return;
  }
  if (e->key() == Qt::Key_Escape) return;
  QLineEdit::keyPressEvent(e);
}

void CEditUsability::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  hide();
  setText(m_currentValue);
}
