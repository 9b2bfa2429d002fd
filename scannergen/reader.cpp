// Specification reader, token layer: a longest-match scanner over the
// specification with one ordered set of rules for each of its 22 modes. At each
// step every rule of the current mode is tried; the longest match wins, and of
// equally long matches the rule listed first. A rule with trailing context
// counts the context for that choice but takes only the text before it, and a
// rule anchored at a line start applies only after a line end or at the start
// of an input file. Letters in the rules match in either case; bytes 128 to 255
// are ordinary characters. The actions stream text as they go: definitions
// code and section 3 to the output, the prolog, the actions and section-2 code
// to the action text.
//
// In:  the input files (run.input and the ones named after it), the options.
// Out: tokens for the rule grammar (next_token); the output and action text
//      written so far; name definitions, the %t table (Classes); line_no,
//      section_no and the feature flags of the run.
//
// The input passes through a buffer of 16,384 bytes, refilled with at most
// 8,192 bytes at a time, just like the input of the scanners the generator
// writes: one token (with the text the choice had to look at) must fit into it,
// and text pushed back by a {name} expansion or a class re-read must fit into
// it before the unread input. Both bounds end the run with their messages.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "reader.h"

namespace VeduDaviz {

namespace {

constexpr int kBufferSize = 16384;
constexpr int kReadSize = 8192;
// Names, definitions and bracket texts were held in 512-byte buffers; longer
// ones are refused rather than cut.
constexpr std::size_t kTextLimit = 511;
// Definitions that refer to one another can expand to exponentially much text
// while the rule grammar discards it after an error; this bound on all the
// definition text one run pushes back ends such a run instead of letting it spin.
constexpr long long kExpansionLimit = 1 << 22;

// The modes of the token layer.
enum Mode : int {
  kDefs,             // section 1
  kComment,          // a comment that began a section-1 line
  kCodeBlock,        // section-1 user code
  kDefBody,          // after a name at the start of a section-1 line
  kSkipLine,         // after an illegal character
  kUsageList,        // after %used or %unused
  kXlateTable,       // between the %t lines
  kProlog,           // section 2 up to the first rule
  kRules,            // section 2
  kCondList,         // inside <...>
  kCaretAfterList,   // a '^' right after <...>
  kQuoted,           // inside "..."
  kClassFirst,       // the first character after '['
  kClassBody,        // the rest of a bracket class
  kRepeat,           // inside {n,m}
  kBadBrace,         // a {...} that is neither a repetition nor a name
  kBracedAction,     // after %{ on a rule line
  kRulesCode,        // a section-2 code block
  kActionText,       // an ordinary action
  kActionComment,    // a comment inside an action
  kActionString,     // a string inside an action
  kUserCode,         // section 3
  kTopBlock,         // a %top block, whose code was written before the run
  kScopeComment,     // a comment where a rule could begin inside a scope
};

// Every rule of every mode, in the order of their modes and, within a mode, in
// priority order. A mode's rules also include the escape rule where it applies
// and the two action rules that the braced, code-block and action modes share.
enum Rule : int {
  kNoRule,
  // Definitions.
  kDefsIndentedCode, kDefsHashLine, kDefsCommentStart, kDefsInclusive, kDefsExclusive, kDefsCodeStart,
  kDefsBlank, kDefsSectionEnd, kDefsUsed, kDefsUnused, kDefsTableSize, kDefsIgnored, kDefsXlateStart,
  kDefsOption, kDefsTopStart, kDefsTopWithoutBrace, kDefsBadDirective, kDefsName, kDefsIdent, kDefsBlankLine, kDefsNewline, kDefsIllegal,
  // Section-1 comments.
  kCommentEnd, kCommentEndLine, kCommentText, kCommentStar, kCommentNewline,
  // Section-1 code.
  kCodeEnd, kCodeReject, kCodeYymore, kCodeText, kCodeNewline,
  // Definition bodies.
  kBodyBlank, kBodyText, kBodyNewline,
  // After an illegal character.
  kSkipRest,
  // %used and %unused lists.
  kUsageNewline, kUsageBlank, kUsageReject, kUsageYymore, kUsageOther,
  // %t tables.
  kXlateEnd, kXlateRow, kXlateBadRow, kXlateBlank, kXlateEscape, kXlateChar, kXlateNewline,
  // The prolog.
  kPrologLastLine, kPrologLine,
  // Rule lines.
  kRulesBlankLine, kRulesCodeStart, kRulesCondStart, kRulesCaret, kRulesQuote, kRulesRepeatStart,
  kRulesBadBrace, kRulesDollar, kRulesBracedAction, kRulesPipeAction, kRulesAction, kRulesActionAtEnd,
  kRulesEmptyLine, kRulesEofMark, kRulesSectionEnd, kRulesBracket, kRulesNameRef, kRulesOperator,
  kRulesChar, kRulesNewline, kRulesEscape,
  // Start-condition scopes and class operators.
  kRulesScopeOpen, kRulesScopeClose, kRulesScopeIndent, kRulesScopeComment, kRulesClassOperator,
  // Start-condition lists.
  kCondComma, kCondEnd, kCondEndBeforeCaret, kCondAll, kCondName, kCondBad,
  kCaretAfterCond,
  // Quoted strings.
  kQuotedChar, kQuotedEnd, kQuotedNewline, kQuotedEscape,
  // Bracket classes.
  kClassCaret, kClassCaretBeforeDash, kClassFirstDash, kClassFirstChar, kClassFirstEscape, kClassFirstNamed,
  kClassRange, kClassChar, kClassEnd, kClassEscape, kClassNamed,
  // Repetitions.
  kRepeatNumber, kRepeatComma, kRepeatEnd, kRepeatBad, kRepeatNewline,
  kBadBraceEnd, kBadBraceNewline,
  // Braced actions and section-2 code blocks.
  kBlockEnd, kBlockText, kBlockNewline,
  // REJECT and yymore in actions and code blocks.
  kActionReject, kActionYymore,
  // Ordinary actions.
  kActionOpen, kActionClose, kActionPlain, kActionIdent, kActionCommentStart, kActionCharConst,
  kActionQuote, kActionNewline, kActionOther,
  kActionCommentEnd, kActionCommentText, kActionCommentStar, kActionCommentNewline, kActionCommentOther,
  kActionStringText, kActionStringEscape, kActionStringNewline, kActionStringEnd, kActionStringOther,
  // Section 3.
  kUserCodeLine,
  // %top blocks.
  kTopLine,
  // Comments inside scopes.
  kScopeCommentEnd, kScopeCommentText, kScopeCommentStar, kScopeCommentNewline,
};

// ---------------------------------------------------------------------------
// Character classes of the rules

constexpr int kEnd = -1;  // the end of the input, as a character

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\f'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isOctalDigit(int c) { return c >= '0' && c <= '7'; }
bool isHexDigit(int c) { return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }
bool isIdentStart(int c) { return isLetter(c) || c == '_'; }
bool isIdentChar(int c) { return isIdentStart(c) || isDigit(c) || c == '-'; }
// `.`: any character but the line end.
bool isAny(int c) { return c != kEnd && c != '\n'; }
bool isNonBlank(int c) { return isAny(c) && !isBlank(c); }
// `[^a-z_\n]`: neither a letter, nor '_', nor the line end.
bool isNonIdent(int c) { return isAny(c) && !isIdentStart(c); }
bool isOneOf(int c, std::string_view set) { return c >= 0 && set.find(static_cast<char>(c)) != set.npos; }

// Thrown when a rule needs to look beyond the buffered input while the input
// file has more: the buffer is refilled and the match tried again.
struct NeedMore {};

// The unread input as the rules see it, from the start of the token.
class Lookahead {
 public:
  Lookahead(const char* text, int size, bool more, bool lineStart)
      : text_(text), size_(size), more_(more), lineStart_(lineStart) {}

