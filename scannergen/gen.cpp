// Scanner code generation: the text between the skeleton's sections.
//
// In:  the DFA (states, accepting information, NUL table), the packed tables of
//      the chosen mode, the rules and start conditions, the action text and the
//      feature flags of the run.
// Out: the scanner file: skeleton section k followed by insert k for k = 2..14
//      (insert 1 is written while reading; with -f the full transition table is
//      added to it during the DFA construction), then the user code.
//
// The skeleton and the inserts form one contract: the inserts use the
// skeleton's variables, labels and macros (yy_cp, yy_bp, yy_c_buf_p,
// yy_hold_char, yy_find_action, YY_DO_BEFORE_ACTION, ...), and the skeleton
// relies on the inserts for the tables, the matching loop, the rule-finding
// code and the actions.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "phases.h"

namespace VeduDaviz {

namespace {

using yarel::format;

constexpr int kShortLimit = 32766;  // beyond this, an entry needs a long

std::size_t at(int index) { return static_cast<std::size_t>(index); }

class ScannerWriter {
 public:
  explicit ScannerWriter(Run& run)
      : run_(run),
        o_(run.options),
        dfa_(run.dfa),
        c_(run.compression),
        R_(run.nfa.ruleCount),
        D_(run.dfa.stateCount),
        E_(run.classes.ecCount),
        nulEc_(run.classes.nul_ec),
        jam_(run.compression.jamState),
        compressed_(!run.options.fullTable && !run.options.fullSpeed) {}

  void write();

 private:
  // ---- Line writers. ----
  std::string indent() const;
  // Indentation, the text and a line end; a text that ends in a line end of its
  // own is followed by an empty line, as the inserts are defined.
  void line(std::string_view text);
  void line(int level, std::string_view text) {
    level_ = level;
    line(text);
  }
  void raw(std::string_view text);
  void empty() { run_.out("\n"); }

  // ---- Numeric tables. ----
  void header(const char* type, const char* name, int size);
  void number(int value) { run_.write_number(value); }
  void close() { run_.data_end(); }

  // ---- Inserts. ----
  void doBeforeAction();
  void declarations();
  void compressedTables();
  void fullTableTables();
  void fullSpeedTables();
  void acceptTable(std::vector<int>& acceptValue);
  void equivalenceTable();
  void metaTable();
  void yymoreSetup();
  void runTimeChoices();
  void actions();

  // ---- Code fragments at base level b. ----
  bool backsUp() const { return !run_.reject_used && dfa_.backtrackingStates > 0; }
  void save(int b);
  void compressedStep(const std::string& map, int b);
  void next(bool nul, int b);
  void match(int b);
  void find(int b);
  void start(int b);
  void backupCase();
  void nulTrans(int b);
  void debug();

