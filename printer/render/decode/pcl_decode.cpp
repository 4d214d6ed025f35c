/*
 * Decode runs in two steps: it tokenizes the bytes, copies the PJL lines and tokenizer diagnostics
 * into the Stream, and then hands the Stream and the caller's options to Interpret. The query
 * methods, Find, First, Commands and Gl2, each scan the token list in stream order and do not use
 * the pages. Meaning maps a token to a short label for listings.
 */
#include "pcl_decode.h"

#include <utility>

namespace keld::pcl {

// Declared here so that Decode can call it after the tokens, PJL lines and tokenizer errors are
// already in the stream.
void Interpret(Options const& options, Stream& stream);

namespace {

// A PCL token matches a row when both its prefix and its upper-case letter are equal to the row's;
// letter 0 is for the two-character ESC "E".
struct MeaningRow {
  std::string_view prefix;
  char letter;
  std::string_view meaning;
};

// The commands KELD_UM writes, for listings.
constexpr MeaningRow kMeanings[] = {
    {"E", 0, "printer reset"},
    {"%", 'X', "universal exit"},
    {"%", 'A', "enter PCL"},
    {"%", 'B', "enter HP-GL/2"},
    {"&l", 'A', "page size"},
    {"&l", 'H', "paper source"},
    {"&l", 'O', "orientation"},
    {"&l", 'X', "copies"},
    {"&l", 'S', "duplex"},
    {"&l", 'U', "left offset registration"},
    {"&l", 'Z', "top offset registration"},
    {"&l", 'E', "top margin"},
    {"&l", 'F', "text length"},
    {"&l", 'D', "line spacing"},
    {"&l", 'G', "output bin"},
    {"&l", 'M', "media type"},
    {"&a", 'G', "duplex side"},
    {"&a", 'P', "print direction"},
    {"&a", 'L', "left margin"},
    {"&a", 'R', "cursor row"},
    {"&a", 'C', "cursor column"},
    {"&n", 'W', "media name"},
    {"&u", 'D', "unit of measure"},
    {"&b", 'M', "monochrome print mode"},
    {"&p", 'X', "transparent print data"},
    {"/l", 'O', "finishing tray"},
    {"*t", 'R', "raster resolution"},
    {"*t", 'J', "render algorithm"},
    {"*r", 'S', "raster width"},
    {"*r", 'T', "raster height"},
    {"*r", 'A', "start raster"},
    {"*r", 'C', "end raster"},
    {"*r", 'B', "end raster"},
    {"*r", 'F', "raster presentation"},
    {"*r", 'U', "colour planes"},
    {"*b", 'M', "compression method"},
    {"*b", 'W', "raster data"},
    {"*b", 'V', "raster plane data"},
    {"*b", 'Y', "raster y offset"},
    {"*p", 'X', "cursor x"},
    {"*p", 'Y', "cursor y"},
    {"*c", 'X', "picture frame width"},
    {"*c", 'Y', "picture frame height"},
    {"*c", 'T', "picture frame anchor"},
    {"*c", 'W', "pattern data"},
    {"*c", 'G', "pattern id"},
    {"*c", 'Q', "pattern control"},
    {"*c", 'D', "font id"},
    {"*c", 'E', "character code"},
    {"*c", 'F', "font control"},
    {"*v", 'W', "colour data"},
    {"*v", 'A', "colour component 1"},
    {"*v", 'B', "colour component 2"},
    {"*v", 'C', "colour component 3"},
    {"*v", 'I', "assign colour index"},
    {"*v", 'S', "foreground colour"},
    {"*v", 'N', "source transparency"},
    {"*v", 'O', "pattern transparency"},
    {"*v", 'T', "pattern type"},
    {"*o", 'W', "driver configuration"},
    {"*l", 'O', "logical operation"},
    {")s", 'W', "font header"},
    {"(s", 'W', "character data"},
};

}  // namespace

// UEL tokens have no prefix or letter, so they are named before the table is searched. Matching is
// a linear scan where the first hit wins, so prefix "*r" with letter 'T' gives "raster height".
// Non-PCL tokens and unlisted commands give an empty view.
std::string_view Meaning(Token const& token) {
  if (token.kind == TokenKind::Uel) return "universal exit";
  if (token.kind != TokenKind::Pcl) return {};
  for (MeaningRow const& row : kMeanings)
    if (row.prefix == token.prefix && row.letter == token.letter) return row.meaning;
  return {};
}

Stream Decode(std::span<std::uint8_t const> bytes, Options const& options) {
  Stream stream;
  stream.tokens = Tokenize(bytes);
  for (Token const& t : stream.tokens) {
    if (t.kind == TokenKind::Pjl) stream.pjl.push_back(t.text);
    // A PJL line cut short at the end of the input is still kept in pjl and is also reported here.
    if (t.kind == TokenKind::Pjl && !t.complete) stream.errors.push_back("PJL line without a line feed: " + t.text);
    if (t.kind == TokenKind::Error) stream.errors.push_back(t.text);
  }
  Interpret(options, stream);
  return stream;
}

// The pointers point into tokens and stay valid only while that vector is neither changed nor
// destroyed.
std::vector<Token const*> Stream::Find(std::string_view prefix, char letter) const {
  std::vector<Token const*> found;
  for (Token const& t : tokens)
    if (t.kind == TokenKind::Pcl && t.prefix == prefix && t.letter == letter) found.push_back(&t);
  return found;
}

// Uses the same match as Find but stops at the first hit.
Token const* Stream::First(std::string_view prefix, char letter) const {
  for (Token const& t : tokens)
    if (t.kind == TokenKind::Pcl && t.prefix == prefix && t.letter == letter) return &t;
  return nullptr;
}

// Only Pcl tokens are listed, so a UEL never shows up here.
std::vector<std::string> Stream::Commands() const {
  std::vector<std::string> commands;
  for (Token const& t : tokens)
    if (t.kind == TokenKind::Pcl) commands.push_back(t.Command());
  return commands;
}

// The mnemonic and its arguments are joined without a separator, so "SP" with "1" gives "SP1".
std::vector<std::string> Stream::Gl2() const {
  std::vector<std::string> instructions;
  for (Token const& t : tokens)
    if (t.kind == TokenKind::Gl2) instructions.push_back(t.prefix + t.text);
  return instructions;
}

}  // namespace keld::pcl
