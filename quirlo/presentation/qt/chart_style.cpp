#include "quirlo/presentation/qt/chart_style.h"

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

}  // namespace quirlo::presentation
