// What passes between the two layers of the specification reader: the token
// layer (reader.cpp) scans the text and hands tokens to the rule grammar
// (rules.y), whose parser is generated at build time.
#pragma once

#include "phases.h"

namespace VeduDaviz {

// Token kinds beyond the single characters. A single-character token ('<', '>',
// ',', '^', '{', '}', '$', '/', '|', '*', '+', '?', '.', '(', ')', '[', ']',
// '-', the double quote and the line end) is the character itself, and the end
// of input is 0. The grammar declares the same numbers for its token names and
// checks them against these when it is compiled.
namespace Token {
constexpr int kEndOfInput = 0;
constexpr int kChar = 258;         // value: the character code
constexpr int kNumber = 259;       // value: the number
constexpr int kSectionEnd = 260;   // the %% line that ends the definitions
constexpr int kInclusiveDecl = 261;  // %s
constexpr int kExclusiveDecl = 262;  // %x
constexpr int kBlank = 263;
constexpr int kName = 264;         // text: reader.pending_name
constexpr int kPreviousClass = 265;  // value: the number of a class made before
constexpr int kEofMark = 266;      // <<EOF>>
// Before the first token of a rule line inside a start-condition scope: the
// rule belongs to the scope's conditions (reader.scopes.back()).
constexpr int kScope = 267;
constexpr int kClassDifference = 268;  // {-} between two classes
constexpr int kClassUnion = 269;       // {+}
constexpr int kNamedClass = 270;       // [:name:] in a bracket class; value: its number, 0 unknown
}  // namespace Token

// The next token for the rule grammar, with its value; echoed to the messages
// with -T.
int next_token(Run& run, int& value);

// Runs the rule grammar over the tokens to the end of the input: 0 when the
// parse came through, nonzero when it could not recover from an error or its
// stack overflowed.
int parse_rules(Run& run);

}  // namespace VeduDaviz
