// PackBits and delta row as the printer family expects them, and the adaptive choice between
// them. The rules below are the contract with peers that read our streams byte for byte:
// literals close before a run of three, a run of two only joins a pending literal, a final
// literal is followed by the repeat 255, 0, and a result is only used when it is shorter than
// the row (delta row: two bytes shorter).
#include "compress.h"

#include "output.h"

#include <charconv>
#include <cstring>

namespace keld::render {

namespace {

constexpr DWORD kEntryHead = 3;        // method byte and 16-bit length (or count)
constexpr DWORD kCountReserve = 3;     // room kept for one duplicate count after every row
constexpr DWORD kMaxCount = 0xFFFF;    // the count field's 16 bits
constexpr DWORD kAllPlanes = 0xFFFFFFFF;

// PackBits over units of Unit bytes. `limit`: the result must stay below it (bytes).
template <int Unit>
class PackBits {
 public:
  PackBits(BYTE const* row, int units, BYTE* out, int limit) : row_(row), units_(units), out_(out), limit_(limit) {}

  int Run() {
    int i = 0;
    while (i < units_) {
      // A run stops at 128 units: a longer one goes out as 128, and counting starts again.
      int run = 1;
      while (i + run < units_ && run < 128 && Same(i + run, i)) ++run;
      bool const last = i + run == units_;
      bool ok;
      if (last) {
        ok = run >= 2 ? CloseLiteral() && Repeat(i, run) : Literal(i, 1) && CloseLiteral() && Tail();
      } else if (run >= 3 || (run == 2 && literal_ == 0)) {
        ok = CloseLiteral() && Repeat(i, run);
      } else if (literal_ + run > 128) {
        // The literal is full: it closes, and the run starts afresh without one.
        ok = CloseLiteral() && (run == 2 ? Repeat(i, run) : Literal(i, run));
      } else {
        ok = Literal(i, run);
      }
      if (!ok) return -1;
      i += run;
    }
    return length_;
  }

 private:
  bool Same(int a, int b) const {
    if constexpr (Unit == 1) return row_[a] == row_[b];
    else return std::memcmp(row_ + a * Unit, row_ + b * Unit, Unit) == 0;
  }

  // Room for `n` more bytes while staying below the limit.
  bool Room(int n) const { return length_ + n < limit_; }

  bool Repeat(int at, int count) {
    if (!Room(1 + Unit)) return false;
    out_[length_++] = BYTE(257 - count);
    std::memcpy(out_ + length_, row_ + at * Unit, Unit);
    length_ += Unit;
    return true;
  }

  // Units join the pending literal (the caller keeps it within 128 units); its header is
  // filled in when it closes.
  bool Literal(int at, int count) {
    if (literal_ + count > 128 && !CloseLiteral()) return false;
    int const head = literal_ == 0 ? 1 : 0;
    if (!Room(head + count * Unit)) return false;
    if (head) literalHead_ = length_++;
    std::memcpy(out_ + length_, row_ + at * Unit, std::size_t(count * Unit));
    length_ += count * Unit;
    literal_ += count;
    return true;
  }

  bool CloseLiteral() {
    if (literal_ > 0) out_[literalHead_] = BYTE(literal_ - 1);
    literal_ = 0;
    return true;
  }

  // After a final literal: the repeat 255, 0.
  bool Tail() {
    if (!Room(2)) return false;
    out_[length_++] = 255;
    out_[length_++] = 0;
    return true;
  }

