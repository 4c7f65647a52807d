#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavix::testing {

// A strict reader for the JSON lines the program writes: one object whose values are strings,
// numbers, true, false, null, objects or arrays. Gives every value by its path ("sauce.title",
// "sauce.flags.0"; an array's own path gives its length as "[N]"),
// strings as the bytes they stand for: \udcXX alone is the byte XX, any other character its
// UTF-8. None when the text is not valid JSON or holds a lone surrogate of any other kind.
class JsonReader {
 public:
  static std::optional<std::map<std::string, std::string>> Object(std::string_view text) {
    JsonReader r(text);
    std::map<std::string, std::string> values;
    if (!r.ReadObject("", values)) return std::nullopt;
    r.Space();
    if (r.at_ != r.text_.size()) return std::nullopt;
    return values;
  }

  // An array of such objects, as --json writes over several files.
  static std::optional<std::vector<std::map<std::string, std::string>>> Objects(std::string_view text) {
    JsonReader r(text);
    std::vector<std::map<std::string, std::string>> objects;
    if (!r.Take('[')) return std::nullopt;
    if (!r.Take(']')) {
      do {
        if (!r.ReadObject("", objects.emplace_back())) return std::nullopt;
      } while (r.Take(','));
      if (!r.Take(']')) return std::nullopt;
    }
    r.Space();
    if (r.at_ != r.text_.size()) return std::nullopt;
    return objects;
  }

  // One string value alone, quotes included.
  static std::optional<std::string> String(std::string_view text) {
    JsonReader r(text);
    std::string out;
    if (!r.ReadString(out) || r.at_ != r.text_.size()) return std::nullopt;
    return out;
  }

 private:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool Take(char c) {
    Space();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
      ++at_;
  }
  bool ReadObject(const std::string& prefix, std::map<std::string, std::string>& values) {
    if (!Take('{')) return false;
    if (Take('}')) return true;
    do {
      std::string key;
      Space();
      if (!ReadString(key) || !Take(':')) return false;
      if (!ReadValue(prefix + key, values)) return false;
    } while (Take(','));
    return Take('}');
  }
  bool ReadValue(const std::string& path, std::map<std::string, std::string>& values) {
    Space();
    if (at_ < text_.size() && text_[at_] == '{') {
      if (!ReadObject(path + ".", values)) return false;
      values[path] = "{}";
      return true;
    }
    if (at_ < text_.size() && text_[at_] == '[') {
      ++at_;
      std::size_t n = 0;
      if (!Take(']')) {
        do {
          if (!ReadValue(path + "." + std::to_string(n++), values)) return false;
        } while (Take(','));
        if (!Take(']')) return false;
      }
      values[path] = "[" + std::to_string(n) + "]";
      return true;
    }
    std::string value;
    if (at_ < text_.size() && text_[at_] == '"') {
      if (!ReadString(value)) return false;
    } else if (!ReadWord(value)) {
      return false;
    }
    values[path] = value;
    return true;
  }
  bool ReadWord(std::string& out) {
    for (std::string_view word : {"true", "false", "null"})
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        out = word;
        return true;
      }
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    out = text_.substr(start, at_ - start);
    return at_ > start && out != "-";
  }
  bool Hex4(unsigned& unit) {
    if (at_ + 4 > text_.size()) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) return false;
      unit = unit * 16 + static_cast<unsigned>(d);
    }
    return true;
  }
  static void PutUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  bool ReadString(std::string& out) {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned unit = 0;
          if (!Hex4(unit)) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (text_.substr(at_, 2) != "\\u") return false;
            at_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            PutUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);  // a byte that was not UTF-8
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
          } else {
            PutUtf8(out, unit);
          }
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace tavix::testing
