// A small JSON reader for the reference tables' expected.json, and the
// decoding of its text escaping (\\ for a backslash, \xHH for other bytes
// outside printable ASCII).
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/table/test_util.h"

namespace table_test {

// A parsed value whose type selects which field holds it; the other fields keep their defaults.
// Lookups never insert: a missing member throws, and an index past the end throws from at().
struct Json {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  // Members are kept sorted by key. A repeated key in the text keeps its last value, since Object
  // assigns over it.
  std::map<std::string, Json> members;

  const Json& operator[](const std::string& key) const {
    auto it = members.find(key);
    if (it == members.end()) throw std::runtime_error("no member " + key);
    return it->second;
  }
  const Json& operator[](size_t i) const { return items.at(i); }
  bool has(const std::string& key) const { return members.count(key) != 0; }
  bool is_null() const { return type == Type::kNull; }
  // static_cast truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
  int integer() const { return static_cast<int>(number); }
};

// A recursive-descent reader sharing one cursor, pos_, across all its methods. It keeps only a
// view of the text, so the text must outlive the parser.
class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : s_(text) {}

  Json Parse() {
    Json v = Value();
    Blanks();
    // After the value and any blanks the text must be used up, so "1 2" fails here with "trailing
    // text".
    if (pos_ != s_.size()) Fail("trailing text");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at " + std::to_string(pos_));
  }
  // Only space, tab, CR and LF count as blanks.
  void Blanks() {
    while (pos_ < s_.size() && std::string_view(" \t\r\n").find(s_[pos_]) != std::string_view::npos)
      ++pos_;
  }
  // Take does not skip blanks; callers run Blanks first. substr clamps at the end, so a tail
  // shorter than `word` simply fails to match.
  bool Take(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  void Expect(char c) {
    Blanks();
    if (pos_ >= s_.size() || s_[pos_] != c) Fail(std::string("expected ") + c);
    ++pos_;
  }

  // The first character picks the kind of value. Anything that is not a brace, bracket, quote or
  // literal is handed to strtod, and "bad value" is raised when strtod consumes nothing.
  Json Value() {
    Blanks();
    Json v;
    if (pos_ >= s_.size()) Fail("unexpected end");
    char c = s_[pos_];
    if (c == '{') return Object();
    if (c == '[') return Array();
    if (c == '"') {
      v.type = Json::Type::kString;
      v.text = String();
    } else if (Take("true")) {
      v.type = Json::Type::kBool;
      v.boolean = true;
    } else if (Take("false")) {
      v.type = Json::Type::kBool;
    } else if (Take("null")) {
      v.type = Json::Type::kNull;
    } else {
      v.type = Json::Type::kNumber;
      const char* start = s_.data() + pos_;
      char* end = nullptr;
      v.number = std::strtod(start, &end);
      if (end == start) Fail("bad value");
      pos_ += static_cast<size_t>(end - start);
    }
    return v;
  }

  Json Object() {
    Json v;
    v.type = Json::Type::kObject;
    Expect('{');
    Blanks();
    // An empty object is checked first; otherwise the loop demands a key.
    if (Take("}")) return v;
    do {
      Blanks();
      std::string key = String();
      Expect(':');
      v.members[key] = Value();
      Blanks();
    } while (Take(","));
    Expect('}');
    return v;
  }

  Json Array() {
    Json v;
    v.type = Json::Type::kArray;
    Expect('[');
    Blanks();
    if (Take("]")) return v;
    do {
      v.items.push_back(Value());
      Blanks();
    } while (Take(","));
    Expect(']');
    return v;
  }

  // The fixture's strings are ASCII; \u escapes above 0x7F do not occur.
  std::string String() {
    Expect('"');
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char c = s_[pos_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = s_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u':
          out += static_cast<char>(std::stoi(std::string(s_.substr(pos_, 4)), nullptr, 16));
          pos_ += 4;
          break;
        default:
          out += e;
      }
    }
    // Running off the end without a closing quote fails here.
    Expect('"');
    return out;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// Decodes the fixture's text escaping into the stored bytes.
inline std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The reference tables' expected.json, read once. When the file is
// missing the cases built from it are none, and ReferenceTables.ArePresent
// fails saying where it looked.
inline const Json& Expected() {
  // A function-local static, built on the first call only. An empty read gives an object whose
  // "tables" entry is an array with no items.
  static const Json expected = [] {
    std::string text = ReadBytes(FixtureDir() + "/expected.json");
    Json empty;
    empty.type = Json::Type::kObject;
    empty.members["tables"].type = Json::Type::kArray;
    return text.empty() ? empty : JsonParser(text).Parse();
  }();
  return expected;
}

}  // namespace table_test