  BYTE const* row_;
  int units_;
  BYTE* out_;
  int limit_;
  int length_ = 0;
  int literal_ = 0;
  int literalHead_ = 0;
};

bool Append(PDEV* p, void const* data, DWORD n) {
  if (p->commandCount + n > p->commandSize) return false;
  std::memcpy(p->command + p->commandCount, data, n);
  p->commandCount += n;
  return true;
}

// An entry's head: the method and its 16-bit field (data length, or count of rows).
bool AppendHead(PDEV* p, BYTE method, DWORD field) {
  BYTE const head[kEntryHead] = {method, BYTE(field >> 8), BYTE(field & 0xFF)};
  return Append(p, head, kEntryHead);
}

// The shortest encoding of a row: method and data (into scratch, or the row itself).
struct Encoding {
  BYTE method;
  DWORD length;
  BYTE const* data;
};

Encoding Choose(BYTE const* row, DWORD n, BYTE const* seed, BOOL pixelUnits, BYTE* scratch) {
  int const packed = pixelUnits ? CmpressTiff3(row, int(n), scratch) : CmpressTiff(row, int(n), scratch);
  int const delta = seed ? CompressDR(row, seed, int(n), scratch + n) : -1;
  if (delta >= 0 && (packed < 0 || delta < packed)) return {3, DWORD(delta), scratch + n};
  if (packed >= 0) return {2, DWORD(packed), scratch};
  return {0, n, row};
}

bool EnsureScratch(PDEV* p, DWORD n) {
  if (p->rowScratchSize >= 2 * n) return true;
  if (p->rowScratch) EngFreeMem(p->rowScratch);
  p->rowScratch = static_cast<BYTE*>(EngAllocMem(0, 2 * n, kTagBuffer));
  p->rowScratchSize = p->rowScratch ? 2 * n : 0;
  return p->rowScratch != nullptr;
}

// Starts a block of `length` bytes in the spool stream: ESC "*b" length "W". The block breaks
// any open group of the stream, and after it every plane's next row goes out seed-free.
BOOL WriteBlockHead(PDEV* p, DWORD length) {
  char head[24] = "\x1b*b";
  char* const end = std::to_chars(head + 3, head + sizeof head - 1, length).ptr;
  *end = 'W';
  p->lastOpen = FALSE;
  p->rowSeedFree = kAllPlanes;
  return WriteBuffer(p, head, DWORD(end + 1 - head));
}

// A row too long for the command buffer goes out as a block of its own.
BOOL WriteOwnBlock(PDEV* p, Encoding const& e) {
  BYTE const entry[kEntryHead] = {e.method, BYTE(e.length >> 8), BYTE(e.length & 0xFF)};
  return WriteBlockHead(p, e.length + kEntryHead) && WriteBuffer(p, entry, kEntryHead) &&
         WriteBuffer(p, e.data, e.length);
}

}  // namespace

int CmpressTiff(BYTE const* row, int n, BYTE* out) { return PackBits<1>(row, n, out, n).Run(); }

int CmpressTiff3(BYTE const* row, int n, BYTE* out) {
  if (n % 3 != 0) return -1;
  return PackBits<3>(row, n / 3, out, n).Run();
}

int CompressDR(BYTE const* row, BYTE const* seed, int n, BYTE* out) {
  int length = 0;
  auto put = [&](BYTE b) {
    if (length + 1 >= n - 1) return false;  // a usable result is two bytes shorter than the row
    out[length++] = b;
    return true;
  };
  int end = 0;          // end of the previous run
  int lastOffset = 0;   // offset of the latest run
  int i = 0;
  while (i < n) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    int count = 1;
    while (count < 8 && i + count < n && row[i + count] != seed[i + count]) ++count;
    int const offset = i - end;
    if (!put(BYTE((count - 1) << 5 | (offset < 31 ? offset : 31)))) return -1;
    if (offset >= 31) {
      int rest = offset - 31;
      for (; rest >= 255; rest -= 255)
        if (!put(255)) return -1;
      if (!put(BYTE(rest))) return -1;
    }
    for (int b = 0; b < count; ++b)
      if (!put(row[i + b])) return -1;
    lastOffset = offset;
    i += count;
    end = i;
  }
  if (lastOffset >= 1024) return -1;
  return length;
}

void ResetRowEncoder(PDEV* p) {
  p->rowDuplicates = 0;
  p->rowSeedFree = 0;
}

BOOL GL2Compress(PDEV* p, int plane, BYTE const* row, DWORD n, BYTE const* seed, BOOL pixelUnits) {
  if (!p->command || n > kMaxCount || plane < 0 || plane > 31) return FALSE;
  DWORD const bit = 1u << plane;
  if (!(p->rowSeedFree & bit) && std::memcmp(row, seed, n) == 0) {
    // A full count goes out at once, so that it never outgrows its field.
    return ++p->rowDuplicates < kMaxCount || pcl_ACDuplicate(p);
  }
  if (!EnsureScratch(p, n) || !pcl_ACDuplicate(p)) return FALSE;
  Encoding e = Choose(row, n, (p->rowSeedFree & bit) ? nullptr : seed, pixelUnits, p->rowScratch);
  // The block is written before a row that would not fit (keeping room for a duplicate count),
  // and once it holds more than the limit, so the spooler sees large writes.
  DWORD const need = kEntryHead + e.length + kCountReserve;
  if (p->commandCount > kRasterCommandLimit || p->commandCount + need > p->commandSize) {
    if (!pcl_data(p)) return FALSE;
    e = Choose(row, n, nullptr, pixelUnits, p->rowScratch);
  }
  p->rowSeedFree &= ~bit;
  if (kEntryHead + e.length + kCountReserve > p->commandSize) return WriteOwnBlock(p, e);
  return AppendHead(p, e.method, e.length) && (e.length == 0 || Append(p, e.data, e.length));
}

BOOL pcl_ACDuplicate(PDEV* p) {
  while (p->rowDuplicates > 0) {
    DWORD const count = p->rowDuplicates < kMaxCount ? p->rowDuplicates : kMaxCount;
    // Only a buffer filled by someone else lacks the room kept for the count.
    if (p->commandCount + kEntryHead > p->commandSize && !pcl_data(p)) return FALSE;
    if (!AppendHead(p, 5, count)) return FALSE;
    p->rowDuplicates -= count;
  }
  // The room for the next count is kept: a full buffer goes out now.
  if (p->commandCount + kCountReserve > p->commandSize) return pcl_data(p);
  return TRUE;
}

BOOL pcl_data(PDEV* p) {
  if (!p->command || p->commandCount == 0) return TRUE;
  BOOL const ok = WriteBlockHead(p, p->commandCount) && WriteBuffer(p, p->command, p->commandCount);
  p->commandCount = 0;
  return ok;
}

}  // namespace keld::render