  int operator[](int i) const {
    if (i < size_) return static_cast<unsigned char>(text_[i]);
    if (more_) throw NeedMore{};
    return kEnd;
  }
  bool lineStart() const { return lineStart_; }

  // The position after the run of characters from `i` on that `accepts`.
  template <typename Predicate>
  int span(int i, Predicate accepts) const {
    while (accepts((*this)[i])) ++i;
    return i;
  }
  int skipBlanks(int i) const { return span(i, isBlank); }
  // `.*` from `i`: the position of the line end or of the end of the input.
  int restOfLine(int i) const { return span(i, isAny); }
  // `.*\n` from `i`: the position after the line end, 0 when the input ends first.
  int throughLineEnd(int i) const {
    const int end = restOfLine(i);
    return (*this)[end] == '\n' ? end + 1 : 0;
  }
  // `.*\n?` from `i`: the position after the line end or at the end of the input.
  int lineWithEnd(int i) const {
    const int end = restOfLine(i);
    return (*this)[end] == '\n' ? end + 1 : end;
  }
  // `{ident}` at `i`: the position after it, or `i` when there is none.
  int identEnd(int i) const { return isIdentStart((*this)[i]) ? span(i + 1, isIdentChar) : i; }
  // The letters of `word` (lower case) at `i`, in either case.
  bool word(int i, std::string_view lowerWord) const {
    for (char c : lowerWord)
      if (lower((*this)[i++]) != c) return false;
    return true;
  }
  // `{escape}` at `i`: the position after it, or `i`. A backslash takes up to
  // three octal digits, or 'x' and one or two hexadecimal digits, or any other
  // character but the line end (so "\8" is the digit 8, "\18" is \1 followed by
  // 8, and "\x" without a hexadecimal digit is the letter x, as in C).
  int escapeEnd(int i) const {
    if ((*this)[i] != '\\') return i;
    const int c = (*this)[i + 1];
    if (isOctalDigit(c)) {
      int end = i + 2;
      while (end < i + 4 && isOctalDigit((*this)[end])) ++end;
      return end;
    }
    if (c == 'x' && isHexDigit((*this)[i + 2])) return isHexDigit((*this)[i + 3]) ? i + 4 : i + 3;
    return isAny(c) ? i + 2 : i;
  }

 private:
  const char* text_;
  int size_;
  bool more_;
  bool lineStart_;
};

// The rule chosen so far: the longest match, and of equally long ones the first
// offered. `length` counts trailing context; `consumed` is what the rule takes.
struct Match {
  Rule rule = kNoRule;
  int length = 0;
  int consumed = 0;

