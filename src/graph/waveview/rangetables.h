// The step tables of the waveform graph's Y ranges: the grid-step texts that
// hosts offer in their range combo boxes, and the ladder of the symmetric
// automatic range.
#pragma once

#include <QStringList>

namespace waveview {

// The 28 grid-step texts "0.01" ... "100000", in order.
const QStringList& GridStepTexts();
// The index of the grid-step text whose value lies within 0.000001 of
// `step`, -1 when none.
int GridStepIndex(float step);
// Index of "1000", used when no text matches.
constexpr int kFallbackGridIndex = 15;

// The step of the symmetric range around data whose largest magnitude is
// `peak`: x = peak / 0.8 * 2 / 10 (double precision); with the ladder 0.01,
// 0.02, 0.05 ... 5000, 10000, 20000, 50000, 100000, the step is b for the
// last pair of neighbours (a, b) with a <= x <= b, and 1 when no pair holds x.
double SymmetricStep(float peak);

}  // namespace waveview
