#!/usr/bin/env bash
# Perft of every position of the standard suite through a running engine,
# for builds that the in-process perft tests cannot reach (velmor.exe under
# wine). The engine's perft counts every level, so its count for depth d is
# the sum of the suite's leaf counts for depths 1..d; depths that
# standard.epd leaves out come from supplement.epd. The engine refuses a
# position with more than sixteen pieces of a colour, which the suite has
# once; that case must be refused.
#
#   tools/windows/perft.sh DEPTH DATA_DIR ENGINE_COMMAND...
set -u
depth=$1 data=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# one "position fen"/"perft" pair per case, and the count each should give
awk -v depth="$depth" -v cmds="$work/commands" -v want="$work/want" '
  /^#/ || NF == 0 { next }
  {
    n = split($0, field, ";")
    fen = field[1]; sub(/ +$/, "", fen)
    split(fen, w, " "); key = w[1] " " w[2] " " w[3] " " w[4]
    for (i = 2; i <= n; i++)
      if (split(field[i], f, " ") == 2 && f[1] ~ /^D[0-9]+$/) leaves[key, substr(f[1], 2)] = f[2]
    if (FILENAME ~ /standard/) { order[++cases] = key; fen_of[key] = fen }
  }
  END {
    for (c = 1; c <= cases; c++) {
      key = order[c]; sum = 0
      split(key, w, " ")
      if (gsub(/[PNBRQK]/, "&", w[1]) > 16 || gsub(/[pnbrqk]/, "&", w[1]) > 16) sum = "refused"
      else for (d = 1; d <= depth; d++) {
        if (!((key, d) in leaves)) { print "perft: no depth " d " count for " fen_of[key] > "/dev/stderr"; exit 1 }
        sum += leaves[key, d]
      }
      print "position fen " fen_of[key] "\nperft " depth > cmds
      print sum "\t" fen_of[key] > want
    }
    print "quit" > cmds
  }' "$data/perft/supplement.epd" "$data/perft/standard.epd" || exit 1

"$@" < "$work/commands" > "$work/out"
status=$?
sed -n -e 's/^Nodes: \([0-9]*\) .*/\1/p' -e 's/^Error, position not playable.*/refused/p' "$work/out" > "$work/got"
cases=$(wc -l < "$work/want")
if [ $status -ne 0 ] || [ "$(wc -l < "$work/got")" -ne "$cases" ]; then
  echo "perft: the engine ended with status $status after $(wc -l < "$work/got") of $cases counts" >&2
  exit 1
fi
paste "$work/got" "$work/want" | awk -F'\t' -v depth="$depth" '
  $1 != $2 { print "perft: " $3 " depth " depth ": " $1 " nodes, want " $2 > "/dev/stderr"; bad++ }
  END { if (bad) exit 1; print "perft: " NR " positions to depth " depth " agree with the suite" }'
