// The print stream's way out: every byte KELD_UM produces goes through these routines.
//
// WriteBuffer collects bytes in the device's 4096-byte spool buffer and hands it to the
// spooler (WritePrinter) each time it is full, so the spooler sees few large writes. A write
// that fails sets error bit 1 of the device; from then on nothing more is written for the
// job (every later write fails at once), so the spooler never gets a stream with a hole. A
// cancelled job's stream ends with its printer reset: after it every write fails the same way.
//
// WriteCommand and GenelatePCLCommand combine consecutive parameters of one PCL group into
// one escape sequence ("ESC &l 1o 2A" becomes ESC "&l1o2A"): the prefix is left out while the
// previous command of the same prefix was left open.
//
// SPRINTF is the module's own formatter for every formatted command. It never writes past
// the buffer it is given: the output is cut and still terminated.
#pragma once

#include "pdev.h"

#include <cstdarg>
#include <cstddef>

namespace keld::render {

BOOL WriteBuffer(PDEV* p, void const* data, DWORD length);
BOOL WriteString(PDEV* p, char const* text);
BOOL FlushBuffer(PDEV* p);

// One PCL escape sequence: prefix (such as "\x1b&l"), value text, parameter letter.
BOOL WriteCommand(PDEV* p, char const* prefix, char letter, char const* value, BOOL terminate);
// The same into the raster command buffer, the number formatted in decimal. The buffer goes
// to the spool buffer first when the command would take it beyond 15360 bytes.
BOOL GenelatePCLCommand(PDEV* p, char const* prefix, LONG number, char letter, BOOL terminate);
// Sends what the raster command buffer holds to the spool buffer.
BOOL FlushCommandBuffer(PDEV* p);
// The first text, the middle value, the last text; any may be null.
BOOL WritePJL(PDEV* p, char const* first, char const* middle, char const* last);
// Switches to HP-GL/2, formats one line (at most 256 bytes) and writes it.
BOOL WriteGL2(PDEV* p, char const* format, ...) __attribute__((format(printf, 2, 3)));
// Writes ESC "%0B" (to HP-GL/2) or ESC "%0A" (back to PCL) when the language changes.
BOOL ChangeGL_PCLMode(PDEV* p, BOOL toGL2);

// "%d" (one width digit pads with zeros: "%4d" of 42 is "0042"), "%u", "%l", "%x"/"%X"
// (upper-case hexadecimal), "%c", "%s", "%b" ("true"/"false"), "%f" (a 24.8 fixed-point
// number: "-1.262", no point for a whole number). Any other character after "%" is copied.
// Returns the length written (without the terminator); `size` includes the terminator.
int SPRINTF(char* out, std::size_t size, char const* format, ...);
int VSPRINTF(char* out, std::size_t size, char const* format, va_list args);

}  // namespace keld::render
