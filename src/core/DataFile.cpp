/*
 * Turns the text of a JSON file into a checked tree plus a hash of its bytes, and hands out its
 * fields one at a time. Load reads from disk and passes the text to FromText, which parses it and
 * makes sure the root is an object. The typed getters fetch through Field, test the type, then any
 * range, and only then convert. A failed check throws a DataError that starts with the file's
 * name, so a caller can read field after field without testing results.
 */
#include "core/DataFile.h"

#include <algorithm>
#include <sstream>

#include "platform/TextFile.h"

namespace cw {

// Folds the bytes one by one into the running hash, so an earlier result passed as `hash` is
// continued: "ab" hashes the same as "b" started from the hash of "a". The cast to unsigned char
// keeps bytes above 127 from being sign-extended where char is signed.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

DataFile DataFile::Load(const std::string& path) {
  FileText file = ReadTextFile(path);
  if (!file.text) throw DataError(path + ": " + file.error);
  return FromText(path, *file.text);
}

DataFile DataFile::FromText(std::string name, std::string_view text) {
  DataFile file;
  file.name_ = std::move(name);
  // The hash covers the raw text, comments and blanks included, so an edit that leaves the values
  // alone still changes it.
  file.hash_ = Fnv1a(text);
  try {
    file.root_ = nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::parse_error& e) {
    // e.what() carries the line and column of the fault.
    throw DataError(file.name_ + ": not valid JSON: " + e.what());
  }
  if (!file.root_.is_object()) throw DataError(file.name_ + ": the top level must be an object");
  return file;
}

void DataFile::Fail(std::string_view where, std::string_view what) const {
  throw DataError(name_ + ": " + std::string(where) + ": " + std::string(what));
}

const nlohmann::json& DataFile::Field(const nlohmann::json& object, std::string_view where,
                                      std::string_view key) const {
  // On anything but an object find gives end(), so a wrong container is reported as a missing
  // field. The returned reference points into the tree and lasts no longer than it.
  auto it = object.find(key);
  if (it == object.end()) Fail(where, "missing field \"" + std::string(key) + "\"");
  return *it;
}

int DataFile::Int(const nlohmann::json& object, std::string_view where, std::string_view key, int min, int max) const {
  const auto& v = Field(object, where, key);
  // A number written as 3.0 is parsed as floating point and is refused here, although it is whole.
  // The range test has to come before get<int>, which would narrow a larger value without
  // complaint.
  if (!v.is_number_integer()) Fail(where, "\"" + std::string(key) + "\" must be an integer, not " + v.dump());
  if (!IntInRange(v, min, max)) {
    Fail(where, "\"" + std::string(key) + "\" is " + v.dump() + ", outside " + std::to_string(min) + ".." +
                    std::to_string(max));
  }
  return v.get<int>();
}

void DataFile::OnlyKeys(const nlohmann::json& object, std::string_view where,
                        std::initializer_list<std::string_view> keys) const {
  for (const auto& entry : object.items()) {
    if (std::find(keys.begin(), keys.end(), entry.key()) != keys.end()) continue;
    std::string known;
    for (const std::string_view k : keys) known += (known.empty() ? "" : ", ") + std::string(k);
    Fail(where, "unknown key \"" + entry.key() + "\" (known: " + known + ")");
  }
}

bool IntInRange(const nlohmann::json& v, long long min, long long max) {
  // Values past 2^63 arrive unsigned; reading them signed would wrap them into the range.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    return max >= 0 && u <= static_cast<std::uint64_t>(max) && static_cast<long long>(u) >= min;
  }
  const auto n = v.get<long long>();
  return n >= min && n <= max;
}

double DataFile::Number(const nlohmann::json& object, std::string_view where, std::string_view key, double min,
                        double max) const {
  const auto& v = Field(object, where, key);
  if (!v.is_number()) Fail(where, "\"" + std::string(key) + "\" must be a number, not " + v.dump());
  const auto n = v.get<double>();
  if (n < min || n > max) {
    // A stream prints 0.001 as it is, where std::to_string would give 0.001000.
    std::ostringstream msg;
    msg << "\"" << key << "\" is " << n << ", outside " << min << ".." << max;
    Fail(where, msg.str());
  }
  return n;
}

std::string DataFile::String(const nlohmann::json& object, std::string_view where, std::string_view key) const {
  const auto& v = Field(object, where, key);
  if (!v.is_string()) Fail(where, "\"" + std::string(key) + "\" must be a text, not " + v.dump());
  return v.get<std::string>();
}

const nlohmann::json& DataFile::Array(const nlohmann::json& object, std::string_view where,
                                      std::string_view key) const {
  const auto& v = Field(object, where, key);
  if (!v.is_array()) Fail(where, "\"" + std::string(key) + "\" must be a list");
  return v;
}

const nlohmann::json& DataFile::Object(const nlohmann::json& object, std::string_view where,
                                       std::string_view key) const {
  const auto& v = Field(object, where, key);
  if (!v.is_object()) Fail(where, "\"" + std::string(key) + "\" must be an object");
  return v;
}

}  // namespace cw
