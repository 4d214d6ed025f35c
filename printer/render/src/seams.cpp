#include "seams.h"

#include "r_bitblt.h"
#include "r_zevpcl.h"

#include <atomic>

namespace keld::render {
namespace {

BOOL Nothing(PDEV*) { return TRUE; }

// HP-GL/2 pages are not written yet: their commands write nothing and succeed.
constexpr JobCommands kCommands{bRasPageEnd, bRasDocEnd, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing};

std::atomic<JobCommands const*> g_commands{&kCommands};
std::atomic<BandSender> g_sender{RasWritePage};

}  // namespace

JobCommands const& GetJobCommands() { return *g_commands.load(); }

JobCommands const* SetJobCommands(JobCommands const* commands) {
  return g_commands.exchange(commands ? commands : &kCommands);
}

BandSender GetBandSender() { return g_sender.load(); }

BandSender SetBandSender(BandSender sender) { return g_sender.exchange(sender ? sender : RasWritePage); }

}  // namespace keld::render
