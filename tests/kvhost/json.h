// A strict JSON reader for tests: RFC 8259 only (no comments, no trailing
// commas, no NaN), and a duplicate key in an object is an error too. Objects
// keep their keys in file order.
#pragma once

#include <stdlib.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

struct Json {
  enum Kind { null, boolean, number, string, array, object } kind = null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<Json> items;                           // array
  std::vector<std::pair<std::string, Json>> members;  // object, in order

  bool has(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return true;
    return false;
  }
  // The member key of an object; throws if absent or not an object.
  const Json& operator[](const std::string& key) const {
    if (kind != object) throw std::runtime_error("not an object, looking for " + key);
    for (const auto& m : members)
      if (m.first == key) return m.second;
    throw std::runtime_error("no member " + key);
  }
  const Json& operator[](size_t i) const {
    if (kind != array || i >= items.size()) throw std::runtime_error("no array item " + std::to_string(i));
    return items[i];
  }
  size_t size() const { return kind == array ? items.size() : members.size(); }
};

class JsonReader {
 public:
  // Parses the whole text; throws std::runtime_error with the byte offset.
  static Json parse(const std::string& text) {
    JsonReader r(text);
    Json v = r.value();
    r.space();
    if (r.i_ != text.size()) r.fail("text after the value");
    return v;
  }

 private:
  explicit JsonReader(const std::string& t) : t_(t) {}

  [[noreturn]] void fail(const std::string& what) { throw std::runtime_error("JSON: " + what + " at byte " + std::to_string(i_)); }
  void space() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  bool take(const char* word) {
    const std::string w = word;
    if (t_.compare(i_, w.size(), w) != 0) return false;
    i_ += w.size();
    return true;
  }

  Json value() {
    space();
    if (i_ >= t_.size()) fail("unexpected end");
    Json v;
    const char c = t_[i_];
    if (c == '{') {
      v.kind = Json::object;
      ++i_;
      space();
      if (i_ < t_.size() && t_[i_] == '}') return ++i_, v;
      for (;;) {
        space();
        if (i_ >= t_.size() || t_[i_] != '"') fail("expected a key");
        std::string key = str();
        if (v.has(key)) fail("duplicate key " + key);
        space();
        if (i_ >= t_.size() || t_[i_] != ':') fail("expected ':'");
        ++i_;
        v.members.emplace_back(key, value());
        space();
        if (i_ < t_.size() && t_[i_] == ',') {
          ++i_;
          continue;
        }
        if (i_ < t_.size() && t_[i_] == '}') return ++i_, v;
        fail("expected ',' or '}'");
      }
    }
    if (c == '[') {
      v.kind = Json::array;
      ++i_;
      space();
      if (i_ < t_.size() && t_[i_] == ']') return ++i_, v;
      for (;;) {
        v.items.push_back(value());
        space();
        if (i_ < t_.size() && t_[i_] == ',') {
          ++i_;
          continue;
        }
        if (i_ < t_.size() && t_[i_] == ']') return ++i_, v;
        fail("expected ',' or ']'");
      }
    }
    if (c == '"') {
      v.kind = Json::string;
      v.s = str();
      return v;
    }
    if (take("true")) return v.kind = Json::boolean, v.b = true, v;
    if (take("false")) return v.kind = Json::boolean, v;
    if (take("null")) return v;
    return num();
  }

  std::string str() {
    ++i_;  // opening quote
    std::string out;
    while (i_ < t_.size() && t_[i_] != '"') {
      const unsigned char c = static_cast<unsigned char>(t_[i_]);
      if (c < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += t_[i_++];
        continue;
      }
      if (++i_ >= t_.size()) fail("unexpected end");
      const char e = t_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (i_ + 4 > t_.size()) fail("short \\u escape");
          const unsigned long u = strtoul(t_.substr(i_, 4).c_str(), nullptr, 16);
          i_ += 4;
          if (u < 0x80) {
            out += static_cast<char>(u);
          } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
          }
          break;
        }
        default: fail("bad escape");
      }
    }
    if (i_ >= t_.size()) fail("unterminated string");
    ++i_;
    return out;
  }

  Json num() {
    const size_t start = i_;
    if (i_ < t_.size() && t_[i_] == '-') ++i_;
    if (i_ >= t_.size() || !isdigit(t_[i_])) fail("expected a value");
    if (t_[i_] == '0' && i_ + 1 < t_.size() && isdigit(t_[i_ + 1])) fail("leading zero");
    while (i_ < t_.size() && isdigit(t_[i_])) ++i_;
    if (i_ < t_.size() && t_[i_] == '.') {
      ++i_;
      if (i_ >= t_.size() || !isdigit(t_[i_])) fail("digits expected after '.'");
      while (i_ < t_.size() && isdigit(t_[i_])) ++i_;
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      ++i_;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
      if (i_ >= t_.size() || !isdigit(t_[i_])) fail("digits expected in the exponent");
      while (i_ < t_.size() && isdigit(t_[i_])) ++i_;
    }
    Json v;
    v.kind = Json::number;
    v.n = strtod(t_.substr(start, i_ - start).c_str(), nullptr);
    return v;
  }
  static bool isdigit(char c) { return c >= '0' && c <= '9'; }

  const std::string& t_;
  size_t i_ = 0;
};

}  // namespace kvtest
