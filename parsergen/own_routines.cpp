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
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "c_code.h"
#include "phases.h"
#include "text_file.h"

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

std::vector<std::string> quoted_includes(std::string_view code) {
  std::vector<std::string> names;
  yarel::CodeTokens tokens(code);
  // The '#' that opens a preprocessor line has only blanks before it on its line.
  const auto opensLine = [&](const CodeToken& token) {
    const std::size_t lineStart = code.find_last_of('\n', token.offset == 0 ? 0 : token.offset - 1);
    const std::size_t from = lineStart == std::string_view::npos || token.offset == 0 ? 0 : lineStart + 1;
    return code.substr(from, token.offset - from).find_first_not_of(" \t\f\v\r") == std::string_view::npos;
  };
  // 1 after the '#' that opens a preprocessor line, 2 after its "include".
  int step = 0;
  for (CodeToken token = tokens.next(); token.kind != Kind::kEnd; token = tokens.next()) {
    if (token.directive && token.is('#') && opensLine(token)) {
      step = 1;
    } else if (step == 1 && token.directive && token.kind == Kind::kIdentifier && token.text == "include") {
      step = 2;
    } else {
      if (step == 2 && token.directive && token.kind == Kind::kLiteral && token.text.size() >= 2 &&
          token.text.front() == '"' && token.text.back() == '"')
        names.emplace_back(token.text.substr(1, token.text.size() - 2));
      step = 0;
    }
  }
  return names;
}

std::vector<std::string> read_included_code(const std::vector<std::string_view>& code,
                                            const std::filesystem::path& directory,
                                            const std::vector<std::string>& includeDirs) {
  namespace fs = std::filesystem;
  struct Pending {
    std::string name;
    fs::path directory;  // of the file that includes it
  };
  std::vector<Pending> pending;
  const auto includesOf = [&](std::string_view text, const fs::path& from) {
    std::vector<std::string> names = quoted_includes(text);
    // Taken from the back: the first include is read first.
    for (auto name = names.rbegin(); name != names.rend(); ++name) pending.push_back({*name, from});
  };
  for (auto text = code.rbegin(); text != code.rend(); ++text) includesOf(*text, directory);

  std::vector<std::string> texts;
  std::set<fs::path> seen;  // read already, or being read: an include cycle ends here
  while (!pending.empty()) {
    const Pending include = std::move(pending.back());
    pending.pop_back();
    std::vector<fs::path> candidates;
    const fs::path name(include.name);
    if (name.is_absolute()) {
      candidates.push_back(name);
    } else {
      candidates.push_back(include.directory / name);
      for (const std::string& folder : includeDirs) candidates.push_back(fs::path(folder) / name);
    }
    for (const fs::path& candidate : candidates) {
      std::error_code error;
      if (!fs::is_regular_file(candidate, error)) continue;
      fs::path identity = fs::weakly_canonical(candidate, error);
      if (error) identity = candidate.lexically_normal();
      if (!seen.insert(identity).second) break;
      std::string text;
      int errorNumber = 0;
      // A file that cannot be read is the compiler's to report, not ours.
      if (!yarel::ReadFileBytes(candidate.string(), text, errorNumber)) break;
      includesOf(text, candidate.parent_path());
      texts.push_back(std::move(text));
      break;
    }
  }
  return texts;
}

bool declares_type(std::string_view code, std::string_view name) {
  yarel::CodeTokens tokens(code);
  // As in find_routine_declaration: only braces of `extern "C"` blocks keep a
  // declaration at file scope.
  int depth = 0;         // all open braces
  int closedScopes = 0;  // open braces that are no linkage blocks
  std::vector<bool> linkage;
  bool typedefSeen = false;  // in a declaration at file scope that began with typedef
  bool usingSeen = false;    // after "using" at file scope
  int declarationDepth = 0;  // braces opened inside that declaration
  CodeToken before, previous;
  for (CodeToken token = tokens.next(); token.kind != Kind::kEnd; token = tokens.next()) {
    if (token.directive) continue;
    if (token.is('{')) {
      ++depth;
      if (typedefSeen) {
        ++declarationDepth;
      } else {
        const bool block = closedScopes == 0 && previous.kind == Kind::kLiteral && before.kind == Kind::kIdentifier &&
                           before.text == "extern";
        linkage.push_back(block);
        if (!block) ++closedScopes;
      }
    } else if (token.is('}')) {
      if (typedefSeen && declarationDepth > 0) {
        --declarationDepth;
      } else if (!linkage.empty()) {
        if (!linkage.back()) --closedScopes;
        linkage.pop_back();
        typedefSeen = usingSeen = false;
      }
    } else if (closedScopes == 0 && declarationDepth == 0) {
      if (token.is(';')) {
        typedefSeen = usingSeen = false;
      } else if (token.kind == Kind::kIdentifier) {
        if (token.text == "typedef") typedefSeen = true;
        // "using YYSTYPE = ...;" in C++.
        if (token.text == name && (typedefSeen || (usingSeen && previous.kind == Kind::kIdentifier &&
                                                   previous.text == "using")))
          return true;
        if (token.text == "using") usingSeen = true;
      }
    }
    before = previous;
    previous = token;
  }
  return false;
}

const std::vector<std::string>& code_included_ahead(Run& run) {
  if (!run.includedAhead) {
    const std::string& grammar = run.grammarFile->contents();
    std::vector<std::string_view> blocks;
    for (const auto& [begin, end] : run.definitionCode) blocks.push_back(std::string_view(grammar).substr(begin, end - begin));
    run.includedAhead = read_included_code(blocks, std::filesystem::path(run.grammarFileName).parent_path(),
                                           run.options.includeDirs);
  }
  return *run.includedAhead;
}

bool program_declares_type(Run& run, std::string_view name) {
  const std::string& grammar = run.grammarFile->contents();
  for (const auto& [begin, end] : run.definitionCode)
    if (declares_type(std::string_view(grammar).substr(begin, end - begin), name)) return true;
  for (const std::string& text : code_included_ahead(run))
    if (declares_type(text, name)) return true;
  return false;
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

  // The code ahead of the parser: the blocks and what they include; and the
  // code after it: the program text and what that includes.
  std::vector<std::string_view> ahead;
  for (const auto& [begin, end] : run.definitionCode) ahead.push_back(std::string_view(grammar).substr(begin, end - begin));
  for (const std::string& text : code_included_ahead(run)) ahead.push_back(text);
  std::vector<std::string> includedLater;
  bool includedLaterRead = false;

  std::string text;
  for (const Routine& routine : routines) {
    const bool declaredAhead = std::ranges::any_of(
        ahead, [&](std::string_view code) { return find_routine_declaration(code, routine.name).found; });
    RoutineDeclaration later;
    if (!declaredAhead) {
      later = find_routine_declaration(program, routine.name);
      if (!later.found) {
        if (!includedLaterRead) {
          includedLater = read_included_code({program}, std::filesystem::path(run.grammarFileName).parent_path(),
                                             run.options.includeDirs);
          includedLaterRead = true;
        }
        for (const std::string& code : includedLater) {
          later = find_routine_declaration(code, routine.name);
          if (later.found) break;
        }
      }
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