  void offer(Rule candidate, int matched, int taken) {
    if (matched > length) {
      rule = candidate;
      length = matched;
      consumed = taken;
    }
  }
  void offer(Rule candidate, int matched) { offer(candidate, matched, matched); }
};

// ---------------------------------------------------------------------------
// The rules of each mode. Each function offers the rules of its mode in their
// priority order; a match of length 0 is no match.

// `{ident}|{non_ident}|.`
int codeTextLength(const Lookahead& in) {
  return std::max({in.identEnd(0), in.span(0, isNonIdent), isAny(in[0]) ? 1 : 0});
}

Match matchDefs(const Lookahead& in) {
  Match m;
  const bool bol = in.lineStart();
  const int c = in[0];
  const int next = c == '%' ? lower(in[1]) : kEnd;
  if (bol) {
    if (isBlank(c)) m.offer(kDefsIndentedCode, in.skipBlanks(0));
    if (c == '#') m.offer(kDefsHashLine, in.throughLineEnd(1));
    if (c == '/' && in[1] == '*') m.offer(kDefsCommentStart, 2);
    if (next == 's') m.offer(kDefsInclusive, in.identEnd(2));
    if (next == 'x') m.offer(kDefsExclusive, in.identEnd(2));
    if (next == '{') m.offer(kDefsCodeStart, in.throughLineEnd(2));
  }
  if (isBlank(c)) m.offer(kDefsBlank, in.skipBlanks(0));
  if (bol && c == '%') {
    if (next == '%') m.offer(kDefsSectionEnd, in.restOfLine(2));
    if (in.word(1, "used")) m.offer(kDefsUsed, 5);
    if (in.word(1, "unused")) m.offer(kDefsUnused, 7);
    if (isOneOf(next, "aeknopt") && in[2] == ' ') m.offer(kDefsTableSize, in.throughLineEnd(3));
    if (isOneOf(next, "cr")) {
      // The old directives are ignored with their line end: left behind, the
      // line end would reach the grammar as a newline that no declaration began.
      const int end = in.skipBlanks(2);
      m.offer(kDefsIgnored, in[end] == '\n' ? end + 1 : end);
    }
  }
  if (next == 't') {
    const int end = in.skipBlanks(2);
    if (in[end] == '\n') m.offer(kDefsXlateStart, end + 1);
  }
  // %option words, the whole line.
  if (bol && next == 'o' && in.word(1, "option") && (!isAny(in[7]) || isBlank(in[7])))
    m.offer(kDefsOption, in.lineWithEnd(7));
  // %top{: the block's code is passed over line by line.
  if (bol && next == 't' && in.word(1, "top")) {
    const int brace = in.skipBlanks(4);
    if (in[brace] == '{')
      m.offer(kDefsTopStart, brace + 1);
    else if (!isIdentChar(in[4]))
      m.offer(kDefsTopWithoutBrace, in.lineWithEnd(4));
  }
  // A negated class: the line end after the '%' belongs to it too.
  if (bol && next != kEnd && !isOneOf(next, "sxanpekotcru{}")) m.offer(kDefsBadDirective, in.skipBlanks(2));
  if (bol) m.offer(kDefsName, in.identEnd(0));
  m.offer(kDefsIdent, in.identEnd(0));
  const int lineEnd = in.skipBlanks(0);
  if (in[lineEnd] == '\n') {
    if (bol) m.offer(kDefsBlankLine, lineEnd + 1);
    m.offer(kDefsNewline, lineEnd + 1);
  }
  if (isAny(c)) m.offer(kDefsIllegal, 1);
  return m;
}

Match matchComment(const Lookahead& in) {
  Match m;
  const int c = in[0];
  if (c == '*' && in[1] == '/') {
    m.offer(kCommentEnd, 2);
    m.offer(kCommentEndLine, in.throughLineEnd(2));
  }
  m.offer(kCommentText, in.span(0, [](int x) { return isAny(x) && x != '*'; }));
  if (c == '*') m.offer(kCommentStar, 1);
  if (c == '\n') m.offer(kCommentNewline, 1);
  return m;
}

Match matchCodeBlock(const Lookahead& in) {
  Match m;
  const int c = in[0];
  if (in.lineStart() && c == '%' && in[1] == '}') m.offer(kCodeEnd, in.throughLineEnd(2));
  if (in.word(0, "reject")) m.offer(kCodeReject, 6);
  if (in.word(0, "yymore")) m.offer(kCodeYymore, 6);
  m.offer(kCodeText, codeTextLength(in));
  if (c == '\n') m.offer(kCodeNewline, 1);
  return m;
}

Match matchDefBody(const Lookahead& in) {
  Match m;
  const int c = in[0];
  m.offer(kBodyBlank, in.skipBlanks(0));
  if (isNonBlank(c)) m.offer(kBodyText, in.restOfLine(1));
  if (c == '\n') m.offer(kBodyNewline, 1);
  return m;
}

Match matchSkipLine(const Lookahead& in) {
  Match m;
  m.offer(kSkipRest, in.throughLineEnd(0));
  return m;
}

Match matchUsageList(const Lookahead& in) {
  Match m;
  if (in[0] == '\n') m.offer(kUsageNewline, 1);
  m.offer(kUsageBlank, in.skipBlanks(0));
  if (in.word(0, "reject")) m.offer(kUsageReject, 6);
  if (in.word(0, "yymore")) m.offer(kUsageYymore, 6);
  m.offer(kUsageOther, in.span(0, isNonBlank));
  return m;
}

Match matchXlateTable(const Lookahead& in) {
  Match m;
  const int c = in[0];
  if (c == '%' && lower(in[1]) == 't') {
    const int end = in.skipBlanks(2);
    if (in[end] == '\n') m.offer(kXlateEnd, end + 1);
  }
  if (in.lineStart()) {
    const int digits = in.skipBlanks(0);
    if (isDigit(in[digits])) m.offer(kXlateRow, in.span(digits, isDigit));
    if (isAny(c)) m.offer(kXlateBadRow, 1);
  }
  m.offer(kXlateBlank, in.skipBlanks(0));
  m.offer(kXlateEscape, in.escapeEnd(0));
  if (isAny(c)) m.offer(kXlateChar, 1);
  if (c == '\n') m.offer(kXlateNewline, 1);
  return m;
}

Match matchProlog(const Lookahead& in) {
  Match m;
  const int line = in.throughLineEnd(0);
  if (line > 0) {
    if (isNonBlank(in[line])) m.offer(kPrologLastLine, line + 1, line);
    m.offer(kPrologLine, line);
  }
  return m;
}

// `\[:[a-z]+:\]` at `i`: a named class inside a bracket class; the position
// after it, or `i`.
int namedClassEnd(const Lookahead& in, int i) {
  if (in[i] != '[' || in[i + 1] != ':') return i;
  const int end = in.span(i + 2, [](int x) { return x >= 'a' && x <= 'z'; });
  return end > i + 2 && in[end] == ':' && in[end + 1] == ']' ? end + 2 : i;
}

// `\[([^\\\]\n]|{escape}|\[:[a-z]+:\])+\]`: the position after the closing
// bracket, or 0.
int bracketEnd(const Lookahead& in) {
  if (in[0] != '[') return 0;
  int i = 1;
  for (;;) {
    const int c = in[i];
    if (c == ']') return i > 1 ? i + 1 : 0;
    if (const int named = namedClassEnd(in, i); named > i) {
      i = named;
    } else if (c == '\\') {
      const int end = in.escapeEnd(i);
      if (end == i) return 0;
      i = end;
    } else if (isAny(c)) {
      ++i;
    } else {
      return 0;
    }
  }
}

// `<names>{` and blanks to the line end, where the names are start conditions or
// `*` separated by commas: a line that opens a start-condition scope. The
// position after its line end, or 0.
int scopeOpenEnd(const Lookahead& in) {
  if (in[0] != '<') return 0;
  int i = 1;
  for (;;) {
    const int end = in[i] == '*' ? i + 1 : in.identEnd(i);
    if (end == i) return 0;
    i = end;
    if (in[i] != ',') break;
    ++i;
  }
  if (in[i] != '>' || in[i + 1] != '{') return 0;
  i = in.skipBlanks(i + 2);
  return in[i] == '\n' ? i + 1 : 0;
}

// Rule lines. Inside a start-condition scope (`scoped`) rules may be indented
// and comments stand on lines of their own; a line of code there begins with %{.
Match matchRules(const Lookahead& in, bool scoped) {
  Match m;
  const bool bol = in.lineStart();
  const int c = in[0];
  const int blanksEnd = in.skipBlanks(0);
  const bool blankLine = in[blanksEnd] == '\n';
  if (bol && blankLine) m.offer(kRulesBlankLine, blanksEnd + 1);
  if (bol && isBlank(c)) m.offer(scoped ? kRulesScopeIndent : kRulesCodeStart, blanksEnd);
  if (bol && c == '<') m.offer(kRulesScopeOpen, scopeOpenEnd(in));
  if (bol && scoped && c == '}') {
    const int end = in.skipBlanks(1);
    if (in[end] == '\n') m.offer(kRulesScopeClose, end + 1);
  }
  if (bol && scoped && c == '/' && in[1] == '*') m.offer(kRulesScopeComment, 2);
  if (c == '{' && (in[1] == '-' || in[1] == '+') && in[2] == '}') m.offer(kRulesClassOperator, 3);
  if (bol && c == '%' && in[1] == '{') m.offer(kRulesCodeStart, 2);
  // '<' opens a start-condition prefix only where a rule begins; inside a
  // pattern it is a character like any other.
  if (bol && c == '<') m.offer(kRulesCondStart, 1);
  if (bol && c == '^') m.offer(kRulesCaret, 1);
  if (c == '"') m.offer(kRulesQuote, 1);
  if (c == '{') {
    const int next = in[1];
    if (isDigit(next)) m.offer(kRulesRepeatStart, 2, 1);
    if (isAny(next) && !isDigit(next)) m.offer(kRulesBadBrace, in.span(2, [](int x) { return isAny(x) && x != '}'; }));
  }
  if (c == '$' && isOneOf(in[1], " \t\n")) m.offer(kRulesDollar, 2, 1);
  if (blanksEnd > 0) {
    if (in[blanksEnd] == '%' && in[blanksEnd + 1] == '{') m.offer(kRulesBracedAction, blanksEnd + 2);
    if (in[blanksEnd] == '|') {
      const int end = in.throughLineEnd(blanksEnd + 1);
      if (end > 0) m.offer(kRulesPipeAction, end);
    }
    m.offer(kRulesAction, blanksEnd);
  }
  if (blankLine) m.offer(kRulesActionAtEnd, blanksEnd + 1, blanksEnd);
  if (bol && blankLine) m.offer(kRulesEmptyLine, blanksEnd + 1);
  if (c == '<' && in.word(0, "<<eof>>")) m.offer(kRulesEofMark, 7);
  if (bol && c == '%' && in[1] == '%') m.offer(kRulesSectionEnd, in.restOfLine(2));
  if (c == '[') m.offer(kRulesBracket, bracketEnd(in));
  if (c == '{') {
    const int end = in.identEnd(1);
    if (end > 1 && in[end] == '}') m.offer(kRulesNameRef, end + 1);
  }
  if (isOneOf(c, "/|*+?.()")) m.offer(kRulesOperator, 1);
  if (isAny(c)) m.offer(kRulesChar, 1);
  if (c == '\n') m.offer(kRulesNewline, 1);
  m.offer(kRulesEscape, in.escapeEnd(0));
  return m;
}

Match matchCondList(const Lookahead& in) {
  Match m;
  const int c = in[0];
  if (c == ',') m.offer(kCondComma, 1);
  if (c == '>') {
    m.offer(kCondEnd, 1);
    if (in[1] == '^') m.offer(kCondEndBeforeCaret, 2, 1);
  }
  if (c == '*') m.offer(kCondAll, 1);
  m.offer(kCondName, in.identEnd(0));
  if (isAny(c)) m.offer(kCondBad, 1);
  return m;
}

Match matchCaretAfterList(const Lookahead& in) {
  Match m;
  if (in[0] == '^') m.offer(kCaretAfterCond, 1);
  return m;
}

Match matchQuoted(const Lookahead& in) {
  Match m;
  const int c = in[0];
  if (isAny(c) && c != '"') m.offer(kQuotedChar, 1);
  if (c == '"') m.offer(kQuotedEnd, 1);
  if (c == '\n') m.offer(kQuotedNewline, 1);
  m.offer(kQuotedEscape, in.escapeEnd(0));
  return m;
}

Match matchClassFirst(const Lookahead& in) {
  Match m;
  const int c = in[0];
  if (c == '^') {
    const int next = in[1];
    if (isAny(next) && next != '-') m.offer(kClassCaret, 2, 1);
    if (next == '-') m.offer(kClassCaretBeforeDash, 2, 1);
  }
  if (c == '-') m.offer(kClassFirstDash, 1);
  if (isAny(c)) m.offer(kClassFirstChar, 1);
  m.offer(kClassFirstEscape, in.escapeEnd(0));
  m.offer(kClassFirstNamed, namedClassEnd(in, 0));
  return m;
}

Match matchClassBody(const Lookahead& in) {
  Match m;
  const int c = in[0];
  if (c == '-' && isAny(in[1]) && in[1] != ']') m.offer(kClassRange, 2, 1);
  if (isAny(c) && c != ']') m.offer(kClassChar, 1);
  if (c == ']') m.offer(kClassEnd, 1);
  m.offer(kClassEscape, in.escapeEnd(0));
  m.offer(kClassNamed, namedClassEnd(in, 0));
  return m;
}

Match matchRepeat(const Lookahead& in) {
  Match m;
  const int c = in[0];
  m.offer(kRepeatNumber, in.span(0, isDigit));
  if (c == ',') m.offer(kRepeatComma, 1);
  if (c == '}') m.offer(kRepeatEnd, 1);
  if (isAny(c)) m.offer(kRepeatBad, 1);
  if (c == '\n') m.offer(kRepeatNewline, 1);
  return m;
}

Match matchBadBrace(const Lookahead& in) {
  Match m;
  if (in[0] == '}') m.offer(kBadBraceEnd, 1);
  if (in[0] == '\n') m.offer(kBadBraceNewline, 1);
  return m;
}

// Braced actions and section-2 code blocks.
Match matchBlock(const Lookahead& in) {
  Match m;
  const int blanksEnd = in.skipBlanks(0);
  if (in[blanksEnd] == '%' && in[blanksEnd + 1] == '}') m.offer(kBlockEnd, in.restOfLine(blanksEnd + 2));
  if (in.word(0, "reject")) m.offer(kActionReject, 6);
  if (in.word(0, "yymore")) m.offer(kActionYymore, 6);
  m.offer(kBlockText, codeTextLength(in));
  if (in[0] == '\n') m.offer(kBlockNewline, 1);
  return m;
}

// `'([^'\\\n]|\\.)*'`: the position after the closing quote, or 0.
int charConstEnd(const Lookahead& in) {
  if (in[0] != '\'') return 0;
  int i = 1;
  for (;;) {
    const int c = in[i];
    if (c == '\'') return i + 1;
    if (c == '\\') {
      if (!isAny(in[i + 1])) return 0;
      i += 2;
    } else if (isAny(c)) {
      ++i;
    } else {
      return 0;
    }
  }
}

Match matchActionText(const Lookahead& in) {
  Match m;
  const int c = in[0];
  if (in.word(0, "reject")) m.offer(kActionReject, 6);
  if (in.word(0, "yymore")) m.offer(kActionYymore, 6);
  if (c == '{') m.offer(kActionOpen, 1);
  if (c == '}') m.offer(kActionClose, 1);
  m.offer(kActionPlain, in.span(0, [](int x) { return isNonIdent(x) && !isOneOf(x, "{}\"'/"); }));
  m.offer(kActionIdent, in.identEnd(0));
  if (c == '/' && in[1] == '*') m.offer(kActionCommentStart, 2);
  m.offer(kActionCharConst, charConstEnd(in));
  if (c == '"') m.offer(kActionQuote, 1);
  if (c == '\n') m.offer(kActionNewline, 1);
  if (isAny(c)) m.offer(kActionOther, 1);
  return m;
}

Match matchActionComment(const Lookahead& in) {
  Match m;
  const int c = in[0];
  if (c == '*' && in[1] == '/') m.offer(kActionCommentEnd, 2);
  m.offer(kActionCommentText, in.span(0, [](int x) { return isAny(x) && x != '*'; }));
  if (c == '*') m.offer(kActionCommentStar, 1);
  if (c == '\n') m.offer(kActionCommentNewline, 1);
  if (isAny(c)) m.offer(kActionCommentOther, 1);
  return m;
}

Match matchActionString(const Lookahead& in) {
  Match m;
  const int c = in[0];
  m.offer(kActionStringText, in.span(0, [](int x) { return isAny(x) && x != '"' && x != '\\'; }));
  if (c == '\\' && isAny(in[1])) m.offer(kActionStringEscape, 2);
  if (c == '\n') m.offer(kActionStringNewline, 1);
  if (c == '"') m.offer(kActionStringEnd, 1);
  if (isAny(c)) m.offer(kActionStringOther, 1);
  return m;
}

Match matchUserCode(const Lookahead& in) {
  Match m;
  const int end = in.restOfLine(0);
  m.offer(kUserCodeLine, in[end] == '\n' ? end + 1 : end);
  return m;
}

// A line of a %top block.
Match matchTopBlock(const Lookahead& in) {
  Match m;
  m.offer(kTopLine, in.lineWithEnd(0));
  return m;
}

// A comment inside a scope: what follows it on its last line is read as the
// start of a line.
Match matchScopeComment(const Lookahead& in) {
  Match m;
  const int c = in[0];
  if (c == '*' && in[1] == '/') {
    const int end = in.skipBlanks(2);
    m.offer(kScopeCommentEnd, in[end] == '\n' ? end + 1 : end);
  }
  m.offer(kScopeCommentText, in.span(0, [](int x) { return isAny(x) && x != '*'; }));
  if (c == '*') m.offer(kScopeCommentStar, 1);
  if (c == '\n') m.offer(kScopeCommentNewline, 1);
  return m;
}

Match matchInMode(const Reader& r, const Lookahead& in) {
  const int mode = r.mode;
  switch (mode) {
    case kDefs: return matchDefs(in);
    case kComment: return matchComment(in);
    case kCodeBlock: return matchCodeBlock(in);
    case kDefBody: return matchDefBody(in);
    case kSkipLine: return matchSkipLine(in);
    case kUsageList: return matchUsageList(in);
    case kXlateTable: return matchXlateTable(in);
    case kProlog: return matchProlog(in);
    case kRules: return matchRules(in, !r.scopes.empty());
    case kCondList: return matchCondList(in);
    case kCaretAfterList: return matchCaretAfterList(in);
    case kQuoted: return matchQuoted(in);
    case kClassFirst: return matchClassFirst(in);
    case kClassBody: return matchClassBody(in);
    case kRepeat: return matchRepeat(in);
    case kBadBrace: return matchBadBrace(in);
    case kBracedAction:
    case kRulesCode: return matchBlock(in);
    case kActionText: return matchActionText(in);
    case kActionComment: return matchActionComment(in);
    case kActionString: return matchActionString(in);
    case kUserCode: return matchUserCode(in);
    case kTopBlock: return matchTopBlock(in);
    case kScopeComment: return matchScopeComment(in);
    default: return Match{};
  }
}

// ---------------------------------------------------------------------------
// Input, push-back and the actions

constexpr int kNoToken = -1;

// The rules whose match begins a rule line (a pattern, a prefix, <<EOF>>).
bool beginsRuleLine(Rule rule) {
  switch (rule) {
    case kRulesCondStart:
    case kRulesCaret:
    case kRulesQuote:
    case kRulesRepeatStart:
    case kRulesBadBrace:
    case kRulesDollar:
    case kRulesEofMark:
    case kRulesBracket:
    case kRulesNameRef:
    case kRulesOperator:
    case kRulesChar:
    case kRulesEscape:
    case kRulesClassOperator: return true;
    default: return false;
  }
}

// A position of the input where no rule of the mode matches, an overlong token
// or push-back: the message, positioned, and the end of the run.
[[noreturn]] void fatalStop(Run& run, std::string_view text) {
  run.line_message(text);
  run.end_run(1);
}

// NUL bytes would end the texts that the generated scanner is made of; a file
// that holds one is refused as soon as it becomes the current input.
void refuseNul(Run& run) {
  const std::string& data = run.input->contents();
  const std::size_t at = data.find('\0');
  if (at == std::string::npos) return;
  run.line_no += static_cast<int>(std::count(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  fatalStop(run, "NUL character in the specification");
}

class TokenLayer {
 public:
  explicit TokenLayer(Run& run) : run_(run), r_(run.reader) {}

  // Runs rules until one returns a token; the token (0 at the end of the input).
  int scan(int& value) {
    for (;;) {
      if (r_.bufferStart == r_.bufferEnd && !moreInFile()) {
        if (nextFile()) continue;
        return endOfInput();
      }
      const Match m = matchToken();
      if (m.rule == kNoRule) fatalStop(run_, "zededod scanner jammed");
      // A rule line inside a scope begins with the scope's conditions.
      if (r_.mode == kRules && !r_.scopes.empty() && r_.atLineStart && !r_.scopeGiven && beginsRuleLine(m.rule)) {
        r_.scopeGiven = true;
        return Token::kScope;
      }
      const std::string_view text(r_.buffer.data() + r_.bufferStart, static_cast<std::size_t>(m.consumed));
      r_.bufferStart += m.consumed;
      if (m.consumed > 0) {
        r_.atLineStart = text.back() == '\n';
        if (r_.atLineStart) r_.scopeGiven = false;
      }
      const int token = act(m.rule, text, value);
      if (token != kNoToken) return token;
    }
  }

 private:
  bool moreInFile() const { return r_.fileOffset < run_.input->contents().size(); }

  Match matchToken() {
    for (;;) {
      try {
        const Lookahead in(r_.buffer.data() + r_.bufferStart, r_.bufferEnd - r_.bufferStart, moreInFile(),
                           r_.atLineStart);
        return matchInMode(r_, in);
      } catch (const NeedMore&) {
        refill();
      }
    }
  }

  // Moves the unread input to the front of the buffer and reads more behind it.
  void refill() {
    const int unread = r_.bufferEnd - r_.bufferStart;
    std::memmove(r_.buffer.data(), r_.buffer.data() + r_.bufferStart, static_cast<std::size_t>(unread));
    r_.bufferStart = 0;
    r_.bufferEnd = unread;
    const int room = kBufferSize - unread;
    if (room <= 0) fatalStop(run_, "fatal error - scanner input buffer overflow");
    const std::string& data = run_.input->contents();
    const std::size_t count = std::min({static_cast<std::size_t>(room), static_cast<std::size_t>(kReadSize),
                                        data.size() - r_.fileOffset});
    std::memcpy(r_.buffer.data() + unread, data.data() + r_.fileOffset, count);
    r_.bufferEnd += static_cast<int>(count);
    r_.fileOffset += count;
  }

  // Puts `text` before the unread input, so that it is read next.
  void pushBack(std::string_view text) {
    const int size = static_cast<int>(text.size());
    if (size > r_.bufferStart) {
      // Make room: the unread input goes to the end of the buffer.
      const int unread = r_.bufferEnd - r_.bufferStart;
      std::memmove(r_.buffer.data() + kBufferSize - unread, r_.buffer.data() + r_.bufferStart,
                   static_cast<std::size_t>(unread));
      r_.bufferStart = kBufferSize - unread;
      r_.bufferEnd = kBufferSize;
      if (size > r_.bufferStart) fatalStop(run_, "zededod scanner push-back overflow");
    }
    r_.bufferStart -= size;
    std::memcpy(r_.buffer.data() + r_.bufferStart, text.data(), text.size());
  }

  bool nextFile() {
    if (!run_.next_input_file()) return false;
    r_.fileOffset = 0;
    r_.atLineStart = true;
    refuseNul(run_);
    return true;
  }

  int endOfInput() {
    r_.inputEnded = true;
    if (r_.mode == kProlog) {
      run_.actionText->write("%% end of prolog\n");
    } else if (r_.mode == kActionText || r_.mode == kActionComment || r_.mode == kActionString) {
      run_.report_syntax_error("EOF encountered inside an action");
    } else if (r_.mode == kTopBlock) {
      run_.report_syntax_error("EOF encountered inside a %top block");
    } else if (r_.mode == kScopeComment) {
      run_.report_syntax_error("EOF encountered inside a comment");
    }
    closeScopesAtEnd();
    return Token::kEndOfInput;
  }

  // The rules of section 2 end with every scope closed; each one left open is
  // reported at the line that opened it.
  void closeScopesAtEnd() {
    const int line = run_.line_no;
    for (const Reader::Scope& scope : r_.scopes) {
      run_.line_no = scope.line;
      run_.report_syntax_error("start condition scope is not closed (a '}' line is missing)");
    }
    run_.line_no = line;
    r_.scopes.clear();
  }

  // `<A,B>{`: the rules up to the matching `}` line belong to A and B, and to
  // the conditions of the scopes around.
  void openScope(std::string_view text) {
    Reader::Scope scope;
    if (!r_.scopes.empty()) scope.conditions = r_.scopes.back().conditions;
    scope.line = run_.line_no;
    const auto add = [&](int number) {
      if (std::find(scope.conditions.begin(), scope.conditions.end(), number) == scope.conditions.end())
        scope.conditions.push_back(number);
    };
    const std::string_view names = text.substr(1, text.find('>') - 1);
    for (std::size_t at = 0; at <= names.size();) {
      std::size_t end = names.find(',', at);
      if (end == std::string_view::npos) end = names.size();
      const std::string_view name = names.substr(at, end - at);
      if (name == "*") {
        for (int number = 1; number <= run_.classes.startConditionCount; ++number) add(number);
      } else if (const int number = find_start_condition(run_, name)) {
        add(number);
      } else {
        run_.report_line_fmt("undeclared start condition %s", name);
      }
      at = end + 1;
    }
    r_.scopes.push_back(std::move(scope));
  }

  // [:name:] in a bracket class.
  int namedClass(std::string_view text, int& value) {
    const std::string_view name = text.substr(2, text.size() - 4);
    value = named_class_number(name);
    if (value == 0) run_.report_syntax_error("unknown character class [:" + std::string(name) + ":]");
    return Token::kNamedClass;
  }

  // A line of a %top block: it ends the block where it holds the closing brace.
  void passTopLine(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!r_.topBraces.closes(text[i])) continue;
      const std::string_view rest = text.substr(i + 1);
      if (std::any_of(rest.begin(), rest.end(), [](char c) { return !isBlank(c) && c != '\n'; }))
        run_.report_syntax_error("text after the } that ends a %top block");
      r_.mode = kDefs;
      break;
    }
    if (text.back() == '\n') countLine();
  }

  void countLine() { ++run_.line_no; }
  void copy(std::string_view text) {
    run_.out(text);
    run_.definitionsCode.append(text);
  }
  void write(std::string_view text) { run_.actionText->write(text); }

  void refuseLong(std::string_view text, const char* what) {
    if (text.size() > kTextLimit)
      run_.report_syntax_error(std::string(what) + " longer than " + std::to_string(kTextLimit) + " characters");
  }

  void createTranslationTable() {
    try {
      run_.classes.xlate.assign(static_cast<std::size_t>(run_.options.charsetSize), 0);
    } catch (const std::bad_alloc&) {
      run_.fatal("dynamic memory failure building %t table");
    }
    run_.classes.xlate_rows = 0;
  }

  void translate(int c) {
    Classes& classes = run_.classes;
    if (c >= run_.options.charsetSize) {
      run_.report_syntax_error("translation table character " + readable_form(c) + " requires -8 flag");
      return;
    }
    classes.xlate[static_cast<std::size_t>(c)] = r_.row_start ? classes.xlate_rows : -classes.xlate_rows;
    r_.row_start = false;
  }

  // A bracket text made into a class before is that class again; a new one is
  // read once more, character by character, after its '['.
  int bracket(std::string_view text, int& value) {
    r_.pending_name.assign(text);
    refuseLong(text, "character class");
    Classes& classes = run_.classes;
    if (const int number = find_class_text(run_, r_.pending_name)) {
      ++classes.reusedClasses;
      value = number;
      return Token::kPreviousClass;
    }
    install_class_text(run_, r_.pending_name, classes.classCount + 1);
    const std::string rest = r_.pending_name.substr(1);
    pushBack(rest);
    r_.mode = kClassFirst;
    return '[';
  }

  // {name}: its definition is read next, in parentheses.
  void expand(std::string_view text) {
    const std::string name(text.substr(1, text.size() - 2));
    if (name.size() > kTextLimit) {
      refuseLong(name, "name");
      return;
    }
    const std::string* definition = find_definition(run_, name);
    if (!definition) {
      run_.report_syntax_error("undefined {name}");
      return;
    }
    r_.expandedBytes += static_cast<long long>(definition->size()) + 2;
    if (r_.expandedBytes > kExpansionLimit)
      fatalStop(run_, "name definitions expand to more than " + std::to_string(kExpansionLimit) + " characters");
    pushBack("(" + *definition + ")");
  }

  int name(std::string_view text) {
    r_.pending_name.assign(text);
    refuseLong(text, "name");
    return Token::kName;
  }

  int character(int c, int& value) {
    value = c;
    return Token::kChar;
  }

  int act(Rule rule, std::string_view text, int& value) {
    switch (rule) {
      // ---- Definitions.
      case kDefsIndentedCode:
        r_.indented_block = true;
        r_.mode = kCodeBlock;
        break;
      case kDefsHashLine: countLine(); break;
      case kDefsCommentStart:
        copy(text);
        r_.mode = kComment;
        break;
      case kDefsInclusive: return Token::kInclusiveDecl;
      case kDefsExclusive: return Token::kExclusiveDecl;
      case kDefsCodeStart:
        countLine();
        run_.line_directive(*run_.output);
        r_.indented_block = false;
        r_.mode = kCodeBlock;
        break;
      case kDefsBlank: return Token::kBlank;
      case kDefsSectionEnd:
        run_.section_no = 2;
        run_.line_directive(*run_.output);
        r_.mode = kProlog;
        return Token::kSectionEnd;
      case kDefsUsed:
      case kDefsUnused:
        if (run_.options.warnings) run_.line_message("warning - %%used/%%unused have been deprecated");
        r_.usage_kind = rule == kDefsUsed ? 1 : 2;
        r_.mode = kUsageList;
        break;
      case kDefsTableSize: countLine(); break;
      case kDefsIgnored:
        if (text.back() == '\n') countLine();
        break;
      case kDefsXlateStart:
        countLine();
        createTranslationTable();
        r_.mode = kXlateTable;
        break;
      case kDefsOption: {
        // Their options were taken before the run began; here the problems are told.
        const bool lineEnd = text.back() == '\n';
        report_option_words(run_, read_option_words(text.substr(7, text.size() - 7 - (lineEnd ? 1 : 0))));
        if (lineEnd) countLine();
        break;
      }
      case kDefsTopStart:
        r_.topBraces = CodeBraces();
        r_.mode = kTopBlock;
        break;
      case kDefsTopWithoutBrace:
        run_.report_syntax_error("%top must be followed by { on its line");
        if (text.back() == '\n') countLine();
        break;
      case kDefsBadDirective:
        run_.report_syntax_error("unrecognized '%' directive");
        // A '%' alone on its line takes the line end with it; the line still counts.
        run_.line_no += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        break;
      case kDefsName:
        r_.pending_name.assign(text);
        refuseLong(text, "name");
        r_.def_body_seen = false;
        r_.mode = kDefBody;
        break;
      case kDefsIdent: return name(text);
      case kDefsBlankLine: countLine(); break;
      case kDefsNewline: countLine(); return '\n';
      case kDefsIllegal:
        run_.report_syntax_error("illegal character");
        r_.mode = kSkipLine;
        break;

      // ---- Section-1 comments and code.
      case kCommentEnd:
        copy(text);
        r_.mode = kDefs;
        break;
      case kCommentEndLine:
        countLine();
        copy(text);
        r_.mode = kDefs;
        break;
      case kCommentText:
      case kCommentStar: copy(text); break;
      case kCommentNewline:
        countLine();
        copy(text);
        break;
      case kCodeEnd:
        countLine();
        r_.mode = kDefs;
        break;
      case kCodeReject:
        copy(text);
        if (all_upper(text)) run_.reject_used = true;
        break;
      case kCodeYymore:
        copy(text);
        if (all_lower(text)) run_.yymore_used = true;
        break;
      case kCodeText: copy(text); break;
      case kCodeNewline:
        countLine();
        copy(text);
        if (r_.indented_block) r_.mode = kDefs;
        break;

      // ---- Definition bodies, skipped lines, %used lists.
      case kBodyBlank: break;
      case kBodyText: {
        std::string_view definition = text;
        while (!definition.empty() && (definition.back() == ' ' || definition.back() == '\t'))
          definition.remove_suffix(1);
        refuseLong(definition, "definition");
        define_name(run_, r_.pending_name, definition);
        r_.def_body_seen = true;
        break;
      }
      case kBodyNewline:
        if (!r_.def_body_seen) run_.report_syntax_error("incomplete name definition");
        r_.mode = kDefs;
        countLine();
        break;
      case kSkipRest:
        countLine();
        r_.mode = kDefs;
        r_.pending_name.assign(text);
        return Token::kName;
      case kUsageNewline:
        countLine();
        r_.mode = kDefs;
        break;
      case kUsageBlank: break;
      case kUsageReject:
        if (all_upper(text))
          run_.reject_mark = r_.usage_kind;
        else
          run_.report_syntax_error("unrecognized %used/%unused construct");
        break;
      case kUsageYymore:
        if (all_lower(text))
          run_.yymore_mark = r_.usage_kind;
        else
          run_.report_syntax_error("unrecognized %used/%unused construct");
        break;
      case kUsageOther: run_.report_syntax_error("unrecognized %used/%unused construct"); break;

      // ---- %t tables.
      case kXlateEnd:
        countLine();
        r_.mode = kDefs;
        break;
      case kXlateRow:
        ++run_.classes.xlate_rows;
        r_.row_start = true;
        break;
      case kXlateBadRow: run_.report_syntax_error("bad row in translation table"); break;
      case kXlateBlank: break;
      case kXlateEscape: translate(escape_value(text)); break;
      case kXlateChar: translate(static_cast<unsigned char>(text[0])); break;
      case kXlateNewline: countLine(); break;

      // ---- The prolog.
      case kPrologLastLine:
        countLine();
        write(text);
        write("%% end of prolog\n");
        r_.mode = kRules;
        break;
      case kPrologLine:
        countLine();
        write(text);
        break;

      // ---- Rule lines.
      case kRulesBlankLine: countLine(); break;
      case kRulesCodeStart:
        r_.indented_block = text[0] != '%';
        r_.in_code_block = true;
        r_.brace_level = 1;
        if (r_.indented_block) write(text);
        r_.mode = kRulesCode;
        break;
      case kRulesCondStart:
        r_.mode = kCondList;
        return '<';
      case kRulesCaret: return '^';
      case kRulesQuote:
        r_.mode = kQuoted;
        return '"';
      case kRulesRepeatStart:
        r_.mode = kRepeat;
        return '{';
      case kRulesBadBrace: r_.mode = kBadBrace; break;
      case kRulesDollar: return '$';
      case kRulesBracedAction:
        r_.brace_level = 1;
        r_.mode = kBracedAction;
        return '\n';
      case kRulesPipeAction:
        run_.pipe_action = true;
        countLine();
        return '\n';
      case kRulesAction:
      case kRulesActionAtEnd:
        r_.brace_level = 0;
        run_.pipe_action = false;
        r_.mode = kActionText;
        return '\n';
      case kRulesEmptyLine: countLine(); return '\n';
      case kRulesEofMark: return Token::kEofMark;
      case kRulesSectionEnd:
        closeScopesAtEnd();
        run_.section_no = 3;
        r_.mode = kUserCode;
        return Token::kEndOfInput;
      case kRulesBracket: return bracket(text, value);
      case kRulesNameRef: expand(text); break;
      case kRulesOperator: return static_cast<unsigned char>(text[0]);
      case kRulesChar: return character(static_cast<unsigned char>(text[0]), value);
      case kRulesNewline: countLine(); return '\n';
      case kRulesEscape: return character(escape_value(text), value);
      case kRulesScopeOpen:
        openScope(text);
        countLine();
        break;
      case kRulesScopeClose:
        r_.scopes.pop_back();
        countLine();
        break;
      case kRulesScopeIndent: r_.atLineStart = true; break;
      case kRulesScopeComment: r_.mode = kScopeComment; break;
      case kRulesClassOperator: return text[1] == '-' ? Token::kClassDifference : Token::kClassUnion;
      case kScopeCommentEnd:
        r_.mode = kRules;
        if (text.back() == '\n')
          countLine();
        else
          r_.atLineStart = true;
        break;
      case kScopeCommentText:
      case kScopeCommentStar: break;
      case kScopeCommentNewline: countLine(); break;

      // ---- Start-condition lists.
      case kCondComma: return ',';
      case kCondEnd:
        r_.mode = kRules;
        return '>';
      case kCondEndBeforeCaret:
        r_.mode = kCaretAfterList;
        return '>';
      case kCondAll: return '*';
      case kCondName: return name(text);
      case kCondBad: run_.report_syntax_error("bad start condition name"); break;
      case kCaretAfterCond:
        r_.mode = kRules;
        return '^';

      // ---- Quoted strings.
      case kQuotedChar: return character(static_cast<unsigned char>(text[0]), value);
      case kQuotedEnd:
        r_.mode = kRules;
        return '"';
      case kQuotedNewline:
        run_.report_syntax_error("missing quote");
        r_.mode = kRules;
        countLine();
        return '"';
      case kQuotedEscape: return character(escape_value(text), value);

      // ---- Bracket classes.
      case kClassCaret:
        r_.mode = kClassBody;
        return '^';
      case kClassCaretBeforeDash: return '^';
      case kClassFirstDash:
      case kClassFirstChar:
        r_.mode = kClassBody;
        return character(static_cast<unsigned char>(text[0]), value);
      case kClassFirstEscape:
        r_.mode = kClassBody;
        return character(escape_value(text), value);
      case kClassFirstNamed:
        r_.mode = kClassBody;
        return namedClass(text, value);
      case kClassNamed: return namedClass(text, value);
      case kClassRange: return '-';
      case kClassChar: return character(static_cast<unsigned char>(text[0]), value);
      case kClassEnd:
        r_.mode = kRules;
        return ']';
      case kClassEscape: return character(escape_value(text), value);

      // ---- Repetitions and bad braces.
      case kRepeatNumber:
        value = decimal_to_int(text);
        return Token::kNumber;
      case kRepeatComma: return ',';
      case kRepeatEnd:
        r_.mode = kRules;
        return '}';
      case kRepeatBad:
        run_.report_syntax_error("bad character inside {}'s");
        r_.mode = kRules;
        return '}';
      case kRepeatNewline:
        run_.report_syntax_error("missing }");
        r_.mode = kRules;
        countLine();
        return '}';
      case kBadBraceEnd:
        run_.report_syntax_error("bad name in {}'s");
        r_.mode = kRules;
        break;
      case kBadBraceNewline:
        run_.report_syntax_error("missing }");
        countLine();
        r_.mode = kRules;
        break;

      // ---- Braced actions and section-2 code blocks.
      case kBlockEnd: r_.brace_level = 0; break;
      case kBlockText: write(text); break;
      case kBlockNewline:
        countLine();
        write(text);
        if (r_.brace_level == 0 || (r_.in_code_block && r_.indented_block)) {
          if (!r_.in_code_block) write("\tYY_BREAK\n");
          r_.in_code_block = false;
          r_.mode = kRules;
        }
        break;

      // ---- Actions.
      case kActionReject:
        write(text);
        if (all_upper(text)) run_.reject_used = true;
        break;
      case kActionYymore:
        write(text);
        if (all_lower(text)) run_.yymore_used = true;
        break;
      case kActionOpen:
        write(text);
        ++r_.brace_level;
        break;
      case kActionClose:
        write(text);
        --r_.brace_level;
        break;
      case kActionPlain:
      case kActionIdent:
      case kActionCharConst:
      case kActionOther: write(text); break;
      case kActionCommentStart:
        write(text);
        r_.mode = kActionComment;
        break;
      case kActionQuote:
        write(text);
        r_.mode = kActionString;
        break;
      case kActionNewline:
        countLine();
        write(text);
        if (r_.brace_level == 0) {
          write("\tYY_BREAK\n");
          r_.mode = kRules;
        }
        break;
      case kActionCommentEnd:
        write(text);
        r_.mode = kActionText;
        break;
      case kActionCommentText:
      case kActionCommentStar:
      case kActionCommentOther: write(text); break;
      case kActionCommentNewline:
        countLine();
        write(text);
        break;
      case kActionStringText:
      case kActionStringEscape:
      case kActionStringOther: write(text); break;
      case kActionStringNewline:
        countLine();
        write(text);
        break;
      case kActionStringEnd:
        write(text);
        r_.mode = kActionText;
        break;

      // ---- Section 3.
      case kUserCodeLine: run_.userCode.append(text); break;
      case kTopLine: passTopLine(text); break;

      case kNoRule: break;
    }
    return kNoToken;
  }

  Run& run_;
  Reader& r_;
};

// ---------------------------------------------------------------------------
// Trace (-T)

void traceToken(Run& run, int token, int value) {
  Reader& r = run.reader;
  std::string text;
  // Section-2 lines start with the number the next rule will get.
  if (run.section_no == 2 && r.traceAtLineStart && token != Token::kSectionEnd)
    text = std::to_string(run.nfa.ruleCount + 1) + "\t";
  switch (token) {
    case '\n': text += "\n"; break;
    case Token::kChar:
      if (value == '"' || isOneOf(value, "<>^$[]{}|()-/\\?.*+,")) {
        text += '\\';
        text += static_cast<char>(value);
      } else if (value < 32 || value > 126) {
        text += yarel::format("\\%.3o", static_cast<unsigned>(value));
      } else {
        text += static_cast<char>(value);
      }
      break;
    case Token::kNumber: text += std::to_string(value); break;
    case Token::kSectionEnd: text += "%%\n"; break;
    case Token::kInclusiveDecl: text += "%s"; break;
    case Token::kExclusiveDecl: text += "%x"; break;
    case Token::kBlank: text += " "; break;
    case Token::kName: text += "'" + r.pending_name + "'"; break;
    case Token::kPreviousClass: text += "[" + std::to_string(value) + "]"; break;
    case Token::kEofMark: text += "<<EOF>>"; break;
    case Token::kScope: text += "<scope>"; break;
    case Token::kClassDifference: text += "{-}"; break;
    case Token::kClassUnion: text += "{+}"; break;
    case Token::kNamedClass:
      text += value == 0 ? std::string("[:?:]") : "[:" + std::string(named_class_name(value)) + ":]";
      break;
    case Token::kEndOfInput: text += "End Marker\n"; break;
    default:
      if (isOneOf(token, "<>,^{}$/|*+?.()[]-\""))
        text += static_cast<char>(token);
      else
        text += yarel::format("*Something Weird* - tok: %d val: %d\n", token, value);
  }
  r.traceAtLineStart = text.back() == '\n';
  run.message_text(text);
}

}  // namespace

int next_token(Run& run, int& value) {
  Reader& r = run.reader;
  value = 0;
  int token = Token::kEndOfInput;
  if (!r.eof_seen) token = TokenLayer(run).scan(value);
  if (token == Token::kEndOfInput) {
    r.eof_seen = true;
    if (run.section_no == 1) {
      run.report_syntax_error("premature EOF");
      run.section_no = 2;
      token = Token::kSectionEnd;
    } else if (run.section_no == 2) {
      run.section_no = 3;
    }
  }
  if (run.options.trace) traceToken(run, token, value);
  return token;
}

int read_specification(Run& run) {
  Reader& r = run.reader;
  r.buffer.assign(kBufferSize, 0);
  r.mode = kDefs;
  refuseNul(run);
  return parse_rules(run);
}

void read_user_code(Run& run) {
  Reader& r = run.reader;
  run.userCodeLine = run.line_no;
  if (r.buffer.empty() || r.inputEnded) return;
  r.mode = kUserCode;
  int value = 0;
  TokenLayer layer(run);
  while (layer.scan(value) != Token::kEndOfInput) {
  }
}

}  // namespace VeduDaviz
