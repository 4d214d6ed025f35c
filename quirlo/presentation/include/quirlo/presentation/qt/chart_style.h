// How the stored ordinals and colours of a chart record are drawn with QCustomPlot.
//
//   marker style   0 rectangle, 1 circle, 2 triangle, 3 down triangle, 4 cross (+),
//                  5 diagonal cross (x), 6 star, 7 diamond, 8 small dot, 9 none (hidden)
//   pen style      0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear
//   brush style    0 solid, 1 clear, 2 horizontal, 3 vertical, 4 forward diagonal,
//                  5 backward diagonal, 6 cross, 7 diagonal cross
//   bar shape      every shape draws as a flat rectangle (3-D shapes are drawn flat)
//   legend         2 top, anything else bottom
//
// An ordinal outside its table draws as the table's first entry; the record keeps it as it
// was. A colour whose top byte is not 0 (a system colour, "none") draws as `fallback`.
#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
#include <cstdint>
#include <qcustomplot.h>

namespace quirlo::presentation {

QColor CfgColor(int32_t bgr, const QColor& fallback);
QCPScatterStyle::ScatterShape MarkerShape(uint8_t style);
Qt::PenStyle PenStyleOf(uint8_t style);
Qt::BrushStyle BrushStyleOf(uint8_t style);

}  // namespace quirlo::presentation

namespace quirlo::presentation {

// A QCPGraph whose dense lines draw as one vertical run per pixel column. Where the points
// of a line lie in the same or in neighbouring pixel columns, the polyline through them
// would cover, in every column, the rows from the lowest to the highest of its points and
// half of the steep step to each neighbour, drawing most of those pixels twice (down the
// column, then up the step to the next). Each column here is drawn once as that range; the
// step between neighbours is split at its middle like the line drawing splits it, so the
// trace stays joined. Points further apart are joined by the same straight lines as before.
// Used only where this looks the same: a solid, opaque, one-pixel pen, no antialiasing, one
// device pixel per unit and drawing to the screen buffers (an export or a print draws the
// real polyline).
class TColumnGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

 protected:
  void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

}  // namespace quirlo::presentation
