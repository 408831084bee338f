/*
 * Turns a preference map into one text and back, a line per key after a fixed first line. The
 * writer escapes tabs and newlines inside keys and text values, so the reader can split on the raw
 * characters first and unescape each field afterwards. Reading stops at the first fault and hands
 * out the map only once the last line has passed. The lines follow the hash map's own order, so
 * equal maps may give different texts.
 */
#include "platform/PreferencesText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace cw {

namespace {

// The reader compares the whole line, so changing it makes texts already stored unreadable.
constexpr std::string_view kFirstLine = "cryptwake-profile 1";

// The backslash needs escaping too: otherwise a stored backslash followed by "t" would come back
// as a tab.
void Escape(std::string_view text, std::string& out) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps on to the character that names the escape; a field ending in a lone backslash has none
    // and is refused.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// The whole field or nothing, in the C locale's notation.
template <typename T, typename Parse>
std::optional<T> Number(const std::string& field, Parse parse) {
  // The parsers skip leading spaces, and on an empty field they stop where they began, which the
  // end check alone would accept.
  if (field.empty() || field.front() == ' ') return std::nullopt;
  // A successful parse does not clear errno, so an older error would otherwise reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const auto value = parse(field.c_str(), &end);
  // The parse must use up the field: "12x" stops after two of three characters and is refused.
  if (errno != 0 || end != field.c_str() + field.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string WritePreferencesText(const PreferenceMap& values) {
  std::string out(kFirstLine);
  out += '\n';
  for (const auto& [key, value] : values) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      out += "s\t";
      Escape(key, out);
      out += '\t';
      Escape(*text, out);
    } else if (const auto* integer = std::get_if<int>(&value)) {
      out += "i\t";
      Escape(key, out);
      out += '\t';
      out += std::to_string(*integer);
    } else {
      // The longest finite result, such as "-1.17549435e-38", takes 15 characters and the
      // terminator.
      char digits[32];
      // Nine significant digits give every float back exactly.
      std::snprintf(digits, sizeof(digits), "%.9g", static_cast<double>(std::get<float>(value)));
      out += "f\t";
      Escape(key, out);
      out += '\t';
      out += digits;
    }
    out += '\n';
  }
  return out;
}

std::optional<PreferenceMap> ReadPreferencesText(std::string_view text, std::string& error) {
  PreferenceMap values;
  std::size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // The last line needs its newline too, so a text cut off inside a line is refused. lineNumber
    // counts finished lines, hence the 1 added.
    if (end == std::string_view::npos) {
      error = "the text ends inside line " + std::to_string(lineNumber + 1);
      return std::nullopt;
    }
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != kFirstLine) {
        error = "it does not start with \"" + std::string(kFirstLine) + "\"";
        return std::nullopt;
      }
      continue;
    }
    const std::size_t tab1 = line.find('\t');
    // Without a first tab the search is skipped, since npos + 1 wraps to 0 and would scan from the
    // start.
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    // tab1 at 1 means a type of exactly one character, so line[0] below exists. A third raw tab is
    // refused, as the writer escapes those within fields.
    if (tab1 != 1 || tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
      error = "line " + std::to_string(lineNumber) + " is not \"type<TAB>key<TAB>value\"";
      return std::nullopt;
    }
    // For "i<TAB>ab<TAB>7", tab2 is 4: the key is the two characters from 2, and the value starts
    // at 5.
    auto key = Unescape(line.substr(2, tab2 - 2));
    const auto field = Unescape(line.substr(tab2 + 1));
    if (!key || !field || key->empty()) {
      error = "line " + std::to_string(lineNumber) + " has a bad key or value";
      return std::nullopt;
    }
    std::optional<PreferenceValue> value;
    switch (line[0]) {
      case 's':
        value = *field;
        break;
      case 'i':
        // Where long has 64 bits, 3000000000 parses and fails the int range test; where it has 32,
        // strtol sets errno and Number refuses it.
        if (auto n = Number<long>(*field, [](const char* s, char** e) { return std::strtol(s, e, 10); });
            n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max()) {
          value = static_cast<int>(*n);
        }
        break;
      case 'f':
        if (auto f = Number<float>(*field, [](const char* s, char** e) { return std::strtof(s, e); });
            f && std::isfinite(*f)) {
          value = *f;
        }
        break;
      default:
        break;
    }
    // An unknown type letter and a failed number both leave `value` empty and end here.
    if (!value) {
      error = "line " + std::to_string(lineNumber) + " has no valid value of its type";
      return std::nullopt;
    }
    // A repeated key is no error: its last line wins.
    values.insert_or_assign(std::move(*key), std::move(*value));
  }
  if (lineNumber == 0) {
    error = "it is empty";
    return std::nullopt;
  }
  return values;
}

}  // namespace cw
