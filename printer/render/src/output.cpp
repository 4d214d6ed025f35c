/*
 * Collects every output byte in the device's spool buffer and passes it to WritePrinter in full
 * blocks, with a second raster command buffer that drains into it. Once a write fails, the
 * device's write error bit stops every later write and flush. WriteCommand and GenelatePCLCommand
 * remember the last prefix and whether its group was left open, so a following parameter of the
 * same group omits the prefix; ChangeGL_PCLMode clears that memory when the stream turns to
 * HP-GL/2. VSPRINTF formats into a bounded Sink and always terminates the text.
 */
#include "output.h"

#include <win32/winspool.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace keld::render {

BOOL WriteBuffer(PDEV* p, void const* data, DWORD length) {
  if ((p->errorFlags & kErrorWrite) || (p->flags & kFlagCancelled)) return FALSE;
  if (!p->spool) return FALSE;
  auto const* bytes = static_cast<BYTE const*>(data);
  while (length > 0) {
    // Fills the buffer in chunks: 5000 bytes into an empty buffer go as 4096 (flushed) and then
    // 904 held back.
    DWORD const n = std::min(length, kSpoolBufferSize - p->spoolCount);
    std::memcpy(p->spool + p->spoolCount, bytes, n);
    p->spoolCount += n;
    bytes += n;
    length -= n;
    if (p->spoolCount == kSpoolBufferSize && !FlushBuffer(p)) return FALSE;
  }
  return TRUE;
}

BOOL WriteString(PDEV* p, char const* text) { return text ? WriteBuffer(p, text, DWORD(std::strlen(text))) : TRUE; }

BOOL FlushBuffer(PDEV* p) {
  if (p->errorFlags & kErrorWrite) return FALSE;
  if (!p->spool || p->spoolCount == 0) return TRUE;
  DWORD written = 0;
  BOOL const ok = WritePrinter(p->printer, p->spool, p->spoolCount, &written) && written == p->spoolCount;
  // The buffer is emptied even when the write fails; the error bit then blocks everything after
  // it.
  p->spoolCount = 0;
  if (!ok) p->errorFlags |= kErrorWrite;
  return ok;
}

namespace {

// Upper case ends a PCL parameter group, lower case keeps it open for the next parameter.
char ParameterLetter(char letter, BOOL terminate) {
  if (terminate && letter >= 'a' && letter <= 'z') return char(letter - 'a' + 'A');
  if (!terminate && letter >= 'A' && letter <= 'Z') return char(letter - 'A' + 'a');
  return letter;
}

void Remember(char* slot, char const* prefix) {
  // Keeps at most 7 characters and always terminates the slot.
  std::strncpy(slot, prefix ? prefix : "", 7);
  slot[7] = 0;
}

bool SamePrefix(char const* remembered, char const* prefix) {
  // A prefix of 8 or more characters never matches, as its remembered copy lost its tail.
  return prefix && std::strncmp(remembered, prefix, 7) == 0 && std::strlen(prefix) < 8;
}

}  // namespace

BOOL WriteCommand(PDEV* p, char const* prefix, char letter, char const* value, BOOL terminate) {
  char text[64];
  std::size_t n = 0;
  auto append = [&](char const* s) {
    while (s && *s && n + 1 < sizeof text) text[n++] = *s++;
  };
  // ESC "&l" 1o followed by 2A with the same prefix comes out as ESC "&l1o" then "2A", as the
  // first left the group open.
  bool const combine = letter && p->lastOpen && SamePrefix(p->lastPrefix, prefix);
  if (!combine) append(prefix);
  append(value);
  if (letter && n + 1 < sizeof text) text[n++] = ParameterLetter(letter, terminate);
  text[n] = 0;
  Remember(p->lastPrefix, prefix);
  // Only a lower-case letter leaves the group open; a command without a letter closes it.
  p->lastOpen = letter && !terminate;
  return WriteBuffer(p, text, DWORD(n));
}

BOOL FlushCommandBuffer(PDEV* p) {
  if (!p->command || p->commandCount == 0) return TRUE;
  BOOL const ok = WriteBuffer(p, p->command, p->commandCount);
  p->commandCount = 0;
  return ok;
}

BOOL GenelatePCLCommand(PDEV* p, char const* prefix, LONG number, char letter, BOOL terminate) {
  char const lower = ParameterLetter(letter, FALSE);
  // The letter must be alphabetic in either case, and a device without a command buffer cannot
  // take raster commands.
  if (lower < 'a' || lower > 'z' || !p->command) return FALSE;
  char text[40];
  bool const combine = p->cmdOpen && SamePrefix(p->cmdPrefix, prefix);
  int n = SPRINTF(text, sizeof text, "%s%l", combine ? "" : (prefix ? prefix : ""), number);
  // Leaves room for the parameter letter and the terminator in the 40-byte text.
  if (n + 2 > int(sizeof text)) return FALSE;
  text[n++] = ParameterLetter(letter, terminate);
  // Flushes first, so the command buffer never holds more than kRasterCommandLimit bytes.
  if (p->commandCount + DWORD(n) > kRasterCommandLimit && !FlushCommandBuffer(p)) return FALSE;
  std::memcpy(p->command + p->commandCount, text, std::size_t(n));
  p->commandCount += DWORD(n);
  Remember(p->cmdPrefix, prefix);
  p->cmdOpen = !terminate;
  return TRUE;
}

