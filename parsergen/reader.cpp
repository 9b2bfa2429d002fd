// The grammar reader: the whole reading sequence of a run.
//
// Takes the grammar file and produces everything the later phases start from:
// the beginning of the parser text (title, YYLSP_NEEDED, token definitions), the
// declarations text, the action text (and with %semantic_parser the guard file),
// the header file with -d, and the Grammar tables in run.grammar. The grammar
// file is left just after the second "%%", where the program text begins.
#include "phases.h"
#include "reader_internal.h"
#include "reader_testing.h"

namespace VerezAdavo {

namespace reader {

namespace {

constexpr const char* kLocationType =
    "\n#ifndef YYLTYPE\ntypedef\n  struct yyltype\n   {\n      int timestamp;\n      int first_line;\n"
    "      int first_column;\n      int last_line;\n      int last_column;\n      char *text;\n   }\n"
    "  yyltype;\n\n#define YYLTYPE yyltype\n#endif\n\n";

}  // namespace

Reader::Reader(Run& run) : run_(run), in_(run.grammarFile) {}

// The header's share of the declarations: %code requires, then the union.
void Reader::write_header_declarations() {
  GenFile* header = run_.header;
  if (!header) return;
  header->write(requiresCode_);
  if (!requiresCode_.empty() && !run_.options.noLines)
    gf_printf(header, "#line %lld \"%s\"\n", static_cast<long long>(header->lineFeedsWritten() + 2),
              yarel::escapedForLiteral(run_.headerFileName).c_str());
  header->write(unionText_);
}

void Reader::write_location_type(GenFile* out) { out->write(kLocationType); }

// The declarations text goes on with generated code (the location type, the
// default value type) after the grammar's blocks: a line directive back to the
// file the text ends up in goes between them, on a line of its own. The
// declarations header of a semantic parser is written as it goes, so its
// directive is written here; where the declarations stand in the parser file is
// known only when the output puts it together, so for it the place is kept.
void Reader::end_copied_declarations() {
  if (run_.options.noLines || !codeInDeclarations_) return;
  if (semanticParser_) {
    if (blockEndedMidLine_) gf_putc('\n', run_.declText);
    gf_printf(run_.declText, "#line %lld \"%s\"\n",
              static_cast<long long>(run_.declText->lineFeedsWritten() + 2),
              yarel::escapedForLiteral(run_.declHeaderName).c_str());
  } else {
    run_.declCodeEnd = run_.declText->contents().size();
  }
}

void Reader::read() {
  run_.lineno = 1;

  errorSymbol_ = lookup_symbol("error");
  errorSymbol_->cls = SymbolClass::kToken;
  errorSymbol_->userNumber = 256;
  lookup_symbol("$illegal.")->cls = SymbolClass::kToken;

  gf_printf(run_.tableText, "\n/*  A VavOdido parser, made from %s  */\n\n", run_.displayName.c_str());
  run_.titleEnd = run_.tableText->contents().size();

  read_declaration_section();
  end_copied_declarations();
  write_header_declarations();
  locationTypeAt_ = run_.declText->contents().size();
  write_location_type(run_.declText);
  locationTypeLength_ = run_.declText->contents().size() - locationTypeAt_;

  write_action_prologue(run_);
  if (semanticParser_) write_guard_prologue(run_);
  read_rules_section();
  check_rules();
  finish_runtime();
  const Runtime& runtime = run_.runtime;
  const bool locations = runtime.presentDay ? runtime.locations : locationsUsed_;
  if (locations && run_.header) {
    if (runtime.presentDay)
      run_.header->write(location_type_text());
    else
      write_location_type(run_.header);
  }
  write_epilogues(run_, actionsCopied_, guardsCopied_);
  if (locations) gf_printf(run_.tableText, "#define YYLSP_NEEDED\n\n");

  number_symbols();
  resolve_symbol_code(destructors_, "%destructor", run_.runtime.destructors);
  resolve_symbol_code(printers_, "%printer", run_.runtime.printers);
  build_tables();

  Grammar& g = run_.grammar;
  g.ntokens = ntokens_;
  g.nvars = nvars_;
  g.nsyms = nsyms_;
  g.nrules = nrules_;
  g.nitems = nitems_;
  g.expectedConflicts = expectedConflicts_;
  g.semanticParser = semanticParser_;
  g.pureParser = pureParser_;
  g.locationsUsed = locationsUsed_;
  g.unionSeen = unionSeen_;
}

}  // namespace reader

void read_grammar(Run& run) {
  // The symbol records and the rule list live only as long as the reader.
  reader::Reader reader(run);
  reader.read();
}

namespace testing {

int read_grammar_only(Run& run, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  argv.emplace_back(kProgramName);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  try {
    run.scanOptions(argv);
    run.openFiles();
    read_grammar(run);
  } catch (const ExitEnd& exit) {
    return exit.code;
  } catch (const AbortEnd&) {
    return kReadingAborted;
  }
  return kReadingCompleted;
}

}  // namespace testing

}  // namespace VerezAdavo
