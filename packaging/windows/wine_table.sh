#!/usr/bin/env bash
# The Windows programs under Wine, each case against the Linux programs of the same
# tree. A case runs the same work twice, in a Linux folder with the Linux programs
# and in a Windows folder with the .exe programs, and then requires:
#   - the same exit statuses, standard output and standard error;
#   - the same set of files written, under the same names;
#   - every file the Windows programs wrote ending its lines in CR LF, and equal to
#     the Linux one once CR LF is read as LF;
# where the Linux texts are first given what Windows spells differently: the
# parser generator's display names lower-cased, "\" for "/" and a drive letter for
# a directory. Those changes (the FOLDS of a case) are all the two may differ in.
#
# usage: wine_table.sh prefix | stop | CASE
# CASE: crlf names separators drive zip settings dash unit registry
#
# Environment (set by the CTest tests of packaging/windows/CMakeLists.txt):
#   WINE_PROGRAMS   the cross build's bin/ (vavodido.exe, zededod.exe, yarelc.exe)
#   LINUX_PROGRAMS  a native build's bin/ (vavodido, zededod, yarelc)
#   SOURCE_DIR      the source tree (the fixtures are its examples)
#   WORK_DIR        a scratch folder; each case gets WORK_DIR/CASE, emptied first
#   WINEPREFIX      the Wine prefix (made by "prefix")
#   MINGW_CXX       the cross C++ compiler;  HOST_CXX  the native one
#   CPACK_CONFIG    CPackConfig.cmake of the cross build (zip)
#   REGISTRY_CHECK  registry_store_check.exe (registry)
set -uo pipefail

export WINEDEBUG=-all
# Console programs need no display: keep Wine from looking for one.
unset DISPLAY WAYLAND_DISPLAY
# What the generators would take from the environment instead of their defaults.
unset VAVODIDO_SIMPLE VAVODIDO_HAIRY TEV INIT ZEDEDOD_SKEL ZEDEDODENV _POSIX_OPTION_ORDER YAREL

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The Windows name of a Linux path: drive Z: is the Linux root in every prefix.
winpath() {
  local path=$1
  printf 'Z:%s' "${path//\//\\}"
}

# Literal text as a Perl pattern or replacement: every non-word character escaped.
quote() { perl -e 'print quotemeta($ARGV[0])' -- "$1"; }

# A text file with CR LF line ends, made from the source tree's LF file.
crlf_copy() { perl -pe 's/\r?\n/\r\n/' "$1" >"$2"; }

case_dir=""
folds=()
# Starts a case: an empty folder with lin/ and win/ inside, both holding the same inputs.
begin_case() {
  case_dir=$WORK_DIR/$1
  rm -rf "$case_dir"
  mkdir -p "$case_dir/lin" "$case_dir/win"
  folds=()
  step=0
}

# Adds a Perl substitution that the Linux texts get before they are compared.
fold() { folds+=("$1"); }

# Adds the fold of the Linux programs' folder, as yarelc shows it in skeleton
# paths, into the Windows name of the folder DIR.
fold_programs() {
  local windows
  windows=$(winpath "$1" | sed 's/\\/\\\\/g')
  fold "s{$(quote "$LINUX_PROGRAMS")/}{$windows\\\\}g"
}

# Records the files of both folders as inputs: only files written later are compared.
inputs_done() {
  (cd "$case_dir/lin" && find . -type f | sort) >"$case_dir/inputs.lin"
  (cd "$case_dir/win" && find . -type f | sort) >"$case_dir/inputs.win"
}

# run_pair 'LINUX COMMAND' 'WINDOWS COMMAND' [SUBDIR]: runs each command with bash
# in its folder (or SUBDIR below it) and keeps its exit status and output streams.
# In the commands, $P is the folder of the programs: the Linux one or the Windows
# one, run through wine.
step=0
run_pair() {
  step=$((step + 1))
  local sub=${3:-.}
  (cd "$case_dir/lin/$sub" && P=$LINUX_PROGRAMS W="" bash -c "$1" </dev/null \
    >"$case_dir/lin.$step.out" 2>"$case_dir/lin.$step.err"; echo $? >"$case_dir/lin.$step.status")
  (cd "$case_dir/win/$sub" && P=$WINE_PROGRAMS W=wine bash -c "$2" </dev/null \
    >"$case_dir/win.$step.out" 2>"$case_dir/win.$step.err"; echo $? >"$case_dir/win.$step.status")
}

