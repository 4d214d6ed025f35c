// Any bytes through the stream reader, under both seed rules: it must neither crash nor read
// past its input, and what it composes stays within the page budget.
#include <pcl_decode.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  using namespace keld::pcl;
  std::size_t const budget = std::size_t(4) << 20;
  for (SeedRule rule : {SeedRule::Keep, SeedRule::ZeroAtBlock}) {
    Stream const s = Decode(std::span(data, size), {.seedRule = rule, .maxPageBytes = budget, .maxStreamBytes = 4 * budget});
    for (Page const& p : s.pages) {
      std::size_t total = 0;
      for (Bytes const& plane : p.plane) total += plane.size();
      if (total > budget) std::abort();
      if (p.width * p.height > 0 && p.width * p.height < 4096) (void)p.Rgb();
    }
  }
  return 0;
}
