// Cost of math channels: a computation step with all 24 channels computed from
// expressions, through the compiled form and, side by side, through muparser's bytecode
// (when installed); and single expressions, compiled form against the plain walk.
//
// muparser gets the same expressions with "tot[chN]"/"gtot[chN]" renamed to variables
// bound to the running totals; it divides by 0 to an infinity where we give 0, which none
// of these expressions does.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "../src/math_program.h"
#include "../src/math_reference.h"
#include "allocation_counter.h"
#include "quirlo/acquisition/computation.h"
#include "quirlo/acquisition/math_expressions.h"

#ifdef QUIRLO_BENCH_MUPARSER
#include <muParser.h>
#endif

namespace quirlo::acquisition {
namespace {

// Readings, conversions, averages, curve fits and totals, as a job's set-up has them.
const char* const kExpressions[kChannelCount] = {
    "time*0.5",
    "ch1*0.9+1",
    "(ch1+ch2)/2",
    "42*ch2",
    "ch17*ch23/40.8",
    "((ch1+ch2)*ch3-ch4)/2+tot[ch5]",
    "5.2*ch17*ch17+2.4*ch17-548.0",
    "(ch6+ch7+ch8)/3",
    "ch17-ch23",
    "((ch17-ch23)/ch23)*100",
    "tot[ch2)+tot[ch3]",
    "ch1+ch2+ch3",
    "-time+gtot[ch4]/1000",
    "2.54*(ch9-ch10)/(1+ch1*ch1)",
    "ch13*-0.25+ch14*0.75",
    "(ch1*ch2-ch3*ch4)/(ch5+1)",
    "10+ch1/3",
    "100*ch16/(ch15+ch14+0.001)",
    "ch18-ch17*3.14159",
    "tot[ch19]/(time+1)",
    "(ch1+ch2+ch3+ch4+ch5+ch6)/6",
    "1.8*ch21+32",
    "5+ch2*0.125",
    "((ch22-32)/1.8-ch21)*1000",
};

// A state whose 24 channels are all math channels.
std::unique_ptr<TAcquisitionState> MathState() {
  auto state = std::make_unique<TAcquisitionState>();
  for (auto& def : state->Table) {
    def.SourceKind = static_cast<int32_t>(TSourceKind::Math);
    def.IsMath = 1;
  }
  return state;
}

void RunSteps(benchmark::State& st, TChannelComputation& computation) {
  uint64_t allocations = 0;
  for (auto _ : st) {
    const uint64_t before = gAllocations.load();
    computation.ComputeStep(kFrameStep);
    allocations += gAllocations.load() - before;
  }
  st.counters["allocs/step"] =
      static_cast<double>(allocations) / static_cast<double>(st.iterations());
}

void BM_ComputeStep24Math(benchmark::State& st) {
  auto state = MathState();
  TMathExpressions math(*state);
  for (int i = 0; i < kChannelCount; ++i) math.SetExpression(i, kExpressions[i]);
  TChannelComputation computation(*state);
  TComputationHooks hooks;
  hooks.evaluateMath = [&](int channel, const TChannelValueArray& working) {
    return math.Evaluate(channel, {working, state->State.ElapsedTime, state->State.Integral});
  };
  hooks.expressionUsesTimeOrTotal = [&](int channel) { return math.UsesTimeOrTotal(channel); };
  computation.SetHooks(std::move(hooks));
  RunSteps(st, computation);
}
BENCHMARK(BM_ComputeStep24Math);

// The same step with no source on any channel: what the step costs besides the math.
void BM_ComputeStepNoMath(benchmark::State& st) {
  TAcquisitionState state;
  for (auto& def : state.Table) def.SourceKind = static_cast<int32_t>(TSourceKind::None);
  TChannelComputation computation(state);
  RunSteps(st, computation);
}
BENCHMARK(BM_ComputeStepNoMath);

#ifdef QUIRLO_BENCH_MUPARSER
// "tot[chN]" and "gtot[chN]" (with whatever character closes them) as variables "totN".
std::string ForMuparser(const std::string& text) {
  std::string out;
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t prefix = text.compare(p, 6, "tot[ch") == 0    ? 6
                               : text.compare(p, 7, "gtot[ch") == 0 ? 7
                                                                    : 0;
    if (prefix == 0) {
      out += text[p++];
      continue;
    }
    out += "tot";
    for (p += prefix; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p) {
      out += text[p];
    }
    ++p;  // the closing bracket
  }
  return out;
}

// One parser per channel, its variables bound to the computation's working values (whose
// address is known at the first call), the totals and the elapsed time.
struct MuparserSet {
  std::array<mu::Parser, kChannelCount> parser;
  const TChannelValueArray* bound = nullptr;