  Run& run_;
  const Options& o_;
  Dfa& dfa_;
  Compression& c_;
  const int R_;  // the default rule's number; YY_END_OF_BUFFER is R + 1
  const int D_;
  const int E_;
  const int nulEc_;
  const int jam_;
  const bool compressed_;
  int level_ = 0;
};

std::string ScannerWriter::indent() const {
  const int columns = level_ * 4;
  return std::string(at(columns / 8), '\t') + std::string(at(columns % 8), ' ');
}

void ScannerWriter::line(std::string_view text) { code_text(run_, indent() + std::string(text) + "\n"); }

void ScannerWriter::raw(std::string_view text) { code_text(run_, std::string(text) + "\n"); }

void ScannerWriter::header(const char* type, const char* name, int size) {
  run_.outf("static const %s %s[%d] =\n    {   0,\n", type, name, size);
}

// ---------------------------------------------------------------------------
// Code fragments

void ScannerWriter::save(int b) {
  if (!backsUp()) return;
  line(b, o_.fullSpeed ? "if ( yy_current_state[-1].yy_nxt )" : "if ( yy_accept[yy_current_state] )");
  line(b + 1, "{");
  line("yy_last_accepting_state = yy_current_state;");
  line("yy_last_accepting_cpos = yy_cp;");
  line("}");
}

void ScannerWriter::compressedStep(const std::string& map, int b) {
  line(b, "register YY_CHAR yy_c = " + map + ";");
  save(b);
  line(b, "while ( yy_chk[yy_base[yy_current_state] + yy_c] != yy_current_state )");
  line(b + 1, "{");
  line("yy_current_state = yy_def[yy_current_state];");
  if (o_.metaEquivalenceClasses) {
    // Only templates (numbered from D + 2) are stored over meta classes.
    line(format("if ( yy_current_state >= %d )\n", D_ + 2));
    line(b + 2, "yy_c = yy_meta[yy_c];");
  }
  line(b + 1, "}");
  line(b, "yy_current_state = yy_nxt[yy_base[yy_current_state] + yy_c];");
}

void ScannerWriter::next(bool nul, int b) {
  if (o_.directCode) {
    save(b);
    line(b, "yy_current_state = yy_direct_step( yy_current_state, *yy_cp );");
    return;
  }
  std::string map = o_.equivalenceClasses ? "yy_ec[*yy_cp]" : "*yy_cp";
  const bool nulTable = nul && dfa_.nulTable;
  if (nul && !dfa_.nulTable)
    map = o_.equivalenceClasses ? format("(*yy_cp ? yy_ec[*yy_cp] : %d)", nulEc_)
                                : format("(*yy_cp ? *yy_cp : %d)", nulEc_);
  int stepLevel = b;
  if (nulTable) {
    if (compressed_) save(b);
    line(b, "if ( *yy_cp )");
    line(b + 1, "{");
    stepLevel = b + 1;
  }
  if (o_.fullTable)
    line(stepLevel, "yy_current_state = yy_nxt[yy_current_state][" + map + "];");
  else if (o_.fullSpeed)
    line(stepLevel, "yy_current_state += yy_current_state[" + map + "].yy_nxt;");
  else
    compressedStep(map, stepLevel);
  if (nulTable) {
    line(b + 1, "}");
    line(b, "else");
    line(b + 1, "yy_current_state = yy_NUL_trans[yy_current_state];");
  }
  if (!compressed_) save(b);
  if (run_.reject_used) line(b, "*yy_state_ptr++ = yy_current_state;");
}

void ScannerWriter::match(int b) {
  if (o_.directCode) {
    write_direct_matching(run_);
    return;
  }
  const std::string map = o_.equivalenceClasses ? "yy_ec[*yy_cp]" : "*yy_cp";
  const std::string map2 = o_.equivalenceClasses ? "yy_ec[*++yy_cp]" : "*++yy_cp";
  const bool backtracking = dfa_.backtrackingStates > 0;
  if (o_.fullTable) {
    line(b, "while ( (yy_current_state = yy_nxt[yy_current_state][" + map + "]) > 0 )");
    if (backtracking) {
      line(b + 1, "{");
      save(b + 1);
      empty();
    }
    line(b + 1, "++yy_cp;");
    if (backtracking) line(b + 1, "}");
    empty();
    line(b, "yy_current_state = -yy_current_state;");
  } else if (o_.fullSpeed) {
    line(b, "{");
    line(b, "register const struct yy_trans_info *yy_trans_info;\n");
    line(b, "register YY_CHAR yy_c;\n");
    line(b, "for ( yy_c = " + map + ";");
    line(b, "      (yy_trans_info = &yy_current_state[yy_c])->yy_verify == yy_c;");
    line(b, "      yy_c = " + map2 + " )");
    if (backtracking) line(b + 1, "{");
    line(b + 1, "yy_current_state += yy_trans_info->yy_nxt;");
    if (backtracking) {
      empty();
      save(b + 1);
      line(b + 1, "}");
    }
    line(b, "}");
  } else {
    line(b, "do");
    line(b + 1, "{");
    next(false, b + 1);
    line(b + 1, "++yy_cp;");
    line(b + 1, "}");
    if (o_.interactive)
      line(b, format("while ( yy_base[yy_current_state] != %d );\n", c_.jamBase));
    else
      line(b, format("while ( yy_current_state != %d );\n", jam_));
    if (!run_.reject_used && !o_.interactive) {
      line(b, "yy_cp = yy_last_accepting_cpos;");
      line(b, "yy_current_state = yy_last_accepting_state;");
    }
  }
}

void ScannerWriter::find(int b) {
  if (o_.fullSpeed) {
    line(b, "yy_act = yy_current_state[-1].yy_nxt;");
    return;
  }
  if (o_.fullTable || !run_.reject_used) {
    line(b, "yy_act = yy_accept[yy_current_state];");
    // Direct code knows the rule where the match ends and comes in here.
    if (o_.directCode) raw("yy_direct_act:");
    return;
  }
  line(b, "yy_current_state = *--yy_state_ptr;");
  line(b, "yy_lp = yy_accept[yy_current_state];");
  raw("find_rule: /* we branch to this label when backtracking */");
  line(b, "for ( ; ; ) /* until we find what rule we matched */");
  line(b + 1, "{");
  line("if ( yy_lp && yy_lp < yy_accept[yy_current_state + 1] )");
  line(b + 2, "{");
  line("yy_act = yy_acclist[yy_lp];");
  if (run_.var_trail_rules) {
    line(b + 2, "if ( yy_act & YY_TRAILING_HEAD_MASK ||");
    line("     yy_looking_for_trail_begin )");
    line(b + 3, "{");
    line("if ( yy_act == yy_looking_for_trail_begin )");
    line(b + 4, "{");
    line("yy_looking_for_trail_begin = 0;");
    line("yy_act &= ~YY_TRAILING_HEAD_MASK;");
    line("break;");
    line("}");
    line(b + 3, "}");
    line(b + 2, "else if ( yy_act & YY_TRAILING_MASK )");
    line(b + 3, "{");
    line("yy_looking_for_trail_begin = yy_act & ~YY_TRAILING_MASK;");
    line("yy_looking_for_trail_begin |= YY_TRAILING_HEAD_MASK;");
    if (run_.real_reject) {
      // The whole match is remembered so that REJECT can restart from it.
      line("yy_full_match = yy_cp;");
      line("yy_full_state = yy_state_ptr;");
      line("yy_full_lp = yy_lp;");
    }
    line(b + 3, "}");
    line(b + 2, "else");
    line(b + 3, "{");
    line("yy_full_match = yy_cp;");
    line("yy_full_state = yy_state_ptr;");
    line("yy_full_lp = yy_lp;");
    line("break;");
    line("}");
    line(b + 2, "++yy_lp;");
    line("goto find_rule;");
  } else {
    line(b + 3, "{");
    line("yy_full_match = yy_cp;");
    line("break;");
    line("}");
  }
  line(b + 2, "}");
  line(b + 1, "--yy_cp;");
  line("yy_current_state = *--yy_state_ptr;");
  line("yy_lp = yy_accept[yy_current_state];");
  line("}");
}

void ScannerWriter::start(int b) {
  if (o_.fullSpeed) {
    line(b, format("yy_current_state = yy_start_state_list[yy_start%s];",
                   run_.caret_used ? " + (yy_bp[-1] == '\\n' ? 1 : 0)" : ""));
    return;
  }
  line(b, "yy_current_state = yy_start;");
  if (run_.caret_used) {
    line(b, "if ( yy_bp[-1] == '\\n' )");
    line(b + 1, "++yy_current_state;");
  }
  if (run_.reject_used) {
    line(b, "yy_state_ptr = yy_state_buf;");
    line(b, "*yy_state_ptr++ = yy_current_state;");
  }
}

void ScannerWriter::backupCase() {
  if (!backsUp()) return;
  level_ = 3;
  line("case 0: /* must backtrack */");
  line("/* undo the effects of YY_DO_BEFORE_ACTION */");
  line("*yy_cp = yy_hold_char;");
  line(compressed_ ? "yy_cp = yy_last_accepting_cpos;" : "yy_cp = yy_last_accepting_cpos + 1;");
  line("yy_current_state = yy_last_accepting_state;");
  line("goto yy_find_action;");
  empty();
  level_ = 0;
}

void ScannerWriter::nulTrans(int b) {
  const bool backUp = backsUp();
  if (backUp) {
    line(b, "register YY_CHAR *yy_cp = yy_c_buf_p;");
    empty();
  }
  if (o_.directCode) {
    save(b);
    line(b, "yy_current_state = yy_direct_step( yy_current_state, 0 );");
    line(b, "yy_is_jam = (yy_current_state == 0);");
  } else if (dfa_.nulTable) {
    // The state before the NUL is remembered before the NUL table moves on, as
    // the compressed step would; without it a match ending at a NUL that jams
    // would be cut back to an earlier accepting state.
    if (compressed_) save(b);
    line(b, "yy_current_state = yy_NUL_trans[yy_current_state];");
    // The state stack of REJECT keeps one state per character, the NUL's too.
    if (compressed_ && run_.reject_used) line(b, "*yy_state_ptr++ = yy_current_state;");
    line(b, "yy_is_jam = (yy_current_state == 0);");
  } else if (o_.fullTable) {
    line(b, format("yy_current_state = yy_nxt[yy_current_state][%d];\n", nulEc_));
    line(b, "yy_is_jam = (yy_current_state <= 0);");
  } else if (o_.fullSpeed) {
    line(b, format("register int yy_c = %d;\n", nulEc_));
    line(b, "register const struct yy_trans_info *yy_trans_info;\n");
    line(b, "yy_trans_info = &yy_current_state[yy_c];");
    line(b, "yy_current_state += yy_trans_info->yy_nxt;");
    line(b, "yy_is_jam = (yy_trans_info->yy_verify != yy_c);");
  } else {
    compressedStep(std::to_string(nulEc_), b);
    if (run_.reject_used) line(b, "*yy_state_ptr++ = yy_current_state;");
    // Only the jam state jams: a state without transitions of its own, which
    // ends the interactive matching loop, is a proper target of a NUL.
    line(b, format("yy_is_jam = (yy_current_state == %d);\n", jam_));
  }
  if (!compressed_ && backUp) {
    empty();
    line(b, "if ( ! yy_is_jam )");
    line(b + 1, "{");
    save(b + 1);
    line(b + 1, "}");
  }
}

void ScannerWriter::debug() {
  line(2, "if ( yy_zededod_debug )");
  line(3, "{");
  line("if ( yy_act == 0 )");
  line(4, "fprintf( stderr, \"--scanner backtracking\\n\" );");
  line(3, format("else if ( yy_act < %d )\n", R_));
  line(4, "fprintf( stderr, \"--accepting rule at line %d (\\\"%s\\\")\\n\",");
  line("         yy_rule_linenum[yy_act], yytext );");
  line(3, format("else if ( yy_act == %d )\n", R_));
  line(4, "fprintf( stderr, \"--accepting default rule (\\\"%s\\\")\\n\",");
  line("         yytext );");
  line(3, format("else if ( yy_act == %d )\n", R_ + 1));
  line(4, "fprintf( stderr, \"--(end of buffer or a NUL)\\n\" );");
  line(3, "else\n");
  line(4, "fprintf( stderr, \"--EOF\\n\" );");
  line(3, "}");
}

// ---------------------------------------------------------------------------
// Inserts

void ScannerWriter::doBeforeAction() {
  if (run_.yymore_used) {
    line(2, "yytext -= yy_more_len; \\");
    line("yyleng = (int) (yy_cp - (YY_CHAR *) yytext); \\");
  } else {
    line(2, "yyleng = yy_cp - yy_bp; \\");
  }
}

void ScannerWriter::equivalenceTable() {
  const int size = o_.charsetSize;
  const std::vector<int>& ec_of = run_.classes.ec_of;
  // Upper-case letters never reach a pattern under -i; they scan as their
  // lower-case letters.
  const auto classOf = [&](int code) {
    if (o_.caseInsensitive && code >= 'A' && code <= 'Z') code += 'a' - 'A';
    return std::abs(ec_of[at(code)]);
  };
  header(E_ < size ? "YY_CHAR" : "short", "yy_ec", size);
  for (int code = 1; code < size; ++code) number(classOf(code));
  close();
  if (o_.trace) {
    run_.message_text("\n\nEquivalence Classes:\n\n");
    const int rows = size / 8;
    for (int j = 0; j < rows; ++j) {
      std::string text;
      for (int i = j; i < size; i += rows) text += format("%4s = %-2d", readable_form(i).c_str(), classOf(i)) + " ";
      run_.message_text(text + "\n");
    }
  }
}

void ScannerWriter::metaTable() {
  header("YY_CHAR", "yy_meta", E_ + 1);
  for (int i = 1; i <= E_; ++i) number(std::abs(c_.metaPrev[at(i)]));
  close();
  if (o_.trace) {
    run_.message_text("\n\nMeta-Equivalence Classes:\n");
    for (int i = 1; i <= E_; ++i) run_.message("%d = %d\n", i, std::abs(c_.metaPrev[at(i)]));
  }
}

// The yy_accept values of states 1..D and of the jam state; with REJECT the
// accepting lists go to yy_acclist and the values index into it.
void ScannerWriter::acceptTable(std::vector<int>& acceptValue) {
  acceptValue.assign(at(D_) + 2, 0);
  if (run_.reject_used) {
    std::vector<std::vector<int>>& sets = dfa_.acceptSets;
    if (dfa_.eobState != 0) sets[at(dfa_.eobState)] = {R_ + 1};
    int total = 0;
    for (int d = 1; d <= D_; ++d) total += static_cast<int>(sets[at(d)].size());
    std::vector<int> acclist;
    acclist.reserve(at(total));
    int index = 1;
    for (int d = 1; d <= D_; ++d) {
      acceptValue[at(d)] = index;
      const std::vector<int>& set = sets[at(d)];
      std::string trace;
      for (std::size_t j = 0; j < set.size(); ++j) {
        int number = set[j];
        if (run_.var_trail_rules && !(number & kTrailingHeadMark) && number >= 1 && number <= R_ &&
            run_.nfa.rule_kind[at(number)] == 1)
          number |= kTrailingMark;
        acclist.push_back(number);
        ++index;
        if (o_.trace) trace += format("[%d]", set[j]) + (j + 1 < set.size() ? ", " : "\n");
      }
      if (o_.trace && !set.empty()) run_.message_text(format("state # %d accepts: ", d) + trace);
    }
    acceptValue[at(D_ + 1)] = index;
    header(table_integer_type(acclist), "yy_acclist", std::max(total, 1) + 1);
    for (const int number : acclist) this->number(number);
    close();
  } else {
    for (int d = 1; d <= D_; ++d) {
      acceptValue[at(d)] = d == dfa_.eobState ? R_ + 1 : dfa_.acceptRule[at(d)];
      if (o_.trace && acceptValue[at(d)] != 0) run_.message("state # %d accepts: [%d]\n", d, acceptValue[at(d)]);
    }
  }
}

void ScannerWriter::compressedTables() {
  std::vector<int> acceptValue;
  acceptTable(acceptValue);

  const bool reject = run_.reject_used;
  // With REJECT the values index yy_acclist, which can outgrow a short.
  header(table_integer_type(acceptValue), "yy_accept", reject ? D_ + 3 : D_ + 2);
  for (int d = 1; d <= D_ + 1; ++d) number(acceptValue[at(d)]);
  if (reject) number(acceptValue[at(D_ + 1)]);
  close();

  if (o_.equivalenceClasses) equivalenceTable();
  if (o_.metaEquivalenceClasses) metaTable();

  // Every template but the jam row; their entries follow the jam state's.
  const int templates = c_.templateCount - 1;
  const int entries = D_ + c_.templateCount;
  const auto baseOf = [&](int index) { return c_.base[at(index)] == kJamMarker ? c_.jamBase : c_.base[at(index)]; };
  const auto defOf = [&](int index) {
    const int deflink = c_.def[at(index)];
    if (deflink == kJamMarker) return jam_;
    if (deflink < 0) {
      ++c_.templateUses;
      return D_ - deflink + 1;
    }
    return deflink;
  };
  // Each table is collected first: its type follows from its values.
  std::vector<int> values;
  values.reserve(at(std::max(entries, c_.tableEnd)));
  const auto writeTable = [&](const char* name, int size) {
    header(table_integer_type(values), name, size);
    for (const int value : values) number(value);
    close();
    values.clear();
  };
  for (int d = 1; d <= D_; ++d) values.push_back(baseOf(d));
  values.push_back(c_.base[at(jam_)]);
  for (int k = 1; k <= templates; ++k) values.push_back(baseOf(D_ + 1 + k));
  writeTable("yy_base", entries + 1);

  for (int d = 1; d <= D_; ++d) values.push_back(defOf(d));
  values.push_back(c_.def[at(jam_)]);
  for (int k = 1; k <= templates; ++k) values.push_back(defOf(D_ + 1 + k));
  writeTable("yy_def", entries + 1);

  for (int p = 1; p <= c_.tableEnd; ++p)
    values.push_back(c_.nxt[at(p)] == 0 || c_.chk[at(p)] == 0 ? jam_ : c_.nxt[at(p)]);
  writeTable("yy_nxt", c_.tableEnd + 1);

  for (int p = 1; p <= c_.tableEnd; ++p) {
    if (c_.chk[at(p)] == 0) ++c_.emptyEntries;
    values.push_back(c_.chk[at(p)]);
  }
  writeTable("yy_chk", c_.tableEnd + 1);
}

void ScannerWriter::fullTableTables() {
  std::vector<int> acceptValue(at(D_) + 1, 0);
  for (int d = 1; d <= D_; ++d) {
    acceptValue[at(d)] = d == dfa_.eobState ? R_ + 1 : dfa_.acceptRule[at(d)];
    if (o_.trace && acceptValue[at(d)] != 0) run_.message("state # %d accepts: [%d]\n", d, acceptValue[at(d)]);
  }
  header(table_integer_type(acceptValue), "yy_accept", D_ + 1);
  for (int d = 1; d <= D_; ++d) number(acceptValue[at(d)]);
  close();
  if (o_.equivalenceClasses) equivalenceTable();
}

void ScannerWriter::fullSpeedTables() {
  std::vector<int>& nxt = c_.nxt;
  std::vector<int>& chk = c_.chk;
  const int tableEnd = c_.tableEnd;
  // The end-of-buffer state: an action number and a transition slot, and
  // nothing a character can verify.
  c_.base.resize(std::max(c_.base.size(), at(D_) + 2));
  const int J = D_ + 1;
  c_.base[at(J)] = tableEnd + 2;
  const int needed = tableEnd + E_ + 3;
  if (at(needed) > chk.size()) {
    run_.reallocate_array(nxt, needed);
    run_.reallocate_array(chk, needed);
  }
  nxt[at(tableEnd + 1)] = R_ + 1;
  chk[at(tableEnd + 1)] = E_ + 1;
  chk[at(tableEnd + 2)] = 1;
  nxt[at(tableEnd + 2)] = 0;
  constexpr int kEobPosition = -1;
  constexpr int kActionPosition = -2;
  for (int i = 0; i <= D_; ++i) {
    const int position = c_.base[at(i)];
    chk[at(position)] = kEobPosition;
    chk[at(position - 1)] = kActionPosition;
    nxt[at(position - 1)] = i == 0 ? 0 : dfa_.acceptRule[at(i)];
  }

  // The end-of-buffer state is entered on a NUL and then indexed with the
  // character after it, so the table reaches a class count beyond its slots.
  run_.outf("static const struct yy_trans_info yy_transition[%d] =\n", tableEnd + E_ + 3);
  run_.out("    {\n");
  for (int p = 0; p <= tableEnd; ++p) {
    if (chk[at(p)] == kEobPosition)
      run_.write_pair(0, c_.base[at(J)] - p);
    else if (chk[at(p)] == kActionPosition)
      run_.write_pair(0, nxt[at(p)]);
    else if (chk[at(p)] == 0 || chk[at(p)] > E_)
      run_.write_pair(0, 0);
    else
      run_.write_pair(chk[at(p)], c_.base[at(nxt[at(p)])] - (p - chk[at(p)]));
  }
  run_.write_pair(chk[at(tableEnd + 1)], nxt[at(tableEnd + 1)]);
  run_.write_pair(chk[at(tableEnd + 2)], nxt[at(tableEnd + 2)]);
  run_.out("    };\n");
  run_.out("\n");

  const int S = run_.classes.startConditionCount;
  run_.outf("static const struct yy_trans_info *yy_start_state_list[%d] =\n", 2 * S + 1);
  run_.out("    {\n");
  for (int i = 0; i <= 2 * S; ++i) run_.outf("    &yy_transition[%d],\n", c_.base[at(i)]);
  close();

  if (o_.equivalenceClasses) equivalenceTable();
}

void ScannerWriter::declarations() {
  run_.outf("#define YY_END_OF_BUFFER %d\n", R_ + 1);
  // A reentrant scanner's object has named the state type already.
  const bool reentrant = run_.form.reentrant;
  if (o_.directCode) {
    write_direct_declarations(run_);  // the state type, yy_accept and the step function
  } else if (o_.fullSpeed) {
    line(0, "struct yy_trans_info");
    line(1, "{");
    line("short yy_verify;");
    line(c_.tableEnd + E_ + 1 > kShortLimit ? "long yy_nxt;" : "short yy_nxt;");
    line("};");
    if (!reentrant) line(0, "typedef const struct yy_trans_info *yy_state_type;");
  } else if (!reentrant) {
    line(0, "typedef int yy_state_type;");
  }

  if (o_.fullTable)
    fullTableTables();
  else if (o_.fullSpeed)
    fullSpeedTables();
  else if (!o_.directCode)
    compressedTables();

  // The variables below are fields of a reentrant scanner's object.
  if (dfa_.backtrackingStates > 0 && !reentrant) {
    line(0, "static yy_state_type yy_last_accepting_state;");
    line(0, "static YY_CHAR *yy_last_accepting_cpos;\n");
  }
  if (o_.directCode) write_direct_parts(run_);

  if (dfa_.nulTable) {
    header("yy_state_type", "yy_NUL_trans", D_ + 1);
    for (int d = 1; d <= D_; ++d) number(dfa_.nullTransitions[at(d)]);
    close();
  }

  if (o_.debug) {
    if (!reentrant) {
      line(0, "extern int yy_zededod_debug;");
      line(0, "int yy_zededod_debug = 1;\n");
    }
    int longest = 0;
    for (int r = 1; r < R_; ++r) longest = std::max(longest, run_.nfa.rule_line[at(r)]);
    header(longest > kShortLimit ? "long int" : "short int", "yy_rule_linenum", R_);
    for (int r = 1; r < R_; ++r) number(run_.nfa.rule_line[at(r)]);
    close();
  }

  if (run_.reject_used) {
    if (!reentrant) {
      raw("static yy_state_type yy_state_buf[YY_BUF_SIZE + 2], *yy_state_ptr;");
      raw("static YY_CHAR *yy_full_match;");
      raw("static int yy_lp;");
    }
    if (run_.var_trail_rules) {
      if (!reentrant) {
        raw("static int yy_looking_for_trail_begin = 0;");
        raw("static int yy_full_lp;");
        raw("static int *yy_full_state;");
      }
      raw(format("#define YY_TRAILING_MASK 0x%x\n", kTrailingMark));
      raw(format("#define YY_TRAILING_HEAD_MASK 0x%x\n", kTrailingHeadMark));
    }
    raw("#define REJECT \\");
    raw("{ \\");
    raw("*yy_cp = yy_hold_char; /* undo effects of setting up yytext */ \\");
    raw("yy_cp = yy_full_match; /* restore poss. backed-over text */ \\");
    if (run_.var_trail_rules) {
      raw("yy_lp = yy_full_lp; /* restore orig. accepting pos. */ \\");
      raw("yy_state_ptr = yy_full_state; /* restore orig. state */ \\");
      raw("yy_current_state = *yy_state_ptr; /* restore curr. state */ \\");
    }
    raw("++yy_lp; \\");
    raw("goto find_rule; \\");
    raw("}");
  } else {
    raw("/* the intent behind this definition is that it'll catch");
    raw(" * any uses of REJECT which zededod missed");
    raw(" */");
    raw("#define REJECT reject_used_but_not_detected");
  }

  if (run_.yymore_used) {
    if (!reentrant) {
      line(0, "static int yy_more_flag = 0;");
      line(0, "static int yy_doing_yy_more = 0;");
      line(0, "static int yy_more_len = 0;");
    }
    line(0, "#define yymore() { yy_more_flag = 1; }");
    line(0, "#define YY_MORE_ADJ (yy_doing_yy_more ? yy_more_len : 0)");
  } else {
    line(0, "#define yymore() yymore_used_but_not_detected");
    line(0, "#define YY_MORE_ADJ 0");
  }

  runTimeChoices();
}

// What the skeleton's run-time provides follows what the program uses: its own
// yywrap(), a line counter, and a buffer of fixed size where REJECT keeps a
// state per character.
void ScannerWriter::runTimeChoices() {
  if (run_.yywrap_mentioned) raw(run_.yywrap_static ? "#define YY_PROGRAM_YYWRAP static" : "#define YY_PROGRAM_YYWRAP extern");
  if (run_.yylineno_used) raw("#define YY_COUNT_LINES");
  if (run_.reject_used) raw("#define YY_REJECT_STATES");
}

void ScannerWriter::yymoreSetup() {
  if (!run_.yymore_used) return;
  line(2, "yy_more_len = 0;");
  line("yy_doing_yy_more = yy_more_flag;");
  line("if ( yy_doing_yy_more )");
  line(3, "{");
  line("yy_more_len = yyleng;");
  line("yy_more_flag = 0;");
  line("}");
}

void ScannerWriter::actions() {
  level_ = 3;
  backupCase();
  run_.action_text_copy();
  bool any = false;
  const Classes& classes = run_.classes;
  for (int s = 1; s <= classes.startConditionCount; ++s) {
    const StartCondition& condition = classes.startConditions[at(s)];
    if (condition.has_eof_action) continue;
    line("case YY_STATE_EOF(" + condition.name + "):");
    any = true;
  }
  if (any) {
    ++level_;
    line("yyterminate();");
    --level_;
  }
}

void ScannerWriter::write() {
  // Compressed tables always back up: the last accepting state is needed to
  // recover from running into the jam state.
  if (compressed_) ++dfa_.backtrackingStates;

  if (o_.directCode) {
    // After the program's definitions, which may set them: larger reads than
    // the table modes', since with the automaton as code the system's reads
    // are a good part of what is left of a scanner's time.
    raw("/* Direct code reads in larger steps than the tables. */");
    raw("#ifndef YY_BUF_SIZE");
    raw("#define YY_BUF_SIZE 131072");
    raw("#endif");
    raw("#ifndef YY_READ_BUF_SIZE");
    raw("#define YY_READ_BUF_SIZE 65536");
    raw("#endif");
  }
  run_.skeleton_section_copy();  // 2
  doBeforeAction();
  run_.skeleton_section_copy();  // 3
  declarations();
  run_.skeleton_section_copy();  // 4
  run_.action_text_copy();       // the section-2 prolog
  if (run_.form.pointer) {
    // yylval and yylloc name what yylex() was given.
    line(1, "yylval_r = yylval_param;");
    if (run_.form.location) line(1, "yylloc_r = yylloc_param;");
  }
  run_.skeleton_section_copy();  // 5
  yymoreSetup();
  run_.skeleton_section_copy();  // 6
  start(2);
  if (o_.directCode) write_direct_entry(run_);
  raw("yy_match:");
  match(2);
  run_.skeleton_section_copy();  // 7
  find(2);
  run_.skeleton_section_copy();  // 8
  if (o_.debug) debug();
  run_.skeleton_section_copy();  // 9
  actions();
  run_.skeleton_section_copy();  // 10
  level_ = 7;
  if (!compressed_) {
    line("yy_cp = yy_c_buf_p;");
  } else if (!run_.reject_used) {
    // Back to the last accepting state: the NUL jammed, and the state before it
    // was remembered when it accepted.
    line("yy_cp = yy_last_accepting_cpos;");
    line("yy_current_state = yy_last_accepting_state;");
  }
  run_.skeleton_section_copy();  // 11
  if (run_.caret_used) line(1, "register YY_CHAR *yy_bp = (YY_CHAR *) yytext;\n");
  start(1);
  run_.skeleton_section_copy();  // 12
  next(true, 2);
  run_.skeleton_section_copy();  // 13
  nulTrans(1);
  run_.skeleton_section_copy();  // 14
  run_.line_no = run_.userCodeLine;
  run_.line_directive(*run_.output);
  run_.out(run_.userCode);
  write_scanner_header(run_);
}

}  // namespace

// ---------------------------------------------------------------------------
// The full transition table, written row by row during the DFA construction.
//
// It is collected in memory: its element type depends on the number of states,
// which is only known at the end.

namespace {

int fullTableWidth(const Run& run) { return run.dfa.nulTable ? run.classes.ecCount : run.classes.ecCount + 1; }

}  // namespace

void begin_full_table(Run& run) {
  run.dfa.fullTableOutput = std::move(run.output);
  run.output = std::make_unique<GenFile>(GenFile::Kind::kMemory, std::string());
  const int width = fullTableWidth(run);
  for (int i = 0; i < width; ++i) run.write_number(0);
  run.data_break();
}

void write_full_table_row(Run& run, std::span<const int> row, int state) {
  const int width = fullTableWidth(run);
  // Column 0 is the end-of-buffer character; a missing target jams, written as
  // the negated state so that the matching loop stops in it.
  run.write_number(state == run.dfa.eobState ? -run.dfa.eobState : run.dfa.eobState);
  for (int i = 1; i < width; ++i) run.write_number(row[at(i)] != 0 ? row[at(i)] : -state);
  run.data_break();
}

void end_full_table(Run& run) {
  run.data_end();
  std::unique_ptr<GenFile> rows = std::move(run.output);
  run.output = std::move(run.dfa.fullTableOutput);
  run.outf("static %s yy_nxt[][%d] =\n    {\n", run.dfa.stateCount > kShortLimit ? "long int" : "short int",
           fullTableWidth(run));
  run.out(rows->contents());
}

// The element type of a table: a short wherever every value it holds fits, so
// that no entry is ever cut down. Sizes and counts only bound some tables' values
// (yy_def and yy_chk hold template numbers beyond the state count, for one).
const char* table_integer_type(std::span<const int> values) {
  for (const int value : values)
    if (value > kShortLimit || value < -kShortLimit) return "long int";
  return "short int";
}

void generate_scanner(Run& run) { ScannerWriter(run).write(); }

}  // namespace VeduDaviz
