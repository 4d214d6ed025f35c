// The job settings record's fields by name, for tools that show and change records as text
// ("dmCopies = 3"). One table lists each field with its offset, type and length; formatting
// and parsing go through it, so a tool never needs the record's layout.
#pragma once

#include "keld/qvdevmode.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace keld {

enum class FieldType { Short, Word, Long, Dword, Text };

struct DevmodeField {
  char const* name;
  std::size_t offset;  // from the start of the record
  FieldType type;
  std::size_t chars;   // Text: the field's characters (the terminator included)
};

// Every named field, public part first, in record order.
std::span<DevmodeField const> DevmodeFields();
DevmodeField const* FindDevmodeField(std::string_view name);

// The field's value as text: numbers in decimal, texts in UTF-8 up to their terminator.
std::string FormatDevmodeField(QVDEVMODE const& record, DevmodeField const& field);
// Sets the field from text. False (record unchanged) for a number that does not parse or does
// not fit the field, or a text longer than the field holds.
bool ParseDevmodeField(QVDEVMODE& record, DevmodeField const& field, std::string_view text);

}  // namespace keld