# The Linux text of a file with the case's folds applied.
folded() {
  local script=""
  local f
  for f in "${folds[@]}"; do script+="$f;"; done
  if [ -n "$script" ]; then perl -pe "$script" "$1"; else cat "$1"; fi
}

# Compares one Linux text with its Windows counterpart; `crlf` requires CR LF line ends.
compare_text() {
  local what=$1 lin=$2 win=$3 crlf=$4
  if [ "$crlf" = crlf ] && ! perl -ne 'exit 1 if /(?<!\r)\n/' "$win"; then
    fail "$what: a line of the Windows file ends in LF alone"
  fi
  if ! diff -u --label "linux $what" --label "windows $what" <(folded "$lin") <(perl -pe 's/\r\n/\n/g' "$win") \
    >"$case_dir/diff" 2>&1; then
    fail "$what differs"
    head -n 40 "$case_dir/diff" >&2
  fi
}

# Ends a case: compares every step's streams and statuses and every file written.
end_case() {
  local i
  for ((i = 1; i <= step; ++i)); do
    if ! cmp -s "$case_dir/lin.$i.status" "$case_dir/win.$i.status"; then
      fail "step $i: exit status $(cat "$case_dir/lin.$i.status") on Linux, $(cat "$case_dir/win.$i.status") on Windows"
    fi
    compare_text "step $i standard output" "$case_dir/lin.$i.out" "$case_dir/win.$i.out" any
    compare_text "step $i standard error" "$case_dir/lin.$i.err" "$case_dir/win.$i.err" any
  done
  (cd "$case_dir/lin" && find . -type f | sort | comm -23 - "$case_dir/inputs.lin") >"$case_dir/written.lin"
  (cd "$case_dir/win" && find . -type f | sort | comm -23 - "$case_dir/inputs.win") >"$case_dir/written.win"
  if ! diff -u --label "linux files" --label "windows files" "$case_dir/written.lin" "$case_dir/written.win" \
    >"$case_dir/diff"; then
    fail "the files written differ"
    cat "$case_dir/diff" >&2
  fi
  local file
  while read -r file; do
    [ -f "$case_dir/win/$file" ] && compare_text "$file" "$case_dir/lin/$file" "$case_dir/win/$file" crlf
  done <"$case_dir/written.lin"
}

# Every input in both folders: the Linux one as it is, the Windows one with CR LF.
both() {
  local source=$1 name=$2
  mkdir -p "$(dirname "$case_dir/lin/$name")" "$(dirname "$case_dir/win/$name")"
  cp "$source" "$case_dir/lin/$name"
  crlf_copy "$source" "$case_dir/win/$name"
}

calc_y=$SOURCE_DIR/examples/calc.y
calc_ly=$SOURCE_DIR/examples/calc.ly
words_l=$SOURCE_DIR/packaging/tests/outside/words.l
velmo_ly=$SOURCE_DIR/sample/Velmo.ly

# A grammar with an error on its third line, for the positioned messages.
bad_grammar() {
  printf '%%token A\n%%%%\ns : A\n  | B C\n  ;\n' >"$1"
}

case_crlf() {
  # CR LF in and out: the Linux programs read the same lines from LF inputs, and
  # the two write the same text, the one with CR LF, the other with LF.
  begin_case crlf
  both "$calc_y" calc.y
  both "$words_l" words.l
  both "$calc_ly" calc.ly
  inputs_done
  run_pair '$P/vavodido -v -d calc.y' '$W $P/vavodido.exe -v -d calc.y'
  run_pair '$P/zededod -b -owords.c words.l' '$W $P/zededod.exe -b -owords.c words.l'
  run_pair '$P/yarelc --defaults calc.ly' '$W $P/yarelc.exe --defaults calc.ly'
  end_case
}

