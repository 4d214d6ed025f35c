// What the chart editor reads from a chart beyond its look.
#include <cmath>
#include <qcustomplot.h>

#include "quirlo/presentation/chart_edit_rules.h"
#include "quirlo/presentation/qt/chart_frame.h"

namespace quirlo::presentation {

// For each series, every finite value goes into that trace's span as an entry from v to v, so NaN
// and infinite samples leave no mark. Each edit axis's current range is then copied into axisMin
// and axisMax.
TChartNow TChartFrame::EditNow() const {
  TChartNow now;
  for (int s = 0; s < kChartSeriesCount; ++s) {
    TValueSpan& span = now.traces[std::size_t(s)];
    const int n = Count(s);
    for (int k = 0; k < n; ++k) {
      const double v = ValueAt(s, k);
      if (!std::isfinite(v)) continue;
      span.Add({true, v, v});
    }
  }
  for (int a = 0; a < kEditAxisCount; ++a) {
    const QCPRange range = axes_[std::size_t(a)]->range();
    now.axisMin[std::size_t(a)] = range.lower;
    now.axisMax[std::size_t(a)] = range.upper;
  }
  return now;
}

}  // namespace quirlo::presentation
