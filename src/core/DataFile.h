#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cw {

// A fault in a data file: the message names the file, the place and the problem.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reading of the JSON data files (with // comments) that names what is wrong.
class DataFile {
 public:
  // Throws DataError when the file is missing or is not valid JSON.
  static DataFile Load(const std::string& path);
  static DataFile FromText(std::string name, std::string_view text);

  const nlohmann::json& Root() const { return root_; }
  const std::string& Name() const { return name_; }
  std::uint64_t Hash() const { return hash_; }

  [[noreturn]] void Fail(std::string_view where, std::string_view what) const;
  const nlohmann::json& Field(const nlohmann::json& object, std::string_view where, std::string_view key) const;
  int Int(const nlohmann::json& object, std::string_view where, std::string_view key, int min, int max) const;
  // Fails on a key of `object` not among `keys`: a misspelt key would otherwise be ignored.
  void OnlyKeys(const nlohmann::json& object, std::string_view where,
                std::initializer_list<std::string_view> keys) const;
  double Number(const nlohmann::json& object, std::string_view where, std::string_view key, double min,
                double max) const;
  std::string String(const nlohmann::json& object, std::string_view where, std::string_view key) const;
  const nlohmann::json& Array(const nlohmann::json& object, std::string_view where, std::string_view key) const;
  const nlohmann::json& Object(const nlohmann::json& object, std::string_view where, std::string_view key) const;

 private:
  std::string name_;
  nlohmann::json root_;
  std::uint64_t hash_ = 0;
};

// Whether an integer JSON value lies in min..max, also when it is beyond what a long long holds.
bool IntInRange(const nlohmann::json& v, long long min, long long max);

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 1469598103934665603ULL);

}  // namespace cw
