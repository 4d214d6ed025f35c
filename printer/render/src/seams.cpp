/*
 * Holds the active job-command table and band sender in atomics, so a swap made on another thread
 * is seen whole. Each starts at the defaults below. Each setter returns the previous value and
 * takes null to mean the default, so the getters never yield null.
 */
#include "seams.h"

#include "g_zevpcl.h"
#include "r_bitblt.h"
#include "r_zevpcl.h"

#include <atomic>

namespace keld::render {
namespace {

// The general page set-up serves every HP-GL/2 sheet but the plain duplex one.
BOOL GL2SheetHeader(PDEV* p) {
  QVPRIVATE const& q = p->devmode.priv;
  // Plain duplex means duplex on, at most one n-up page per sheet (a count of 0 also passes),
  // finishing mode other than 2 and no fold form.
  bool const plainDuplex = p->devmode.dm.dmDuplex != DMDUP_SIMPLEX && q.dwNupColumns * q.dwNupRows <= 1 &&
                           q.dwFinishingMode != 2 && !p->foldForm;
  return plainDuplex ? bGL2OutputHeader(p) : bGL2OutputMultiHeader(p);
}

constexpr JobCommands kCommands{bRasPageEnd,     bRasDocEnd,     bGL2DocHeader,          bGL2DocHeader2,
                                GL2SheetHeader,  bGL2OutputSimpleHeader, bGL2PageEnd, bGL2DocEnd};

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
