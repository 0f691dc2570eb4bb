// The pens and colours of the waveform graph's painting.
#pragma once

#include <QColor>
#include <QPen>

#include "win/types.h"
#include "winui/colors.h"

using win::ToQColor;

// A curve's solid pen.
inline QPen CurvePen(COLORREF colour, int width) {
  QPen pen(ToQColor(colour), width < 1 ? 1 : width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setCosmetic(true);  // a width in device pixels: one-pixel lines take the raster engine's fast path
  return pen;
}

// The pen of segments that end at an invalid sample: dotted, round caps, in
// the inverted colour and 2 pixels wider.
inline QPen HighlightPen(COLORREF colour, int width) {
  return QPen(ToQColor(colour), width, Qt::DotLine, Qt::RoundCap, Qt::RoundJoin);
}
