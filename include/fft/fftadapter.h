// CFFTAdapter: the entry of the FFT window. The waveform graph hands it the
// values of its channels over a dragged span; the call shows the magnitude
// spectrum of every channel in a modal window and returns when the user
// closes it. No state survives between calls.
#pragma once

#include <QString>
#include <vector>

class CFFTAdapter {
 public:
  CFFTAdapter() = default;
  ~CFFTAdapter() = default;
  CFFTAdapter(const CFFTAdapter&) = default;
  CFFTAdapter& operator=(const CFFTAdapter&) = default;

  // `samples` holds C channels one after another (channel 0 first), C =
  // names.size(); `intervalMs` is the time between two samples. Each channel
  // is padded with zeros to a power of two, transformed, and the first half
  // of its magnitudes is drawn over a frequency axis from 0 to half the
  // sampling frequency. The caller keeps both vectors; they are only read.
  void CreateFFTWnd(std::vector<float>& samples, std::vector<QString>& names, float intervalMs);
};
