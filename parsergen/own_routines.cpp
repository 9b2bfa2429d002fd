// The program's own yyerror and yylex.
//
// The parser calls the scanner and the error routine that the grammar's code
// supplies. Programs declare them in many ways ("static void yyerror(char *)",
// "int yyerror(const char *)", "void yyerror(char *, ...)", old-style
// definitions, "static int yylex()"), and a prototype of the skeleton's own
// that differs from the program's is an error. So the output looks into the
// grammar's code: when it declares or defines a routine at file scope, the
// skeleton's prototype of it is turned off, and when that happens only after
// the parser (in the program text after the second "%%"), the program's own
// declaration is repeated ahead of the parser, which needs one before its first
// call where implicit declarations are errors.
#include <algorithm>
#include <string>
#include <vector>

#include "c_code.h"
#include "phases.h"

namespace VerezAdavo {

namespace {

using yarel::CodeToken;
using Kind = yarel::CodeToken::Kind;

}  // namespace

RoutineDeclaration find_routine_declaration(std::string_view code, std::string_view name) {
  yarel::CodeTokens tokens(code);
  // A token read ahead (after the name) that was no parameter list.
  CodeToken pending;
  bool hasPending = false;
  const auto next = [&] {
    if (!hasPending) return tokens.next();
    hasPending = false;
    return pending;
  };
  // Open braces: the linkage of an `extern "C" { }` block (whose declarations are
  // still at file scope), or empty for any other (a function body, a struct, a
  // namespace: nothing declared there is the routine the parser calls).
  std::vector<std::string_view> braces;
  int closedScopes = 0;  // open braces that are no linkage blocks
  std::size_t declarationStart = std::string_view::npos;
  CodeToken before, previous;  // the two tokens before the current one in its declaration
  const auto endDeclaration = [&] {
    declarationStart = std::string_view::npos;
    previous = before = CodeToken{};
  };

  for (CodeToken token = next(); token.kind != Kind::kEnd; token = next()) {
    if (token.directive) {
      // A preprocessor line ends what came before it; a macro of the routine's
      // name is the skeleton's own concern (it tests for one).
      endDeclaration();
      continue;
    }
    if (token.is('{')) {
      const bool linkageBlock = closedScopes == 0 && previous.kind == Kind::kLiteral &&
                                before.kind == Kind::kIdentifier && before.text == "extern";
      braces.push_back(linkageBlock ? previous.text : std::string_view());
      if (!linkageBlock) ++closedScopes;
      endDeclaration();
      continue;
    }
    if (token.is('}')) {
      if (!braces.empty()) {
        if (braces.back().empty()) --closedScopes;
        braces.pop_back();
      }
      endDeclaration();
      continue;
    }
    if (closedScopes > 0) continue;
    if (token.is(';')) {
      endDeclaration();
      continue;
    }
    if (declarationStart == std::string_view::npos) declarationStart = token.offset;

    // The name as a function declarator at file scope; "a::yyerror(" and
    // "p->yylex(" are other functions.
    const bool qualified = previous.is('.') || (previous.is(':') && before.is(':')) ||
                           (previous.is('>') && before.is('-'));
    before = previous;
    previous = token;
    if (token.kind != Kind::kIdentifier || token.text != name || qualified) continue;
    const CodeToken open = tokens.next();
    if (!open.is('(')) {
      pending = open;
      hasPending = true;
      continue;
    }

    // The parameter list, through its closing parenthesis; an old-style
    // definition names its parameters only and declares them after it.
    int depth = 1;
    bool identifiersOnly = true;
    bool anyIdentifier = false;
    CodeToken inside;
    for (inside = tokens.next(); inside.kind != Kind::kEnd; inside = tokens.next()) {
      if (inside.is('(')) ++depth;
      if (inside.is(')') && --depth == 0) break;
      if (inside.kind == Kind::kIdentifier)
        anyIdentifier = true;
      else if (!inside.is(','))
        identifiersOnly = false;
    }
    if (inside.kind == Kind::kEnd) return {};
    const CodeToken after = tokens.next();
    const bool oldStyle = identifiersOnly && anyIdentifier && after.kind == Kind::kIdentifier;

    RoutineDeclaration found;
    found.found = true;
    if (!braces.empty()) found.declaration = "extern " + std::string(braces.back()) + " ";
    // A definition without a result type has the implicit int.
    if (declarationStart == token.offset) found.declaration += "int ";
    if (oldStyle) {
      found.declaration += code.substr(declarationStart, open.offset - declarationStart);
      found.declaration += "()";
    } else {
      found.declaration += code.substr(declarationStart, inside.offset + 1 - declarationStart);
    }
    found.declaration += ";";
    return found;
  }
  return {};
}

std::string own_routine_declarations(Run& run) {
  const std::string& grammar = run.grammarFile->contents();
  const std::string_view program = std::string_view(grammar).substr(std::min(run.grammarFile->position(), grammar.size()));
  struct Routine {
    const char* name;
    const char* declaredMacro;
  };
  // The semantic parser's yyerror is the guards' verdict, a variable of its own.
  std::vector<Routine> routines = {{"yylex", "YYLEX_DECLARED"}};
  if (!run.grammar.semanticParser) routines.insert(routines.begin(), {"yyerror", "YYERROR_DECLARED"});

  std::string text;
  for (const Routine& routine : routines) {
    bool declaredAhead = false;
    for (const auto& [begin, end] : run.definitionCode) {
      if (find_routine_declaration(std::string_view(grammar).substr(begin, end - begin), routine.name).found) {
        declaredAhead = true;
        break;
      }
    }
    RoutineDeclaration later;
    if (!declaredAhead) {
      later = find_routine_declaration(program, routine.name);
      if (!later.found) continue;
    }
    if (text.empty())
      text = "/* The grammar's code declares its own routines: the parser calls them as\n"
             "   declared there, without a prototype of the skeleton's. */\n";
    text += std::string("#ifndef ") + routine.declaredMacro + "\n#define " + routine.declaredMacro + "\n";
    if (!declaredAhead)
      text += std::string("#ifndef ") + routine.name + "\n" + later.declaration + "\n#endif\n";
    text += "#endif\n";
  }
  if (!text.empty()) text += "\n";
  return text;
}

}  // namespace VerezAdavo
