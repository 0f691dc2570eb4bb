/*
 * Keeps a curve's values in a buffer that can be longer than its count, because padding adds zeros
 * without counting them.
 */
#include "fftcurve.h"

void CFFTCurve::PushData(float value) {
  if (count_ >= kCapacity) count_ = 0;
  if (count_ < static_cast<int>(values_.size())) values_[static_cast<std::size_t>(count_)] = value;
  else values_.push_back(value);
  ++count_;
}

void CFFTCurve::ClearData() {
  values_.clear();
  count_ = 0;
}

void CFFTCurve::PadTo(int n) {
  if (n > static_cast<int>(values_.size())) values_.resize(static_cast<std::size_t>(n), 0.0f);
}
