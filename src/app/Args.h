#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cw {

// --name value pairs and --flags, in any order.
class Args {
 public:
  Args(int argc, char** argv, int first, std::string program) : program_(std::move(program)) {
    for (int i = first; i < argc; ++i) {
      std::string a = argv[i];
      if (a.rfind("--", 0) != 0) {
        errors_.push_back("unexpected argument \"" + a + "\"");
        continue;
      }
      a = a.substr(2);
      if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
        values_[a] = argv[++i];
      } else {
        values_[a] = "";
      }
    }
  }

  bool Flag(const std::string& name) {
    used_.push_back(name);
    return values_.count(name) > 0;
  }

  std::optional<std::string> Text(const std::string& name) {
    used_.push_back(name);
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  std::optional<long long> Integer(const std::string& name, long long min, long long max) {
    auto text = Text(name);
    if (!text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text->c_str(), &end, 10);
    if (text->empty() || *end != '\0' || errno != 0 || v < min || v > max) {
      errors_.push_back("--" + name + " must be an integer from " + std::to_string(min) + " to " + std::to_string(max) +
                        ", not \"" + *text + "\"");
      return std::nullopt;
    }
    return v;
  }

  // Reports unknown options and bad values; true when the command may go on.
  bool Check() {
    for (const auto& [name, value] : values_) {
      if (std::find(used_.begin(), used_.end(), name) == used_.end()) errors_.push_back("unknown option --" + name);
    }
    for (const auto& e : errors_) std::cerr << program_ << ": " << e << "\n";
    return errors_.empty();
  }

 private:
  std::string program_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> used_;
  std::vector<std::string> errors_;
};

}  // namespace cw
