// Strict JSON for tests, read with nlohmann-json: RFC 8259 only (no
// comments, no trailing commas, no NaN), and a duplicate key in an object
// is an error too, which the library's own reader would let the last one
// win. Objects keep their keys in file order.
#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvtest {

using Json = nlohmann::ordered_json;

// Sees every key of every object as the parser meets it, and stops at the
// first one its object already had.
class DuplicateKeyCheck : public nlohmann::json_sax<Json> {
 public:
  std::string duplicate;  // the key found twice; empty if none

  bool start_object(std::size_t) override { return objects_.emplace_back(), true; }
  bool end_object() override { return objects_.pop_back(), true; }
  bool key(string_t& k) override {
    if (objects_.back().insert(k).second) return true;
    duplicate = k;
    return false;
  }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  std::vector<std::set<std::string>> objects_;
  std::string error_;
};

// Parses the whole text; throws std::runtime_error saying what is wrong.
inline Json parseStrictJson(const std::string& text) {
  DuplicateKeyCheck check;
  if (!Json::sax_parse(text, &check)) {
    if (!check.duplicate.empty()) throw std::runtime_error("JSON: duplicate key " + check.duplicate);
    throw std::runtime_error("JSON: " + check.error());
  }
  return Json::parse(text);
}

}  // namespace kvtest
