// The display switches, colours and texts of the waveform graph, and the
// state of the mouse gesture under way, as the painting reads them.
#pragma once

#include <QPoint>
#include <QString>

#include "win/types.h"

struct CGraphSettings {
  static constexpr COLORREF kGridColour = 0x646464;
  static constexpr COLORREF kBackgroundColour = 0x000000;
  static constexpr COLORREF kTextColour = 0xFFFFFF;

  int showMark = 0;       // curve names beside the curves
  int showTrigInfo = 0;   // trigger source and fault code above the plot
  int showName = 1;       // the legend
  int showPoint = 0;      // a marker on the drawn samples
  int dragZoom = 0;       // a left drag zooms into its rectangle
  int moveType = 0;       // 0 off, 1 time span, 2 Y ranges, 3 both
  int zoomType = 1;       // stored only
  float zoomRate = 1.1f;  // stored only
  int showTip = 0;        // the value tip box follows the mouse
  int fft = 0;            // a left drag hands its span to the FFT window
  int tipStyle = 1;       // non-zero: values of the nearest sample; 0: interpolated at the mouse
  int tipBoxMode = 0;     // non-zero: a wider tip box
  int showAll = 0;        // stored (every sample is drawn in any case)
  int trigIndex = -1;     // sample marked with the trigger mark
  QString trigTime;       // stored only
  QString trigSource;
  QString trigFaultCode;
  QString xCaption = "[ms]";
  QString yCaption;
  QString fontFace = "Times New Roman";  // the face of every text (the controls' default face)
  COLORREF gridColour = kGridColour;
  COLORREF backgroundColour = kBackgroundColour;
  COLORREF textColour = kTextColour;
};

// Press states of a gesture: 0 none; 1 to 4 a cursor handle (vertical A,
// vertical B, horizontal A, horizontal B); 5 a press anywhere else.
constexpr int kPressNone = 0;
constexpr int kPressVerticalA = 1;
constexpr int kPressVerticalB = 2;
constexpr int kPressHorizontalA = 3;
constexpr int kPressHorizontalB = 4;
constexpr int kPressPlot = 5;

struct GraphPointer {
  int pressState = kPressNone;
  int buttonDown = 0;
  QPoint pressPoint;
  QPoint mousePoint{-1, -1};
  int selected = -1;  // curve hit by the last press
  int zoomed = 0;     // 1 after a drag zoom until a right click
  int ctrlDown = 0;
};