case_names() {
  # Files keep the case they were given; the parser generator shows its input
  # lower-cased in #line directives, messages and the report, the scanner
  # generator as given.
  begin_case names
  both "$calc_y" Calc.y
  both "$words_l" Words.l
  bad_grammar "$case_dir/lin/Bad.y"
  crlf_copy "$case_dir/lin/Bad.y" "$case_dir/win/Bad.y"
  inputs_done
  fold 's/Calc\.y/calc.y/g'
  fold 's/Bad\.y/bad.y/g'
  run_pair '$P/vavodido -v -d Calc.y' '$W $P/vavodido.exe -v -d Calc.y'
  run_pair '$P/zededod -oWords.c Words.l' '$W $P/zededod.exe -oWords.c Words.l'
  run_pair '$P/vavodido Bad.y' '$W $P/vavodido.exe Bad.y'
  end_case
  for name in Calc_tab.c Calc_tab.h Calc.out Words.c; do
    [ -f "$case_dir/win/$name" ] || fail "names: $name was not written under the case it was given"
  done
  # Names that differ in case only are one file on Windows (not on Linux, which has
  # no counterpart here): an output over the input is refused, the input stays.
  local before
  before=$(cat "$case_dir/win/Calc.y" "$case_dir/win/Words.l" | cksum)
  (cd "$case_dir/win" && wine "$WINE_PROGRAMS/vavodido.exe" -o CALC.Y Calc.y </dev/null >/dev/null 2>&1)
  [ $? = 2 ] || fail "vavodido -o CALC.Y Calc.y was not refused"
  (cd "$case_dir/win" && wine "$WINE_PROGRAMS/zededod.exe" -oWORDS.L Words.l </dev/null >/dev/null 2>&1)
  [ $? = 1 ] || fail "zededod -oWORDS.L Words.l was not refused"
  [ "$(cat "$case_dir/win/Calc.y" "$case_dir/win/Words.l" | cksum)" = "$before" ] ||
    fail "an input was written over through a name in another case"
}

case_separators() {
  # "\" in the operands and in -o: the files land where Linux puts them with "/",
  # and the names in #line directives are C strings with the "\" escaped.
  begin_case separators
  both "$calc_y" sub/Calc.y
  both "$words_l" sub/Words.l
  mkdir -p "$case_dir/lin/out" "$case_dir/win/out"
  inputs_done
  fold 's{"sub/Calc\.y"}{"sub\\\\calc.y"}g'
  fold 's{made from sub/Calc\.y}{made from sub\\calc.y}g'
  fold 's{"sub/Words\.l"}{"sub\\\\Words.l"}g'
  fold 's{"out/Calc\.c"}{"out\\\\Calc.c"}g'
  run_pair '$P/vavodido -d -o out/Calc.c sub/Calc.y' '$W $P/vavodido.exe -d -o "out\\Calc.c" "sub\\Calc.y"'
  run_pair '$P/zededod -oout/Words.c sub/Words.l' '$W $P/zededod.exe "-oout\\Words.c" "sub\\Words.l"'
  end_case
}

case_drive() {
  # A drive letter: D: is the Windows folder. The programs run from elsewhere and
  # name everything through the drive; yarelc changes to the unit's drive and
  # folder before it compiles.
  begin_case drive
  both "$calc_y" Calc.y
  both "$calc_ly" units/calc.ly
  mkdir -p "$case_dir/lin/out" "$case_dir/win/out" "$case_dir/elsewhere"
  inputs_done
  ln -sfn "$case_dir/win" "$WINEPREFIX/dosdevices/d:"
  local lin=$case_dir/lin
  fold "s{\"$(quote "$lin")/Calc\\.y\"}{\"d:\\\\\\\\calc.y\"}g"
  fold "s{made from $(quote "$lin")/Calc\\.y}{made from d:\\\\calc.y}g"
  fold "s{\"$(quote "$lin")/out/Calc\\.c\"}{\"D:\\\\\\\\out\\\\\\\\Calc.c\"}g"
  run_pair "cd ../elsewhere && \$P/vavodido -o $lin/out/Calc.c $lin/Calc.y" \
    'cd ../elsewhere && $W $P/vavodido.exe -o "D:\\out\\Calc.c" "D:\\Calc.y"'
  run_pair "cd ../elsewhere && \$P/yarelc --defaults $lin/units/calc.ly" \
    'cd ../elsewhere && $W $P/yarelc.exe --defaults "D:\\units\\calc.ly"'
  end_case
}

