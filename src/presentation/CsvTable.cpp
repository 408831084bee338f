/*
 * Parses CSV text in one pass, character by character, with a single index shared by all steps.
 * The outer loop reads one row per turn and the inner loop one field per turn; a finished row is
 * then skipped, reported, taken as the header or added to the rows. The header has to come first,
 * since its width sets the width of each later row.
 */
#include "presentation/CsvTable.h"

namespace cw {

CsvTable CsvTable::Parse(std::string_view text, std::string_view name) {
  CsvTable table;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 mark
  auto fault = [&](int line, const std::string& what) {
    table.errors.push_back(std::string(name) + ": line " + std::to_string(line) + ": " + what);
  };
  std::size_t i = 0;
  int line = 1;
  bool first = true;
  while (i < text.size()) {
    // Quoted line breaks advance line within a row, so the starting line is saved for messages.
    const int rowLine = line;
    std::vector<std::string> cells;
    std::string cell;
    bool broken = false;
    bool rowDone = false;
    while (!rowDone) {
      cell.clear();
      if (i < text.size() && text[i] == '"') {
        ++i;
        bool closed = false;
        while (i < text.size()) {
          const char c = text[i++];
          if (c == '"') {
            // A doubled quote stands for one: "a""b" yields a"b.
            if (i < text.size() && text[i] == '"') {
              cell += '"';
              ++i;
            } else {
              closed = true;
              break;
            }
          } else {
            if (c == '\n') ++line;
            cell += c;
          }
        }
        if (!closed) {
          fault(rowLine, "a quoted field is never closed");
          // Rows completed before this point stay in the table.
          return table;  // the rest of the file is inside the broken quote
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          broken = true;  // text after a closing quote
          while (i < text.size() && text[i] != ',' && text[i] != '\n') ++i;
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          if (text[i] == '"') broken = true;  // a quote inside an unquoted field
          cell += text[i++];
        }
      }
      cells.push_back(cell);
      if (i < text.size() && text[i] == ',') {
        ++i;
        // A comma promises another field, so "a," gives two cells, the second empty, even at the
        // end of the text.
        continue;
      }
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') {
        ++i;
        ++line;
      }
      rowDone = true;
    }
    if (cells.size() == 1 && cells[0].empty()) continue;  // a blank line
    if (broken) {
      fault(rowLine, "a double quote in the middle of a field");
      continue;
    }
    if (first) {
      table.header = std::move(cells);
      first = false;
      continue;
    }
    if (cells.size() != table.header.size()) {
      // Kept with what it has: the missing texts fall back to English.
      fault(rowLine,
            std::to_string(cells.size()) + " columns where the header has " + std::to_string(table.header.size()));
      // With three header columns, a row of two gains an empty cell and a row of five loses its
      // last two. The message above is built first, so it shows the original count.
      cells.resize(table.header.size());
    }
    table.rows.push_back({rowLine, std::move(cells)});
  }
  return table;
}

}  // namespace cw
