#pragma once

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cw {

// An option a command takes: `--name VALUE`, or a bare `--name` when it is a flag.
struct Option {
  std::string_view name;
  bool isFlag = false;
};

// --name value pairs and --flags, in any order. The command names every option it takes up front,
// so a fault in one never makes the others look unknown.
class Args {
 public:
  // `takesWords`: plain arguments (not options) are the command's words rather than mistakes.
  Args(int argc, char** argv, int first, std::string program, std::initializer_list<Option> options,
       bool takesWords = false)
      : program_(std::move(program)), options_(options) {
    for (int i = first; i < argc; ++i) {
      const std::string a = argv[i];
      if (!IsOption(a)) {
        if (takesWords) {
          words_.push_back(a);
        } else {
          errors_.push_back("unexpected argument \"" + a + "\"");
        }
        continue;
      }
      const std::string name = a.substr(2);
      const Option* option = Find(name);
      const bool hasValue = i + 1 < argc && !IsOption(argv[i + 1]);
      if (option == nullptr) {
        errors_.push_back("unknown option " + a);
        if (hasValue && !takesWords) ++i;  // its value is no stray argument of its own
        continue;
      }
      if (values_.count(name) > 0) errors_.push_back(a + " is given twice");
      if (option->isFlag) {
        values_[name] = "";
      } else if (hasValue) {
        values_[name] = argv[++i];
      } else {
        errors_.push_back(a + " needs a value");
      }
    }
  }

  bool Flag(std::string_view name) const { return values_.count(std::string(name)) > 0; }

  // The value, or nothing when the option is absent or was given without a value (already an error).
  std::optional<std::string> Text(std::string_view name) const {
    auto it = values_.find(std::string(name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  std::optional<long long> Integer(std::string_view name, long long min, long long max) {
    auto text = Text(name);
    if (!text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text->c_str(), &end, 10);
    if (text->empty() || *end != '\0' || errno != 0 || v < min || v > max) {
      errors_.push_back("--" + std::string(name) + " must be an integer from " + std::to_string(min) + " to " +
                        std::to_string(max) + ", not \"" + *text + "\"");
      return std::nullopt;
    }
    return v;
  }

  // Decimal digits only, the whole unsigned 64-bit range (seeds: replays carry the same range).
  std::optional<std::uint64_t> Unsigned(std::string_view name) {
    auto text = Text(name);
    if (!text) return std::nullopt;
    std::uint64_t v = 0;
    const char* end = text->data() + text->size();
    const auto parsed = std::from_chars(text->data(), end, v);
    if (text->empty() || parsed.ec != std::errc{} || parsed.ptr != end) {
      errors_.push_back("--" + std::string(name) + " must be an integer from 0 to " +
                        std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not \"" + *text + "\"");
      return std::nullopt;
    }
    return v;
  }

  const std::vector<std::string>& Words() const { return words_; }

  // Prints the faults not printed yet; true when there were none at all.
  bool Check() {
    for (; printed_ < errors_.size(); ++printed_) std::cerr << program_ << ": " << errors_[printed_] << "\n";
    return errors_.empty();
  }

 private:
  static bool IsOption(std::string_view a) { return a.size() > 2 && a.starts_with("--"); }

  const Option* Find(std::string_view name) const {
    for (const Option& o : options_) {
      if (o.name == name) return &o;
    }
    return nullptr;
  }

  std::string program_;
  std::vector<Option> options_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> words_;
  std::vector<std::string> errors_;
  std::size_t printed_ = 0;
};

}  // namespace cw
