#include "fft/fftadapter.h"

#include "dialogscopefft.h"

void CFFTAdapter::CreateFFTWnd(std::vector<float>& samples, std::vector<QString>& names, float intervalMs) {
  CDialogScopeFft dialog;  // no owner: the application's active window
  dialog.SetChannelData(samples, names);
  dialog.SetInterval(intervalMs);
  dialog.DoModal();
}
