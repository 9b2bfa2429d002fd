// The rules section of a grammar.
//
// Takes the tokens after the first "%%" and produces the rule list (mid-rule
// actions become empty rules of generated nonterminals numbered just below the
// rule that holds them), one `case` per action in the action text and per guard
// in the guard file with every $ and @ reference translated, and the warnings
// about default actions. check_rules then closes the section and build_tables
// turns the rule list into the Grammar tables every later phase reads.
#include <string>

#include "phases.h"
#include "reader_internal.h"

namespace VerezAdavo::reader {

void Reader::read_rules_section() {
  Tok t = next_token();
  while (t != Tok::kTwoPercent && t != Tok::kEnd) {
    switch (t) {
      case Tok::kIdentifier:
      case Tok::kBar:
        t = read_rule(t);
        break;
      case Tok::kTokenDecl:
        read_token_declaration(SymbolClass::kToken, SymbolClass::kNonterminal);
        t = next_token();
        break;
      case Tok::kNtermDecl:
        read_token_declaration(SymbolClass::kNonterminal, SymbolClass::kToken);
        t = next_token();
        break;
      case Tok::kTypeDecl:
        t = read_rules_type_declaration();
        break;
      case Tok::kUnion:
        read_union_declaration();
        t = next_token();
        break;
      case Tok::kStart:
        read_start_declaration();
        t = next_token();
        break;
      case Tok::kExpect:
        read_expect_declaration();
        t = next_token();
        break;
      default:
        run_.fatal_error("invalid input");
    }
  }
}

// %type among the rules ends at the first token that is neither a name nor a
// comma; a semicolon there belongs to the declaration.
Tok Reader::read_rules_type_declaration() {
  if (next_token() != Tok::kTypeName) run_.fatal_error("ill-formed %%type declaration");
  const std::optional<std::string> tag = tokenText_;
  for (;;) {
    const Tok t = next_symbol_token();
    if (t == Tok::kIdentifier)
      give_tag(symval_, tag);
    else if (t == Tok::kSemicolon)
      return next_token();
    else if (t != Tok::kComma)
      return t;
  }
}

void Reader::count_rule() {
  // Rule numbers are 16-bit in every later table.
  if (++nrules_ > kMaxTableSize) run_.limit_error("rules");
  rline_.push_back(run_.lineno);
}

void Reader::count_item() {
  // Item numbers index the item array as 16-bit values.
  if (++nitems_ > kMaxTableSize) run_.limit_error("items");
}

// The action just read sits in the middle of the rule: it becomes the empty rule
// of a new nonterminal "@n", numbered under the case the action was copied with,
// and that nonterminal takes the action's place in the rule.
void Reader::add_generated_rule(RuleRec& current, const std::optional<std::string>& type) {
  Symbol* generated = lookup_symbol("@" + std::to_string(++generatedCount_));
  make_nonterminal(generated);
  generated->tag = type;
  count_rule();
  count_item();
  RuleRec rule;
  rule.lhs = generated;
  rules_.push_back(std::move(rule));
  count_item();
  current.rhs.push_back(generated);
}

Tok Reader::read_rule(Tok first) {
  const bool firstRule = nrules_ == 0;
  Symbol* lhs = nullptr;
  if (first == Tok::kIdentifier) {
    lhs = symval_;
    if (next_token() != Tok::kColon) run_.fatal_error("ill-formed rule");
  } else {
    if (firstRule) run_.fatal_error("grammar starts with vertical bar");
    lhs = lastLhs_;
  }
  if (firstRule && !startSeen_) startSymbol_ = lhs;

  count_rule();
  count_item();
  RuleRec current;
  current.lhs = lhs;
  if (lhs->cls == SymbolClass::kUndecided) make_nonterminal(lhs);
  if (lhs->cls == SymbolClass::kToken) run_.fatal_errorf("rule given for %s, which is a token", lhs->name.c_str());

  Symbol* firstRhs = nullptr;
  bool actionLast = false;  // the previous element was an action
  int actions = 0;
  int positions = 0;
  int emptyLine = 0;  // where %empty marked the rule
  std::optional<std::string> actionType;  // the <type> of the last action read
  Tok t = next_symbol_token();
  while (t == Tok::kIdentifier || t == Tok::kLeftBrace || t == Tok::kEmpty || t == Tok::kTypeName) {
    if (t == Tok::kEmpty) {
      emptyLine = run_.lineno;
      t = next_symbol_token();
      continue;
    }
    if (t == Tok::kTypeName) {
      // <type>{...}: the value of a mid-rule action has this type.
      std::optional<std::string> type = tokenText_;
      if (next_token() != Tok::kLeftBrace) run_.fatal_error("a <type> in a rule must stand before an action");
      if (actionLast) add_generated_rule(current, actionType);
      midActionType_ = type;
      emit_action_case(current, positions);
      midActionType_.reset();
      actionType = std::move(type);
      actionLast = true;
      ++actions;
      ++positions;
      t = next_symbol_token();
      continue;
    }
    if (t == Tok::kIdentifier) {
      Symbol* symbol = symval_;
      const Tok following = next_token();
      push_back_token(following);
      symval_ = symbol;
      if (following == Tok::kColon) break;  // the name begins the next rule
      if (!firstRhs) firstRhs = symbol;
      if (actionLast) add_generated_rule(current, actionType);
      count_item();
      current.rhs.push_back(symbol);
      actionLast = false;
    } else {
      // Two actions in a row: the first runs as a mid-rule action.
      if (actionLast) add_generated_rule(current, actionType);
      actionType.reset();
      emit_action_case(current, positions);
      actionLast = true;
      ++actions;
    }
    ++positions;
    t = next_symbol_token();
  }
  if (emptyLine != 0 && firstRhs)
    run_.message_printf("%s:%d:  warning:  %%empty on a rule that is not empty\n", run_.displayName.c_str(),
                        emptyLine);

  if (t == Tok::kPrec) {
    next_symbol_token();
    current.precSym = symval_;
    t = next_token();
  }
  if (t == Tok::kGuard) {
    if (!semanticParser_) run_.fatal_error("%%guard present but %%semantic_parser not specified");
    emit_guard_case(current, positions);
    t = next_token();
  } else if (t == Tok::kLeftBrace) {
    if (actionLast) run_.fatal_error("two actions at end of one rule");
    emit_action_case(current, positions);
    t = next_token();
  } else if (actions == 0) {
    // The default action $$ = $1 only makes sense when both have one type.
    if (firstRhs && lhs->tag != firstRhs->tag) {
      run_.message_printf("%s:%d:  warning:  type clash ('%s' '%s') on default action\n", run_.displayName.c_str(),
                          run_.lineno, lhs->tag ? lhs->tag->c_str() : "",
                          firstRhs->tag ? firstRhs->tag->c_str() : "");
    } else if (!firstRhs && lhs->tag) {
      run_.message_printf("%s:%d:  warning: empty rule for typed nonterminal, and no action\n",
                          run_.displayName.c_str(), run_.lineno);
    }
  }
  if (t == Tok::kSemicolon) t = next_token();

  rules_.push_back(std::move(current));
  lastLhs_ = lhs;
  return t;
}

// "case N:", the line directive and the opening brace of one action or guard.
void Reader::write_case_heading(GenFile* out) {
  gf_printf(out, "\ncase %d:\n", nrules_);
  if (!run_.options.noLines) gf_printf(out, "#line %d \"%s\"\n", run_.lineno, run_.lineDirectiveName.c_str());
  gf_putc('{', out);
}

// Copies one element of action or guard text that begins with `c` and returns
// the character after it. Strings and comments pass unchanged; $ and @ references
// are translated.
int Reader::copy_element(GenFile* out, int c, const RuleRec& rule, int stackOffset, bool inGuard) {
  switch (c) {
    case '\n':
      gf_putc(c, out);
      ++run_.lineno;
      return getc();
    case '\'':
    case '"':
      copy_quoted(out, c);
      return getc();
    case '/':
      gf_putc(c, out);
      c = getc();
      if (c == '/') {
        gf_putc(c, out);
        return copy_line_comment_body(out, nullptr, false);
      }
      if (c != '*') return c;
      gf_putc(c, out);
      copy_comment_body(out, nullptr, "unterminated comment");
      return getc();
    case '$':
      return copy_value_reference(out, rule, stackOffset);
    case '@':
      return copy_location_reference(out, stackOffset, inGuard);
    default:
      gf_putc(c, out);
      return getc();
  }
}

// After '$': $$, $n, $-n, each optionally with an explicit <type>.
int Reader::copy_value_reference(GenFile* out, const RuleRec& rule, int stackOffset) {
  int c = getc();
  std::optional<std::string> explicitType;
  if (c == '<') {
    std::string type;
    for (c = getc(); c != '>' && c != -1; c = getc()) {
      if (type.size() >= kMaxTypeName) run_.fatal_errorf("type name too long (%d max)", kMaxTypeName);
      if (c == '\n') ++run_.lineno;
      type.push_back(static_cast<char>(c));
    }
    explicitType = std::move(type);
    c = getc();
  }

  if (c == '$') {
    gf_printf(out, "yyval");
    const std::optional<std::string>& type =
        explicitType ? explicitType : midActionType_ ? midActionType_ : rule.lhs->tag;
    if (type)
      gf_printf(out, ".%s", type->c_str());
    else if (unionSeen_)
      run_.message_printf("%s:%d:  warning:  $$ of '%s' has no declared type.\n", run_.displayName.c_str(),
                          run_.lineno, rule.lhs->name.c_str());
    return getc();
  }

  if (isDigit(c) || c == '-') {
    const bool negative = c == '-';
    if (negative) c = getc();
    int n = accumulate_digits(c);
    if (negative) n = -n;
    gf_printf(out, "yyvsp[%lld]", static_cast<long long>(n) - stackOffset);
    const std::optional<std::string>* type = &explicitType;
    if (!explicitType && n > 0) {
      if (static_cast<std::size_t>(n) > rule.rhs.size()) run_.fatal_error("invalid $ value");
      type = &rule.rhs[static_cast<std::size_t>(n) - 1]->tag;
    }
    if (*type)
      gf_printf(out, ".%s", (*type)->c_str());
    else if (unionSeen_)
      run_.message_printf("%s:%d:  warning:  $%d of '%s' has no declared type.\n", run_.displayName.c_str(),
                          run_.lineno, n, rule.lhs->name.c_str());
    return c;
  }

  // At the end of input the enclosing action or guard reports what is missing.
  if (c == -1) return c;
  run_.fatal_errorf("$%c is invalid", c);
}

// After '@': @n or @-n, or in an action @$, the location of the rule's result.
int Reader::copy_location_reference(GenFile* out, int stackOffset, bool inGuard) {
  int c = getc();
  if (c == '$' && !inGuard) {
    gf_printf(out, "yyloc");
    run_.runtime.locations = true;
    run_.runtime.presentDay = true;
    return getc();
  }
  if (isDigit(c) || c == '-') {
    const bool negative = c == '-';
    if (negative) c = getc();
    int n = accumulate_digits(c);
    if (negative) n = -n;
    gf_printf(out, "yylsp[%lld]", static_cast<long long>(n) - stackOffset);
    locationsUsed_ = true;
    return c;
  }
  if (!inGuard) run_.fatal_error("invalid @-construct");
  if (c == -1) return c;
  run_.fatal_errorf("@%c is invalid", c);
}

// The action text from after its '{' to the matching '}' becomes one case.
void Reader::emit_action_case(const RuleRec& rule, int stackOffset) {
  GenFile* out = run_.actionText;
  write_case_heading(out);
  actionsCopied_ = true;
  const int offset = semanticParser_ ? 0 : stackOffset;
  int depth = 0;
  int c = getc();
  for (;;) {
    if (c == -1) run_.fatal_error("unmatched '{'");
    if (c == '}' && depth == 0) break;
    if (c == '{' || c == '}') {
      depth += c == '{' ? 1 : -1;
      gf_putc(c, out);
      c = getc();
    } else {
      c = copy_element(out, c, rule, offset, false);
    }
  }
  gf_printf(out, ";\n    break;}");
}

// A guard runs to a ';' outside braces, or through the '}' that closes its first
// '{'. An action may follow it directly.
void Reader::emit_guard_case(const RuleRec& rule, int stackOffset) {
  GenFile* out = run_.guardFile;
  write_case_heading(out);
  guardsCopied_ = true;
  bool braceSeen = false;
  int depth = 0;
  int c = getc();
  for (;;) {
    if (c == ';' && !braceSeen) break;
    if (c == -1) run_.fatal_error("unterminated %%guard clause");
    if (c == '{') {
      braceSeen = true;
      ++depth;
      gf_putc(c, out);
      c = getc();
    } else if (c == '}') {
      if (depth == 0) run_.fatal_error("unmatched right brace ('}')");
      gf_putc(c, out);
      if (--depth == 0) break;
      c = getc();
    } else {
      c = copy_element(out, c, rule, 0, true);
    }
  }
  gf_printf(out, ";\n    break;}");

  c = skip_blanks();
  if (c == '{') {
    emit_action_case(rule, stackOffset);
  } else if (c == '=') {
    c = getc();
    if (c == '{')
      emit_action_case(rule, stackOffset);
    else if (c == '\n')
      ++run_.lineno;
  } else {
    ungetc();
  }
}

void Reader::check_rules() {
  if (nsyms_ > kMaxTableSize)
    run_.fatal_errorf("too many symbols (tokens plus nonterminals); maximum %d", kMaxTableSize);
  if (nrules_ == 0) run_.fatal_error("no input grammar");
  // A program that gives the value type itself (typedef union { ... } YYSTYPE;)
  // gets no macro over it.
  if (!unionSeen_ && !program_declares_type(run_, "YYSTYPE"))
    write_decl_and_header("#ifndef YYSTYPE\n#define YYSTYPE int\n#endif\n");
  for (Symbol& s : symbols_) {
    if (s.cls != SymbolClass::kUndecided) continue;
    run_.message_printf("symbol %s used, not defined as token, and no rules for it\n", s.name.c_str());
    run_.failure = 1;
    make_nonterminal(&s);
  }
  ntokens_ = nsyms_ - nvars_;
}

void Reader::build_tables() {
  Grammar& g = run_.grammar;
  const std::size_t ruleEntries = static_cast<std::size_t>(nrules_) + 1;
  g.ritem.assign(static_cast<std::size_t>(nitems_) + 1, 0);
  g.rlhs.assign(ruleEntries, 0);
  g.rrhs.assign(ruleEntries, 0);
  g.rprec.assign(ruleEntries, 0);
  g.rassoc.assign(ruleEntries, 0);
  g.rprecsym.assign(ruleEntries, 0);

  std::size_t item = 0;
  std::size_t ruleno = 1;
  for (const RuleRec& rule : rules_) {
    g.rlhs[ruleno] = static_cast<std::int16_t>(rule.lhs->number);
    g.rrhs[ruleno] = static_cast<std::int16_t>(item);
    for (const Symbol* symbol : rule.rhs) {
      g.ritem[item++] = static_cast<std::int16_t>(symbol->number);
      if (symbol->cls == SymbolClass::kToken) {
        g.rprec[ruleno] = static_cast<std::int16_t>(symbol->prec);
        g.rassoc[ruleno] = static_cast<std::int16_t>(symbol->assoc);
      }
    }
    if (rule.precSym) {
      g.rprec[ruleno] = static_cast<std::int16_t>(rule.precSym->prec);
      g.rassoc[ruleno] = static_cast<std::int16_t>(rule.precSym->assoc);
      g.rprecsym[ruleno] = static_cast<std::int16_t>(rule.precSym->number);
    }
    g.ritem[item++] = static_cast<std::int16_t>(-static_cast<int>(ruleno));
    ++ruleno;
  }
  if (item != static_cast<std::size_t>(nitems_) || ruleno != ruleEntries) run_.internal_error("build_tables");
  g.ritem[item] = 0;
  g.rline = rline_;
}

}  // namespace VerezAdavo::reader
