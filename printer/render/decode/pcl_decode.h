// A reader for the byte streams KELD_UM writes: PJL wrapper, PCL5c commands, HP-GL/2 and
// compressed colour raster. Tests and keld-pcldump use it to check what a job holds by its
// commands rather than by comparing opaque blobs.
//
// Decode() runs two stages. The tokenizer cuts the bytes into tokens: the universal exit
// (UEL), PJL lines, PCL escapes (a combined group such as ESC "*r3t2400s1A" becomes one token
// per parameter, each with the group's prefix), the data that follows a transfer command
// (ESC "*b#W", "*b#V" and kin), PCL text, HP-GL/2 mnemonics with their arguments, and diagnostics.
// The raster interpreter then plays the PCL tokens and gives each page's cyan, magenta and
// yellow planes.
//
// Nothing here trusts the input: every count and length is checked against what is there,
// a malformed or cut-short item becomes a diagnostic (an Error token or a page note), and
// sizes are capped so that garbage cannot ask for unbounded memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keld::pcl {

using Bytes = std::vector<std::uint8_t>;

enum class TokenKind {
  Uel,    // ESC "%-12345X"
  Pjl,    // one "@PJL" line; text without its line end
  Pcl,    // one parameter of an escape: prefix, value, letter (and data of a transfer)
  Text,   // printable PCL data (also CR, LF, form feed)
  Gl2,    // one HP-GL/2 instruction: mnemonic in prefix, arguments in text
  Error,  // something the reader could not take; text says what
};

struct Token {
  TokenKind kind = TokenKind::Error;
  std::size_t offset = 0;  // where the item starts in the stream
  // Pcl: the characters between ESC and the value ("*r", "&l", "%", "(s"; "E" for the
  // two-character ESC "E", with letter 0). Gl2: the mnemonic in upper case.
  std::string prefix;
  std::string value;       // Pcl: the value as written ("-226", "+30", "1.5", "" for none)
  char letter = 0;         // Pcl: the parameter letter in upper case
  std::string text;        // Pjl line, Gl2 arguments, Text bytes, Error message
  Bytes data;              // Pcl: the bytes carried by a transfer command
  bool complete = true;    // Pjl: ended by a line feed; Pcl: transfer data not cut short

  // "*r3T", "&l-226Z", "E": prefix, value and letter as one text.
  std::string Command() const;
  // The value as a number (0 when empty or not a number).
  long Int() const;
  double Number() const;
};

// What a printer does with its seed rows when a new block of adaptive data starts: colour
// printers keep them; some monochrome ones start again from zero.
enum class SeedRule { Keep, ZeroAtBlock };

struct Options {
  SeedRule seedRule = SeedRule::Keep;
  // Plane bytes one page may hold; rows beyond are dropped with a note. The default takes an
  // A3 page at 1200 dpi.
  std::size_t maxPageBytes = std::size_t(256) << 20;
  // Plane bytes of all pages together; pages beyond are listed but not composed.
  std::size_t maxStreamBytes = std::size_t(2) << 30;
};

// One page of raster output: up to three planes of one bit per pixel (most significant bit
// first, set = ink), cyan, magenta and yellow in the order the stream sends them.
struct Page {
  int width = 0;    // pixels
  int height = 0;
  int planes = 0;   // planes in use (1: black only)
  int stride = 0;   // bytes per plane row
  int resolution = 0;  // raster dots per inch of the last raster block
  int blocks = 0;      // raster areas (bands) on the page
  std::array<Bytes, 3> plane;
  std::vector<std::string> notes;  // what went wrong while decoding this page

  bool Ink(int p, int x, int y) const;
  // The colour of a pixel as 0xRRGGBB: each ink takes its complement away from white, a
  // single plane is black.
  std::uint32_t Colour(int x, int y) const;
  // 3 bytes per pixel, red, green, blue, by Colour.
  Bytes Rgb() const;
};

struct Stream {
  std::vector<Token> tokens;
  std::vector<std::string> pjl;  // the PJL lines in order
  std::vector<Page> pages;
  std::vector<std::string> errors;  // every diagnostic, tokenizer and interpreter

  // The PCL tokens of one prefix and letter ("*b", 'M'), in order.
  std::vector<Token const*> Find(std::string_view prefix, char letter) const;
  // The first such token, or null.
  Token const* First(std::string_view prefix, char letter) const;
  // The commands ("*r3T") of all PCL tokens, in order.
  std::vector<std::string> Commands() const;
  // HP-GL/2 instructions with their arguments ("IN", "SP1"), in order.
  std::vector<std::string> Gl2() const;
};

std::vector<Token> Tokenize(std::span<std::uint8_t const> bytes);
Stream Decode(std::span<std::uint8_t const> bytes, Options const& options = {});
inline Stream Decode(std::string_view bytes, Options const& options = {}) {
  return Decode(std::span(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size()), options);
}

// A short description of a PCL command for listings ("raster height", "start raster").
std::string_view Meaning(Token const& token);

}  // namespace keld::pcl