  void Bind(const TChannelValueArray& working, TChannelState& cs) {
    for (int i = 0; i < kChannelCount; ++i) {
      mu::Parser& p = parser[static_cast<std::size_t>(i)];
      for (int k = 0; k < kChannelCount; ++k) {
        p.DefineVar("ch" + std::to_string(k + 1), const_cast<double*>(&working[k]));
        p.DefineVar("tot" + std::to_string(k + 1), &cs.Integral[k]);
      }
      p.DefineVar("time", &cs.ElapsedTime);
      p.SetExpr(ForMuparser(kExpressions[i]));
      p.Eval();  // parses now, outside the measured steps
    }
    bound = &working;
  }
};

void BM_ComputeStep24Muparser(benchmark::State& st) {
  auto state = MathState();
  MuparserSet mu;
  TChannelComputation computation(*state);
  TComputationHooks hooks;
  hooks.evaluateMath = [&](int channel, const TChannelValueArray& working) {
    if (mu.bound != &working) mu.Bind(working, state->State);
    return mu.parser[static_cast<std::size_t>(channel)].Eval();
  };
  computation.SetHooks(std::move(hooks));
  computation.ComputeStep(kFrameStep);  // binds the variables
  RunSteps(st, computation);
}
BENCHMARK(BM_ComputeStep24Muparser);
#endif

// One expression on fixed inputs.
struct FixedInputs {
  TChannelValueArray channels{};
  std::array<double, kChannelCount> integrals{};
  double time = 83.4;
  FixedInputs() {
    for (int i = 0; i < kChannelCount; ++i) {
      channels[i] = 17.25 * (i + 1) - 40.0;
      integrals[i] = 301.5 * (i + 1);
    }
  }
};

// Short and long expressions, with and without groups and totals.
constexpr int kSample[] = {2, 4, 5, 6, 10, 13};

void BM_ExpressionCompiled(benchmark::State& st) {
  const FixedInputs v;
  const TMathProgram program = TMathProgram::Compile(kExpressions[st.range(0)]);
  const TMathInputs in{v.channels, v.time, v.integrals};
  for (auto _ : st) benchmark::DoNotOptimize(program.Run(in));
  st.SetLabel(kExpressions[st.range(0)]);
}

void BM_ExpressionWalked(benchmark::State& st) {
  const FixedInputs v;
  const TMathInputs in{v.channels, v.time, v.integrals};
  const std::string text = kExpressions[st.range(0)];
  for (auto _ : st) benchmark::DoNotOptimize(EvaluateMathReference(text, in));
  st.SetLabel(kExpressions[st.range(0)]);
}

#ifdef QUIRLO_BENCH_MUPARSER
void BM_ExpressionMuparser(benchmark::State& st) {
  FixedInputs v;
  mu::Parser p;
  for (int k = 0; k < kChannelCount; ++k) {
    p.DefineVar("ch" + std::to_string(k + 1), &v.channels[k]);
    p.DefineVar("tot" + std::to_string(k + 1), &v.integrals[k]);
  }
  p.DefineVar("time", &v.time);
  p.SetExpr(ForMuparser(kExpressions[st.range(0)]));
  // Both must compute the same thing for the comparison to mean anything.
  const double ours = TMathProgram::Compile(kExpressions[st.range(0)])
                          .Run({v.channels, v.time, v.integrals});
  if (std::abs(p.Eval() - ours) > 1e-12 * std::abs(ours)) st.SkipWithError("results differ");
  for (auto _ : st) benchmark::DoNotOptimize(p.Eval());
  st.SetLabel(kExpressions[st.range(0)]);
}
#endif

void SampleArgs(benchmark::internal::Benchmark* b) {
  for (int i : kSample) b->Arg(i);
}
BENCHMARK(BM_ExpressionCompiled)->Apply(SampleArgs);
BENCHMARK(BM_ExpressionWalked)->Apply(SampleArgs);
#ifdef QUIRLO_BENCH_MUPARSER
BENCHMARK(BM_ExpressionMuparser)->Apply(SampleArgs);
#endif

}  // namespace
}  // namespace quirlo::acquisition

BENCHMARK_MAIN();
