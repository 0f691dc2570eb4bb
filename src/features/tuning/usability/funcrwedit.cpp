#include "usability/funcrwedit.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <cmath>
#include <cstdint>

#include "usability/tuningwindow.h"
#include "usability/usabilitykeymap.h"
#include "valuecheck.h"

using namespace usability;

namespace {
QString Shown(double v) { return QString::asprintf("%.1f", v); }
// Below this a product is taken as the integer it misses by binary rounding
// (12.3 x 10 is 122.99999999999999 in doubles).
constexpr double kBinaryRounding = 1e-7;
// A real value x scale, truncated toward zero, as the 32-bit register holds it.
std::uint32_t Raw(double v) {
  const double nudged = v + (v >= 0 ? kBinaryRounding : -kBinaryRounding);
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(nudged)));
}
}  // namespace

CFuncRWEdit::CFuncRWEdit(QWidget* parent) : QLineEdit(parent) {}

void CFuncRWEdit::SetKeyInfo(const QString& key, double lower, double upper, double scale) {
  m_strKey = key;
  m_dLower = lower;
  m_dUpper = upper;
  m_dScale = scale;
}

bool CFuncRWEdit::ReadValue() {
  int value = 0;
  if (CUsabilityKeyMap::Instance()->ReadFunCodeByKey(TuningDeviceOf(this), m_strKey, &value) != 0) return false;
  m_strLastText = Shown(static_cast<std::uint32_t>(value) / m_dScale);
  setText(m_strLastText);
  UpdateSpinPos();
  return true;
}

bool CFuncRWEdit::WriteValue() {
  const std::uint32_t raw = Raw(LeadingReal(text()) * m_dScale);
  return CUsabilityKeyMap::Instance()->WriteFunCodeByKey(TuningDeviceOf(this), m_strKey, static_cast<int>(raw)) == 0;
}

bool CFuncRWEdit::CheckValue(const QString& t) {
  const CheckFault fault = CheckRealText(t, m_dLower, m_dUpper);
  if (fault == CheckFault::None) return true;
  ShowCheckFault(this, fault, RealLimitText(m_dLower), RealLimitText(m_dUpper));
  return false;
}

void CFuncRWEdit::UpdateSpinPos() {
  if (!m_pSpin) return;
  // The edit moves its spin; only the engineer's own turn of the spin shows in the edit.
  const QSignalBlocker quiet(m_pSpin);
  m_pSpin->setValue(static_cast<std::int16_t>(Raw(LeadingReal(m_strLastText) * m_dScale)));
}

void CFuncRWEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (CheckValue(text())) {
      m_strLastText = Shown(LeadingReal(text()));
      UpdateSpinPos();
      setText(m_strLastText);
      WriteValue();  // its result is not shown
    } else {
      UpdateSpinPos();
      setText(m_strLastText);
    }
    return;
  }
  if (e->key() == Qt::Key_Escape) return;
  QLineEdit::keyPressEvent(e);
}

void CFuncRWEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  UpdateSpinPos();
  setText(m_strLastText);
}
