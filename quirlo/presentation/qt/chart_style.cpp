#include "quirlo/presentation/qt/chart_style.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace quirlo::presentation {

QColor CfgColor(int32_t bgr, const QColor& fallback) {
  const auto v = static_cast<uint32_t>(bgr);
  if (v >> 24) return fallback;
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QCPScatterStyle::ScatterShape MarkerShape(uint8_t style) {
  switch (style) {
    case 1: return QCPScatterStyle::ssCircle;
    case 2: return QCPScatterStyle::ssTriangle;
    case 3: return QCPScatterStyle::ssTriangleInverted;
    case 4: return QCPScatterStyle::ssPlus;
    case 5: return QCPScatterStyle::ssCross;
    case 6: return QCPScatterStyle::ssStar;
    case 7: return QCPScatterStyle::ssDiamond;
    case 8: return QCPScatterStyle::ssDot;
    case 9: return QCPScatterStyle::ssNone;
    default: return QCPScatterStyle::ssSquare;
  }
}

Qt::PenStyle PenStyleOf(uint8_t style) {
  switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle BrushStyleOf(uint8_t style) {
  switch (style) {
    case 1: return Qt::NoBrush;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

namespace {

// Where the screen drawing of QCustomPlot puts a point of a line without antialiasing: the
// pixel its coordinates name rounded as QLineF::toLine rounds them. Far-off coordinates are
// held within a range that rounds safely; the runs are clipped to the plot anyway.
int PixelOf(double v) { return qRound(std::clamp(v, -1e6, 1e6)); }

}  // namespace

void TColumnGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
  QPen pen = painter->pen();
  const QTransform t = painter->deviceTransform();
  const bool columns =
      pen.style() == Qt::SolidLine && pen.color().alpha() == 255 &&
      pen.capStyle() != Qt::FlatCap && pen.widthF() <= 1.0 &&
      mParentPlot->plottingHints().testFlag(QCP::phFastPolylines) &&
      !painter->modes().testFlag(QCPPainter::pmVectorized) &&
      !painter->modes().testFlag(QCPPainter::pmNoCaching) && painter->device() &&
      painter->device()->devicePixelRatioF() == 1.0 && t.type() <= QTransform::TxTranslate &&
      t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
  if (!columns) {
    QCPGraph::drawLinePlot(painter, lines);
    return;
  }
  applyDefaultAntialiasingHint(painter);
  if (painter->antialiasing()) {
    drawPolyline(painter, lines);
    return;
  }
  pen.setWidth(0);  // one pixel wide, as the polyline draws it
  painter->setPen(pen);

  // A run just outside the plot's edge (the newest point of "Show all data" lies on the
  // column right of the plot) is drawn in the edge column, where the steep line to it shows
  // when cut at the edge.
  int left = std::numeric_limits<int>::min() / 2, right = std::numeric_limits<int>::max() / 2;
  if (painter->hasClipping()) {
    const QRectF clip = painter->clipBoundingRect();
    left = PixelOf(std::floor(clip.left()));
    right = PixelOf(std::ceil(clip.right())) - 1;
  }
  std::vector<QRect> runs;
  runs.reserve(std::size_t(lines.size()));
  // The column being gathered: its rows, and whether anything but a far line's end is in it
  // (a point only joined to far points is drawn by those lines).
  int column = 0, lo = 0, hi = 0;
  bool own = false;
  const auto flush = [&] {
    if (own) {
      const int x = column == left - 1 ? left : column == right + 1 ? right : column;
      // Neighbouring columns over the same rows (a flat stretch) make one wider rectangle.
      if (!runs.empty() && runs.back().left() + runs.back().width() == x &&
          runs.back().top() == lo && runs.back().bottom() == hi) {
        runs.back().setWidth(runs.back().width() + 1);
      } else {
        runs.emplace_back(x, lo, 1, hi - lo + 1);
      }
    }
    own = false;
  };
  const auto take = [&](int row) {
    lo = std::min(lo, row);
    hi = std::max(hi, row);
    own = true;
  };
  bool joined = false;  // the previous point exists and the line goes on from it
  QPointF prev;
  int px = 0, py = 0;
  for (const QPointF& p : lines) {
    if (std::isnan(p.x()) || std::isnan(p.y())) {  // a gap in the line
      flush();
      joined = false;
      continue;
    }
    const int x = PixelOf(p.x());
    const int y = PixelOf(p.y());
    if (!joined) {
      column = x;
      lo = hi = y;
    } else if (x == px) {
      take(y);
    } else if (std::abs(x - px) == 1) {
      // The step to the next column: its first half (and the middle row) in this column,
      // the rest in the next, as a steep line is split.
      const int d = std::abs(y - py);
      const int s = y > py ? 1 : (y < py ? -1 : 0);
      const int half = (d - 1) / 2;  // 0 for d == 0 and d == 1
      take(py + s * half);
      flush();
      column = x;
      lo = hi = y;
      take(d == 0 ? y : py + s * (half + 1));
    } else {
      flush();
      painter->drawLine(QLineF(prev, p));
      column = x;
      lo = hi = y;
    }
    joined = true;
    prev = p;
    px = x;
    py = y;
  }
  flush();
  if (!runs.empty()) {
    // Filled as one-pixel-wide rectangles: the raster engine writes a filled rectangle's
    // rows straight, where a line's pixels are blended one by one.
    painter->setPen(Qt::NoPen);
    painter->setBrush(pen.color());
    painter->drawRects(runs.data(), int(runs.size()));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(pen);
  }
}

}  // namespace quirlo::presentation
