// The rows of the cursor read-out: one per curve (the first row of the time
// read-out is the cursors' own times).
#pragma once

#include <QString>

// A row of the time (vertical) cursors: values at A and B, their difference,
// and the RMS, minimum and maximum of the samples between the cursors.
struct X_CURSORINFO {
  QString name;
  float a = 0.0f;
  float b = 0.0f;
  float ba = 0.0f;
  float rms = 0.0f;
  float min = 0.0f;
  float max = 0.0f;
};

// A row of the value (horizontal) cursors: the values at A and B and B - A.
struct Y_CURSORINFO {
  QString name;
  float a = 0.0f;
  float b = 0.0f;
  float ba = 0.0f;
};
