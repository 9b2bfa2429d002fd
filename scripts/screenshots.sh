#!/usr/bin/env bash
# Takes the screenshots of the README: the main window, and a messages window
# after a run of the parser generator on a grammar that draws a few warnings.
# Runs the real program under a virtual X server with a small window manager, so
# the windows carry their frames and captions.
# Needs: xvfb xauth openbox imagemagick x11-utils (Debian packages), a built build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${YAREL_SCREENSHOT_INNER:-}" ]; then
  exec env YAREL_SCREENSHOT_INNER=1 xvfb-run -a -s '-screen 0 1920x1080x24' "$0" "$@"
fi

root=$PWD
bin=$root/build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config   # default options, not the user's own
cat > "$work/expr.y" <<'GRAMMAR'
%union { int number; char *name; }
%token <number> NUM
%token <name> ID
%type <number> expr
%%
expr : expr '+' expr { $$ = $1 + $3; }
     | expr '*' expr { $$ = $1 * $3; }
     | '(' expr ')'  { $$ = $2; }
     | NUM
     | ID
     ;
unused : ID ;
%%
GRAMMAR

openbox >/dev/null 2>&1 &
wm=$!
sleep 1.5
window_of() { xwininfo -root -tree | grep -F "$1" | head -1 | awk '{print $1}'; }

cd "$work"
"$bin/yarel" 2>/dev/null &
yarel=$!
sleep 2.5
import -frame -window "$(window_of 'VavOdido & ZedEdod')" "$root/docs/main-window.png"
kill $yarel; wait $yarel 2>/dev/null || true

"$bin/yarel" expr.y 2>/dev/null &
yarel=$!
sleep 3
import -frame -window "$(window_of '"expr.y')" "$root/docs/messages-window.png"
kill $yarel $wm
echo "docs/main-window.png docs/messages-window.png"
