/*
 * Turns the text of a form description into a tree by recursive descent. TParser splits the text
 * into lines and keeps the place between them, and a TLineCursor reads names, punctuation and at
 * most one value from the current line. A property therefore has to fit on a single line, strings
 * and sets included. The first malformed spot throws EReadError with its line number, so a caller
 * gets a whole tree or none.
 */
#include "ui/vcl/form_text.h"

#include <cctype>
#include <charconv>

#include "composer/base/errors.h"

namespace glyphstrip {
namespace {

// Integers in a form description are 32-bit, as the properties they set.
constexpr std::int64_t kIntegerMin = -2147483648LL;
constexpr std::int64_t kIntegerMax = 2147483647LL;

[[noreturn]] void Fail(int line, const std::string& what) {
  throw EReadError("Form description, line " + std::to_string(line) + ": " + what);
}

// The cast matters because passing a negative char to the cctype functions is undefined, and the
// bytes of non-ASCII UTF-8 are negative where char is signed.
bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

// Works on a view of the line, so the text must outlive the cursor. pos_ only moves forward and
// never passes the end of the line.
class TLineCursor {
 public:
  TLineCursor(std::string_view text, int line) : text_(text), line_(line) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }
  // Consumes the character only on a match, though blanks before it are skipped either way, so
  // callers can use it to test for optional punctuation.
  bool Take(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(line_, std::string("'") + c + "' expected");
  }

  // A name; dotted when `dotted` ("Font.Height").
  std::string Identifier(bool dotted) {
    SkipBlanks();
    const std::size_t start = pos_;
    if (pos_ >= text_.size() || !IsIdentStart(text_[pos_])) Fail(line_, "name expected");
    // A dot is consumed only when a name can start right after it. With dotted set, "Font.Height"
    // is read whole, while "Font. = 1" stops after "Font" and the stray dot fails the caller's
    // check for '='.
    while (pos_ < text_.size()) {
      if (IsIdentChar(text_[pos_])) {
        ++pos_;
      } else if (dotted && text_[pos_] == '.' && pos_ + 1 < text_.size() &&
                 IsIdentStart(text_[pos_ + 1])) {
        ++pos_;
      } else {
        break;
      }
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  // The first character alone decides the kind, so True comes out as an Identifier and 'True' in
  // quotes as a String.
  TPropertyValue Value() {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail(line_, "value expected");
    TPropertyValue value;
    const char c = text_[pos_];
    if (c == '\'') {
      value.kind = TPropertyValue::Kind::String;
      value.text = QuotedString();
    } else if (c == '[') {
      ++pos_;
      value.kind = TPropertyValue::Kind::Set;
      // The empty set has to be caught first, as the loop demands a name on each round; for the
      // same reason "[a,]" fails. Repeated names are kept.
      if (!Take(']')) {
        do {
          value.items.push_back(Identifier(false));
        } while (Take(','));
        Expect(']');
      }
    } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      value.kind = TPropertyValue::Kind::Integer;
      value.integer = Integer();
    } else {
      value.kind = TPropertyValue::Kind::Identifier;
      value.text = Identifier(false);
    }
    return value;
  }

 private:
  // '…' with '' standing for one quote; the contents are taken as UTF-8.
  std::string QuotedString() {
    std::string out;
    ++pos_;
    while (true) {
      if (pos_ >= text_.size()) Fail(line_, "unterminated string");
      const char c = text_[pos_++];
      // A quote ends the string unless another follows at once: 'It''s' gives It's, and '' alone
      // gives an empty string.
      if (c != '\'') {
        out += c;
      } else if (pos_ < text_.size() && text_[pos_] == '\'') {
        out += '\'';
        ++pos_;
      } else {
        return out;
      }
    }
  }

  std::int64_t Integer() {
    const std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    std::int64_t v = 0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    const auto [end, ec] = std::from_chars(first, last, v);
    // A lone "-" or a number too long for 64 bits sets ec, while 2147483648 converts but fails the
    // range check. For "12a" this returns 12, and the leftover "a" is rejected by the caller's
    // end-of-line check.
    if (ec != std::errc() || end != last || v < kIntegerMin || v > kIntegerMax) {
      Fail(line_, "invalid integer");
    }
    return v;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_;
};

// The line position is shared by all levels of the recursion: a nested Object() advances it, and
// its parent carries on from there.
class TParser {
 public:
  explicit TParser(std::string_view text) : text_(text) {}

  TObjectText Parse() {
    TObjectText root;
    if (!NextLine()) Fail(line_, "object expected");
    root = Object();
    if (NextLine()) Fail(line_, "text after the final end");
    return root;
  }

 private:
  // Advances to the next non-blank line; false at the end of the text.
  bool NextLine() {
    while (offset_ < text_.size()) {
      std::size_t end = text_.find('\n', offset_);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = text_.substr(offset_, end - offset_);
      // Without this, CRLF text would fail, since SkipBlanks does not skip '\r' and even an empty
      // line would look filled.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // After a last line without a newline this is one past the size, which the loop condition
      // ends on. Blank lines are counted too, so reported numbers match the text, starting at 1.
      offset_ = end + 1;
      ++line_;
      TLineCursor probe(line, line_);
      if (!probe.AtEnd()) {
        current_ = line;
        return true;
      }
    }
    return false;
  }

  // The current line opens an object; reads through its end.
  TObjectText Object() {
    TLineCursor head(current_, line_);
    TObjectText object;
    object.line = line_;
    if (head.Identifier(false) != "object") Fail(line_, "object expected");
    object.name = head.Identifier(false);
    head.Expect(':');
    object.class_name = head.Identifier(false);
    if (!head.AtEnd()) Fail(line_, "end of line expected");
    while (true) {
      if (!NextLine()) Fail(line_, "end expected for " + object.name);
      TLineCursor cursor(current_, line_);
      // Read as dotted because the line may hold a property. "end" closes the object only when it
      // stands alone; "end = 1" is a property.
      const std::string word = cursor.Identifier(true);
      if (word == "end" && cursor.AtEnd()) return object;
      if (word == "object") {
        // The child reads the same line again from its start with its own cursor, and returns with
        // its "end" line consumed.
        object.children.push_back(Object());
        continue;
      }
      TPropertyText property;
      property.name = word;
      property.line = line_;
      cursor.Expect('=');
      property.value = cursor.Value();
      if (!cursor.AtEnd()) Fail(line_, "end of line expected");
      object.properties.push_back(std::move(property));
    }
  }

  std::string_view text_;
  std::size_t offset_ = 0;
  int line_ = 0;
  std::string_view current_;
};

}  // namespace

TObjectText ParseFormText(std::string_view text) {
  return TParser(text).Parse();
}

}  // namespace glyphstrip
