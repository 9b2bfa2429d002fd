// The forms of the generated scanner beyond the classic one: the reentrant
// scanner (all of its state in a yyscan_t object), the prefixed names, the
// programming interface (accessors, yylex_destroy, the buffer and
// start-condition stacks) and the header that declares it.
//
// In:  the options of the run and what the program's code uses of the
//      scanner's run-time.
// Out: the skeleton's conditional lines chosen, the scanner's own code (the
//      skeleton's and the code writers') rewritten for the reentrant form, the
//      inserts of the skeleton's `%insert` lines and the header file.
//
// The skeleton is written once, in the classic form. Lines between `%if word`
// and `%endif` (with `%else`) are kept when the word holds: `reentrant`,
// `interface`, `stack`, `bol`, `main`, `pointer`, `location`, or the name of a
// routine the specification may leave out (`unput`, `yyget_text`, ...). The
// reentrant form comes from one table of names: the scanner's fields, reached
// through `yyg`, and the routines that take the scanner as their last argument;
// the rewriter adds the argument to their definitions and calls and the
// scanner object to the start of every such definition. A classic
// specification takes none of this: its scanner is the skeleton's text as it
// stands.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace VeduDaviz {

class Run;

// Rewrites the scanner's own code for the reentrant form and the program's
// allocation routines; the state (an open parameter list, a definition whose
// body comes next) carries over from one piece of code to the next.
class CodeRewriter {
 public:
  std::set<std::string, std::less<>> fields;     // become yyg->name
  std::set<std::string, std::less<>> functions;  // take the scanner last
  std::vector<std::pair<std::string, std::string>> renames;  // malloc -> yyalloc, ...
  std::string yylexLeading;  // yylex's parameters ahead of the scanner
  std::string scannerObject;  // the line that opens a definition that takes the scanner

  std::string rewrite(std::string_view code);

 private:
  struct Paren {
    enum class Kind { kPlain, kCall, kDefinition, kMacroParameters } kind;
    std::size_t start;  // where its contents begin in the output
    bool yylex = false;
  };
  std::vector<Paren> parens_;
  std::string prev_ = ";";      // the last token (a neutral one at the start)
  std::string prevPrev_ = ";";
  bool bodyNext_ = false;       // a definition taking the scanner has its body next
  int defineState_ = 0;         // -1: a directive's name next, 1: a macro's name next
  bool inDirective_ = false;    // the last token stood on a preprocessor line
};

struct ScannerForm {
  bool reentrant = false;
  bool interface = false;  // the programming interface, the rewriter at work
  bool pointer = false;    // yylex takes a pointer to the semantic value
  bool location = false;   // ... and to the location
  bool valueIsPointer = false;  // the program's code uses yylval as a pointer
  bool locationIsPointer = false;
  bool stack = false;
  bool bol = false;  // the program sets the beginning of a line itself
  bool main = false;
  bool header = false;  // the header is being written, not the scanner
  std::string prefix = "yy";
  std::set<std::string, std::less<>> omitted;
  CodeRewriter rewriter;

  bool holds(std::string_view word) const;
};

// Decides the form from the options and the program's code (after reading).
void choose_scanner_form(Run& run);
// Copies the next skeleton section, keeping the lines whose conditions hold and
// writing the inserts; the scanner's own code goes through code_text. The
// first section is read before the form is known and written after reading.
void copy_skeleton_section(Run& run);
std::string read_skeleton_section(Run& run);
void write_skeleton_text(Run& run, std::string_view text);
// Writes code of the generator's own (not the program's) to the output, in the
// form of the run.
void code_text(Run& run, std::string_view code);
// The scanner parameter and argument that direct code's parts take ("" in the
// classic form).
std::string scanner_parameter(const Run& run);
std::string scanner_argument(const Run& run);
// Writes the header file the options name, when they name one.
void write_scanner_header(Run& run);

}  // namespace VeduDaviz
