#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cw {

// RFC 4180 text: comma-separated fields; a field in double quotes may hold
// commas, doubled quotes and line breaks. Faults are collected, never thrown:
// a broken row is reported (with its line) and left out, a row with too few
// or too many columns is reported and cut or padded to the header.
struct CsvTable {
  std::vector<std::string> header;
  struct Row {
    int line = 0;  // where the row starts, counting from 1
    std::vector<std::string> cells;
  };
  std::vector<Row> rows;
  std::vector<std::string> errors;  // "<name>: line N: <problem>"

  static CsvTable Parse(std::string_view text, std::string_view name);
};

}  // namespace cw