case_zip() {
  # The ZIP: one folder with the programs and their data files. Unpacked anywhere,
  # its programs find the skeletons beside themselves, and YAREL is that folder.
  begin_case zip
  local zip_dir=$case_dir/package
  mkdir -p "$zip_dir"
  if ! (cd "$zip_dir" && cpack -G ZIP --config "$CPACK_CONFIG" -B "$zip_dir" >cpack.log 2>&1); then
    fail "cpack -G ZIP failed"
    cat "$zip_dir/cpack.log" >&2
    return
  fi
  local zip
  zip=$(ls "$zip_dir"/*.zip 2>/dev/null | head -n 1)
  [ -n "$zip" ] || { fail "cpack wrote no ZIP"; return; }
  mkdir -p "$case_dir/unpacked"
  (cd "$case_dir/unpacked" && cmake -E tar xf "$zip")
  local top
  top=$(ls "$case_dir/unpacked")
  # The three programs and the files that ship beside them (data/CMakeLists.txt).
  local listing expected
  listing=$(cd "$case_dir/unpacked/$top" && find . -mindepth 1 | sort | tr '\n' ' ')
  expected=$(cd "$SOURCE_DIR/data" && ls ./*.sim ./*.hai ./*.ske ./*.unt ./*.txt | grep -vx './CMakeLists.txt' |
    cat - <(printf './%s.exe\n' vavodido zededod yarelc) | sort | tr '\n' ' ')
  [ "$listing" = "$expected" ] || fail "the ZIP holds: $listing; expected: $expected"
  local unpacked=$case_dir/unpacked/$top
  both "$calc_y" calc.y
  both "$words_l" words.l
  both "$calc_ly" calc.ly
  inputs_done
  fold_programs "$unpacked"
  local wp="$unpacked"
  # No option names a skeleton: the programs take the ones beside themselves.
  run_pair '$P/vavodido calc.y' "\$W $wp/vavodido.exe calc.y"
  run_pair '$P/zededod words.l' "\$W $wp/zededod.exe words.l"
  run_pair '$P/yarelc --defaults --print-args words.l' "\$W $wp/yarelc.exe --defaults --print-args words.l"
  run_pair '$P/yarelc --defaults --print-args calc.y' "\$W $wp/yarelc.exe --defaults --print-args calc.y"
  run_pair '$P/yarelc --defaults --set "VavOdidoHairy=\$(YAREL)/x.hai" --print-args calc.y' \
    "\$W $wp/yarelc.exe --defaults --set 'VavOdidoHairy=\$(YAREL)\\x.hai' --print-args calc.y"
  run_pair '$P/yarelc --defaults calc.ly' "\$W $wp/yarelc.exe --defaults calc.ly"
  end_case
}

# The stored settings of the settings case: name, type (dword or text), value.
# VavOdidoTrace is text where a flag belongs: reading stops there, and it and the
# values after it keep their defaults.
settings_values=(
  "ZedEdodBacktrack dword 1" "ZedEdodTraceDisplay dword 0" "ZedEdodIdentUpperLower dword 1"
  "VeduDavizfaced dword 0" "ZedEdodNoLinePrepMacro dword 1" "ZedEdod8Bits dword 1"
  "ZedEdodOptimized dword 4" "ZedEdodSkelton text \$(YAREL)/zededod.ske" "ZedEdodExtension text cc"
  "VavOdidoDefTokenOutput dword 1" "VavOdidoTrace text 1" "VavOdidoNoLinePrepMacro dword 1"
)

case_settings() {
  # Settings: the registry key HKEY_CURRENT_USER\Software\TEV\Yarel on Windows, the
  # file TEV/Yarel.conf on Linux, holding the same values; no --defaults here.
  begin_case settings
  both "$calc_y" calc.y
  both "$words_l" words.l
  inputs_done
  local key='HKCU\Software\TEV\Yarel'
  local conf=$case_dir/config/TEV/Yarel.conf
  local reg=$case_dir/settings.reg
  mkdir -p "$(dirname "$conf")"
  echo '[\Software\TEV\Yarel]' >"$conf"
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\TEV\\Yarel]\r\n' >"$reg"
  local entry name type value
  for entry in "${settings_values[@]}"; do
    read -r name type value <<<"$entry"
    if [ "$type" = dword ]; then
      echo "$name=dword:$value" >>"$conf"
      printf '"%s"=dword:%08x\r\n' "$name" "$value" >>"$reg"
    else
      echo "$name=sz:\"$value\"" >>"$conf"
      # Windows spells the path with "\", which a .reg file doubles.
      printf '"%s"="%s"\r\n' "$name" "${value//\//\\\\}" >>"$reg"
    fi
  done
  wine reg delete "$key" /f </dev/null >/dev/null 2>&1
  wine reg import "$(winpath "$reg")" </dev/null >/dev/null 2>&1 || fail "reg import failed"
  fold_programs "$WINE_PROGRAMS"
  export XDG_CONFIG_HOME=$case_dir/config
  run_pair '$P/yarelc --print-args words.l' '$W $P/yarelc.exe --print-args words.l'
  run_pair '$P/yarelc --print-args calc.y' '$W $P/yarelc.exe --print-args calc.y'
  run_pair '$P/yarelc calc.y words.l' '$W $P/yarelc.exe calc.y words.l'
  # Without the key (or the file) every setting is at its default.
  rm "$conf"
  wine reg delete "$key" /f </dev/null >/dev/null 2>&1 || fail "reg delete failed"
  run_pair '$P/yarelc --print-args words.l' '$W $P/yarelc.exe --print-args words.l'
  end_case
}

case_dash() {
  # Names that begin with "-": yarelc hands them to the generators behind the
  # current folder (".\-calc.y"), which then shows that name. "-" alone is a
  # file name too, and a missing one.
  begin_case dash
  both "$calc_y" -calc.y
  both "$words_l" -words.l
  inputs_done
  fold 's{"\./-calc\.y"}{".\\\\-calc.y"}g'
  fold 's{made from \./-calc\.y}{made from .\\-calc.y}g'
  fold 's{"\./-words\.l"}{".\\\\-words.l"}g'
  fold 's{^\./-calc\.y$}{.\\-calc.y}'
  fold_programs "$WINE_PROGRAMS"
  run_pair '$P/yarelc --defaults -- -calc.y -words.l' '$W $P/yarelc.exe --defaults -- -calc.y -words.l'
  run_pair '$P/yarelc --defaults --print-args -- -calc.y' '$W $P/yarelc.exe --defaults --print-args -- -calc.y'
  run_pair '$P/vavodido -' '$W $P/vavodido.exe -'
  run_pair '$P/zededod' '$W $P/zededod.exe'
  end_case
}

case_unit() {
  # A unit end to end: yarelc makes Velmo.cpp, the platform's compiler makes the
  # program, and the two programs answer the same input alike.
  begin_case unit
  both "$velmo_ly" Velmo.ly
  inputs_done
  fold 's{^(#line \d+ )"Velmo\.ly"}{$1"velmo.ly"}'
  fold 's{made from Velmo\.ly}{made from velmo.ly}g'
  run_pair '$P/yarelc --defaults Velmo.ly' '$W $P/yarelc.exe --defaults Velmo.ly'
  if ! "$HOST_CXX" -O1 -o "$case_dir/velmo" "$case_dir/lin/Velmo.cpp" 2>"$case_dir/host-compile.log"; then
    fail "the Linux Velmo.cpp does not compile"
    cat "$case_dir/host-compile.log" >&2
  fi
  if ! "$MINGW_CXX" -static -O1 -Wall -Wextra -o "$case_dir/velmo.exe" "$case_dir/win/Velmo.cpp" \
    2>"$case_dir/mingw-compile.log" || [ -s "$case_dir/mingw-compile.log" ]; then
    fail "the Windows Velmo.cpp does not compile without warnings"
    cat "$case_dir/mingw-compile.log" >&2
  fi
  printf '1+2*3\n(1+2)*3\n7/2\n2147483647+1\n8/0\n' >"$case_dir/input.lf"
  crlf_copy "$case_dir/input.lf" "$case_dir/input.crlf"
  run_pair '../velmo <../input.lf' '$W ../velmo.exe <../input.crlf'
  run_pair 'printf "1 2\n3\n" | ../velmo' 'printf "1 2\r\n3\r\n" | $W ../velmo.exe'
  end_case
}

case_registry() {
  # The registry store itself: writing, reading back, keeping what it does not
  # write, deleting (the desktop program's part, which yarelc never does).
  wine "$REGISTRY_CHECK" </dev/null || fail "registry_store_check"
}

case "${1:-}" in
  prefix)
    # The prefix is made once and reused; its first start takes the longest.
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot --init </dev/null >/dev/null 2>&1 || { echo "wineboot failed" >&2; exit 1; }
    wineserver --wait
    # A server that stays up spares every program of the table its start (some
    # seconds each); it ends ten minutes after its last program, should "stop"
    # never come.
    # Its output goes nowhere: a server holding the test's output open would keep
    # the test running until the server ends.
    wineserver --persistent=600 </dev/null >/dev/null 2>&1 || { echo "wineserver did not start" >&2; exit 1; }
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || { echo "wine cannot run a console program" >&2; exit 1; }
    exit 0
    ;;
  stop)
    wineserver --kill 2>/dev/null
    exit 0
    ;;
  crlf | names | separators | drive | zip | settings | dash | unit | registry)
    "case_$1"
    ;;
  *)
    echo "usage: $0 prefix|stop|crlf|names|separators|drive|zip|settings|dash|unit|registry" >&2
    exit 2
    ;;
esac

if ((failures)); then
  echo "$1: $failures failure(s); the case's files are in $WORK_DIR/$1" >&2
  exit 1
fi
echo "$1: Windows and Linux agree"
