#include "seams.h"

#include <atomic>

namespace keld::render {
namespace {

BOOL Nothing(PDEV*) { return TRUE; }
BOOL NoBand(PDEV*, SURFOBJ*, POINTL, LONG) { return TRUE; }

constexpr JobCommands kNoCommands{Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing};

std::atomic<JobCommands const*> g_commands{&kNoCommands};
std::atomic<BandSender> g_sender{NoBand};

}  // namespace

JobCommands const& GetJobCommands() { return *g_commands.load(); }

JobCommands const* SetJobCommands(JobCommands const* commands) {
  return g_commands.exchange(commands ? commands : &kNoCommands);
}

BandSender GetBandSender() { return g_sender.load(); }

BandSender SetBandSender(BandSender sender) { return g_sender.exchange(sender ? sender : NoBand); }

}  // namespace keld::render