BOOL WritePJL(PDEV* p, char const* first, char const* middle, char const* last) {
  return WriteString(p, first) && WriteString(p, middle) && WriteString(p, last);
}

BOOL ChangeGL_PCLMode(PDEV* p, BOOL toGL2) {
  Language const to = toGL2 ? Language::GL2 : Language::PCL;
  if (p->language == to) return TRUE;
  p->language = to;
  if (toGL2) {
    // HP-GL/2 bytes come between, so the next PCL command must state its prefix in full.
    p->lastPrefix[0] = 0;
    p->lastOpen = FALSE;
  }
  return WriteBuffer(p, toGL2 ? "\x1b%0B" : "\x1b%0A", 4);
}

BOOL WriteGL2(PDEV* p, char const* format, ...) {
  if (!ChangeGL_PCLMode(p, TRUE)) return FALSE;
  char line[kGL2LineSize];
  va_list args;
  va_start(args, format);
  // Lines longer than kGL2LineSize are cut; the length written is what VSPRINTF returned.
  int const n = VSPRINTF(line, sizeof line, format, args);
  va_end(args);
  return WriteBuffer(p, line, DWORD(n));
}

// ---- The formatter --------------------------------------------------------------------------

namespace {

// Output that stops at the buffer's end and keeps room for the terminator.
struct Sink {
  char* out;
  std::size_t size;
  std::size_t n = 0;
  void put(char c) {
    // Stops one byte short so the terminator always fits.
    if (n + 1 < size) out[n++] = c;
  }
  void put(char const* s) {
    while (*s) put(*s++);
  }
};

// Digits of an unsigned number in a base, padded with zeros to `width`.
void PutUnsigned(Sink& sink, std::uint64_t value, unsigned base, int width) {
  char digits[24];
  int count = 0;
  // The do-while writes "0" for a zero value.
  do {
    digits[count++] = "0123456789ABCDEF"[value % base];
    value /= base;
  } while (value);
  for (int i = count; i < width; ++i) sink.put('0');
  while (count) sink.put(digits[--count]);
}

void PutSigned(Sink& sink, std::int64_t value, int width) {
  if (value < 0) sink.put('-');
  // Negated in 64 bits, so the most negative int or LONG comes out unchanged.
  PutUnsigned(sink, value < 0 ? std::uint64_t(-value) : std::uint64_t(value), 10, width);
}

// A 24.8 fixed-point number: sign, integer part, and the fraction rounded to thousandths
// without trailing zeros (0x43 / 256 = 0.2617 gives ".262").
void PutFixed(Sink& sink, std::int32_t value) {
  std::int64_t v = value;
  if (v < 0) {
    sink.put('-');
    v = -v;
  }
  std::uint64_t const whole = std::uint64_t(v) >> 8;
  // Rounds the low byte to thousandths: 0x80 gives (128000+128)/256 = 500, written ".5" once
  // trailing zeros go; the largest low byte gives 996, so the rounding never reaches a whole unit.
  unsigned thousandths = unsigned(((std::uint64_t(v) & 0xFF) * 1000 + 128) / 256);
  PutUnsigned(sink, whole, 10, 0);
  if (thousandths == 0) return;
  char frac[4] = {char('0' + thousandths / 100), char('0' + thousandths / 10 % 10), char('0' + thousandths % 10), 0};
  for (int i = 2; i > 0 && frac[i] == '0'; --i) frac[i] = 0;
  sink.put('.');
  sink.put(frac);
}

}  // namespace

int VSPRINTF(char* out, std::size_t size, char const* format, va_list args) {
  if (!out || size == 0) return 0;
  Sink sink{out, size};
  for (char const* f = format ? format : ""; *f; ++f) {
    if (*f != '%') {
      sink.put(*f);
      continue;
    }
    ++f;
    int width = 0;
    // A width digit counts only when another character follows it; "%5" at the end prints "5".
    if (*f >= '0' && *f <= '9' && f[1]) width = *f++ - '0';
    switch (*f) {
      case 'd':
        PutSigned(sink, va_arg(args, int), width);
        break;
      case 'l':
        PutSigned(sink, va_arg(args, LONG), width);  // the system's 32-bit long
        break;
      case 'u':
        PutUnsigned(sink, va_arg(args, unsigned), 10, width);
        break;
      case 'x':
      case 'X':
        PutUnsigned(sink, va_arg(args, unsigned), 16, width);
        break;
      case 'c':
        sink.put(char(va_arg(args, int)));
        break;
      case 's': {
        char const* s = va_arg(args, char const*);
        sink.put(s ? s : "");
        break;
      }
      case 'b':
        sink.put(va_arg(args, int) ? "true" : "false");
        break;
      case 'f':
        PutFixed(sink, va_arg(args, std::int32_t));
        break;
      case 0:
        --f;  // a lone "%" at the end
        sink.put('%');
        break;
      default:
        sink.put(*f);
    }
  }
  // The position is always inside the buffer, as Sink keeps n below size.
  out[sink.n] = 0;
  return int(sink.n);
}

int SPRINTF(char* out, std::size_t size, char const* format, ...) {
  va_list args;
  va_start(args, format);
  int const n = VSPRINTF(out, size, format, args);
  va_end(args);
  return n;
}

}  // namespace keld::render
