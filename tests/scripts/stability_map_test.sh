#!/usr/bin/env bash
# scripts/stability-map.sh on tiny maps (one key, 0 and 1 presses, 9 sweeps, a tolerance and 9
# sweeps with the strain limit: six cells of lintor's sheet, 150 steps each), run from a copy of
# scripts/ in a folder whose name holds spaces and GNU parallel's replacement strings, as do the
# map's folder and its bench.
# - Local: GNU parallel's --halt, given through its PARALLEL variable, stops the map after two
#   cells, as an interrupt does; --resume runs exactly the cells left. Cells whose output is
#   missing, cut or empty, and a joblog cut short, are run again by --resume whatever the joblog
#   says; a resume whose cells fail keeps the table; a killed --docs leaves nothing behind.
#   A held folder and bad command lines (counts past 64 bits, empty values) are refused before
#   anything is written.
# - Hosts: an sshd of the test's own on a free port, reached through GNU parallel's ssh path and
#   rsync. Hosts named with spaces, one with files of its own, one sharing this machine's
#   files, one on which every cell fails, one that does not answer: the hosts check tells them
#   apart; a map with failing cells keeps every finished one and leaves no copy anywhere, its
#   --resume gives the local map's table; a map killed outright leaves its copies, which the next
#   start removes. Progress lines come out with output to a file.
set -euo pipefail
map=$1
real_bench=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d -t cloth-map-XXXXXX)
sshd_pid=""
trap 'stop_sshd; rm -rf "$work"' EXIT
source "$here/local_sshd.sh"
# The maps' temporaries, which must be gone when they end, the interrupted ones' too.
mkdir "$work/temporaries"
export TMPDIR=$work/temporaries

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The scripts, and a bench, under names GNU parallel would read as replacement strings and code.
strange='a b {1} {= $_="x" =}'
tree="$work/tree $strange"
mkdir -p "$tree/docs"
cp -r "$(dirname "$map")" "$tree/scripts"
map=$tree/scripts/stability-map.sh
# The bench of the tests: lintor-bench, but every cell fails on a host whose MAP_TEST_SICK is set,
# the tolerance's cells fail while the file fail exists, and the cell of one press at 9 sweeps
# waits while the file hold exists (having made the file held).
bench_folder="$work/bench $strange"
mkdir -p "$bench_folder"
bench=$bench_folder/lintor-bench
cat >"$bench" <<EOF
#!/usr/bin/env bash
real=$(printf %q "$real_bench")
work=$(printf %q "$work")
case " \$* " in *" --steps 0 "*) exec "\$real" "\$@" ;; esac
[ -z "\${MAP_TEST_SICK:-}" ] || exit 3
[ ! -e "\$work/fail" ] || [[ " \$* " != *" --tolerance "* ]] || exit 4
if [ -e "\$work/hold" ] && [[ " \$* " == *" --sweeps 9 --press A "* ]]; then
  touch "\$work/held"
  for wait in \$(seq 600); do [ -e "\$work/hold" ] || break; sleep 0.1; done
fi
exec "\$real" "\$@"
EOF
chmod +x "$bench"

space=(--keys A --presses 0-1 --solves 9,tol0.01,9+limit --grid 20 --steps 150 --jobs 2 --bench "$bench")
cells=6
without_times() {
  cut -d, -f 1-8,11- "$1"
}
# ran_since JOBLOG LINES: the cells of the joblog's rows after its first LINES, sorted.
ran_since() {
  tail -n +"$(($2 + 1))" "$1" | cut -f 9 | sort
}
all_cells=$(printf 'map_cell A %s\n' 0\ 9 0\ tol0.01 0\ 9+limit 1\ 9 1\ tol0.01 1\ 9+limit | sort)

# The reference: a map run straight through on this machine.
bash "$map" "${space[@]}" --out "$work/straight" </dev/null >"$work/straight.out" 2>&1 ||
  fail "the straight map: $(cat "$work/straight.out")"
[ "$(wc -l <"$work/straight/stability.csv")" -eq $((cells + 1)) ] || fail "not $cells rows"
grep -q '^A,1,9,diverged,' "$work/straight/stability.csv" ||
  fail "one press of A at 9 sweeps did not diverge: $(cat "$work/straight/stability.csv")"
[ -s "$work/straight/stability-A.png" ] || fail "no picture"
grep -q 'cells done, 0 failed, 0 left' "$work/straight.out" ||
  fail "no progress line with output to a file: $(cat "$work/straight.out")"
same_table() {
  [ "$(without_times "$1/stability.csv")" = "$(without_times "$work/straight/stability.csv")" ] ||
    fail "$2: the table differs from the straight map's:
$(diff <(without_times "$1/stability.csv") <(without_times "$work/straight/stability.csv"))"
}

# An interrupted map, and its resume.
resumed="$work/out $strange"
status=0
PARALLEL="--halt now,done=2" bash "$map" "${space[@]}" --out "$resumed" </dev/null \
  >"$work/first.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "the interrupted map: exit status $status, not 1: $(cat "$work/first.out")"
grep -q 'cells finished.*--resume goes on' "$work/first.out" ||
  fail "the interrupted map does not say how to go on: $(cat "$work/first.out")"
[ ! -e "$resumed/stability.csv" ] || fail "the interrupted map wrote a table"
cp "$resumed/joblog" "$work/first.joblog"
first=$(wc -l <"$work/first.joblog")
[ "$first" -lt "$cells" ] || fail "the map was not interrupted: $(cat "$work/first.joblog")"
# The cells the first map finished: those whose output ends with its whole times line (one
# killed just after writing it counts, whatever the joblog says; one cut in it does not).
finished_first=$(cd "$resumed/cells" && for name in A-*; do
  [[ $name == *.err || $name == *.seq ]] || [ -n "$(tail -c 1 "$name")" ] ||
    ! tail -n 1 "$name" | grep -Eq '^# times [0-9]+m[0-9.]+s [0-9]+m[0-9.]+s$' ||
    echo "map_cell ${name//-/ }"
done | sort)
bash "$map" "${space[@]}" --out "$resumed" --resume </dev/null >"$work/resume.out" 2>&1 ||
  fail "the resumed map: $(cat "$work/resume.out")"
[ "$(ran_since "$resumed/joblog" "$first")" = "$(comm -23 <(echo "$all_cells") <(echo "$finished_first"))" ] ||
  fail "after $finished_first, the resumed map ran $(ran_since "$resumed/joblog" "$first"), not the cells left"
head -n "$first" "$resumed/joblog" | cmp -s - "$work/first.joblog" ||
  fail "the resumed map changed the joblog of the cells that had finished"
same_table "$resumed" "the resumed map"
[ "$(ls -A "$work")" = "$(printf '%s\n' "bench $strange" "first.joblog" "first.out" "out $strange" \
  resume.out straight straight.out temporaries "tree $strange" | sort)" ] ||
  fail "the maps wrote outside their folders: $(ls -A "$work")"

# Outputs that are not whole, and a cut joblog: --resume runs their cells again, and only them;
# a killed --docs's temporary goes.
cp "$resumed/stability.csv" "$work/table.csv"
rm "$resumed/cells/A-0-9"
head -n 20 "$work/straight/cells/A-1-9" >"$resumed/cells/A-1-9"
: >"$resumed/cells/A-0-tol0.01"
head -c -2 "$work/straight/cells/A-1-9+limit" >"$resumed/cells/A-1-9+limit"
head -c -5 "$resumed/joblog" >"$work/cut.joblog"
cp "$work/cut.joblog" "$resumed/joblog"
mark=$(wc -l <"$work/cut.joblog")
echo left >"$tree/docs/.stability.csv.99999999.tmp"
bash "$map" "${space[@]}" --out "$resumed" --resume --docs </dev/null >"$work/whole.out" 2>&1 ||
  fail "the resume of outputs not whole: $(cat "$work/whole.out")"
[ "$(ran_since "$resumed/joblog" "$mark")" = "$(printf 'map_cell A %s\n' 0\ 9 0\ tol0.01 1\ 9 1\ 9+limit | sort)" ] ||
  fail "the resume ran $(ran_since "$resumed/joblog" "$mark"), not the four cells whose output was not whole"
same_table "$resumed" "the resume of outputs not whole"
[ ! -e "$tree/docs/.stability.csv.99999999.tmp" ] || fail "a killed --docs's temporary stayed"
cmp -s "$tree/docs/stability.csv" "$resumed/stability.csv" || fail "--docs wrote no table"

# A resume whose cells fail (its bench, as on a full disk) keeps the table it had.
cp "$resumed/stability.csv" "$work/table.csv"
: >"$resumed/cells/A-1-tol0.01"
touch "$work/fail"
cp "$bench" "$resumed/lintor-bench"
status=0
bash "$map" "${space[@]}" --out "$resumed" --resume </dev/null >"$work/failing.out" 2>&1 || status=$?
rm "$work/fail"
[ "$status" -eq 1 ] || fail "a resume of failing cells: exit status $status, not 1: $(cat "$work/failing.out")"
cmp -s "$resumed/stability.csv" "$work/table.csv" || fail "a resume of failing cells changed the table"

# A map holding the folder: the lock a running map takes.
exec 8>>"$resumed/lock"
flock 8
before=$(cd "$resumed" && find . -type f -exec md5sum {} + | sort)
status=0
bash "$map" "${space[@]}" --out "$resumed" </dev/null >"$work/locked.out" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q 'another map is running' "$work/locked.out" ||
  fail "a second map in a held folder: exit status $status: $(cat "$work/locked.out")"
[ "$(cd "$resumed" && find . -type f -exec md5sum {} + | sort)" = "$before" ] ||
  fail "a second map changed the folder of the one running"
exec 8>&-

# Bad command lines, each refused with status 2 and the folder left as it was (a row: the
# options, '' an empty value).
while read -r row; do
  read -r -a bad <<<"$row"
  bad=("${bad[@]/#\'\'/}")
  status=0
  bash "$map" "${space[@]}" "${bad[@]}" --out "$resumed" </dev/null >"$work/bad.out" 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "$row: exit status $status, not 2: $(cat "$work/bad.out")"
  [ "$(cd "$resumed" && find . -type f -exec md5sum {} + | sort)" = "$before" ] ||
    fail "$row changed the map's folder"
done <<'ROWS'
--keys A1
--keys AQ
--presses 3-1
--solves 9,fast
--presses 18446744073709551617
--presses 0-9223372036854775808
--presses 0-100001
--keys AVXAVX --presses 0-100000
--jobs ''
--jobs 1001
--jobs 0
--out ''
--steps 100000001
--grid 401
ROWS

# The hosts: an sshd of the test's own, or where none can run here, a stand-in for ssh.
if start_sshd "$work/sshd" 2>"$work/sshd.why"; then
  echo "$sshd_note"
  ssh="ssh -F $ssh_config"
  dead="$ssh -p 1 dead"
else
  echo "NOTE: no sshd could run here ($(cat "$work/sshd.why")); the hosts are a stand-in for ssh that runs each command on this machine"
  ssh=$work/ssh
  cat >"$ssh" <<'EOF'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do
  case $1 in
    -o) [[ $2 != SetEnv=* ]] || export "${2#SetEnv=}"; shift 2 ;;
    -p) [ "$2" != 1 ] || { echo "connection refused" >&2; exit 255; }; shift 2 ;;
    -*) shift ;;
    *) shift; break ;;
  esac
done
[ "${1:-}" != -- ] || shift
exec bash -c "$*"
EOF
  chmod +x "$ssh"
  dead="$ssh -p 1 dead"
fi
mkdir "$work/own" "$work/own/tmp"
own="2/$ssh -o SetEnv=TMPDIR=$work/own/tmp own"
shared="$ssh -o SetEnv=TMPDIR=$TMPDIR shared"
sick="$ssh -o SetEnv=MAP_TEST_SICK=1 sick"
printf '%s\n' "$own" "$dead" "$ssh -o SetEnv=TMPDIR=/nowhere cannot-write  # a comment" >"$work/check"
status=0
bash "$map" --sshloginfile "$work/check" --hosts-check --bench "$bench" </dev/null >"$work/check.out" 2>&1 ||
  status=$?
[ "$status" -eq 1 ] || fail "the hosts check: exit status $status, not 1: $(cat "$work/check.out")"
grep -q "^host '$own': answers, has rsync, writes a temporary folder and runs lintor-bench there; 2 cells" \
  "$work/check.out" && grep -q "^host '$dead': not fit: it does not answer" "$work/check.out" &&
  grep -q "cannot-write.*: not fit: cannot make a temporary folder there" "$work/check.out" ||
  fail "the hosts check: $(cat "$work/check.out")"
[ -z "$(ls -A "$work/own/tmp")" ] || fail "the hosts check left its trial copy: $(ls -A "$work/own/tmp")"

for row in "@group/host" "x 'y z'@host" "0/$ssh own" "$ssh host:22" "no-such-ssh -p 2 host" "3/"; do
  printf '%s\n' : "$row" >"$work/bad-hosts"
  status=0
  bash "$map" "${space[@]}" --sshloginfile "$work/bad-hosts" --out "$resumed" </dev/null \
    >"$work/bad.out" 2>&1 || status=$?
  [ "$status" -eq 2 ] && grep -q 'sshloginfile line' "$work/bad.out" ||
    fail "host lines $(cat "$work/bad-hosts"): exit status $status: $(cat "$work/bad.out")"
done

# Cells that fail, on a host named with spaces among others: every finished cell is kept (the
# shared host's clean-up leaves the map's folder alone) and no copy stays; then --resume.
printf '%s\n' "$own" "$shared" "$sick" "$dead" >"$work/hosts"
hosted=$work/hosted
touch "$work/fail"
status=0
bash "$map" "${space[@]}" --sshloginfile "$work/hosts" --out "$hosted" </dev/null \
  >"$work/hosted.out" 2>&1 || status=$?
rm "$work/fail"
[ "$status" -eq 1 ] || fail "the map of failing cells: exit status $status, not 1: $(cat "$work/hosted.out")"
grep -q "host '$dead' is left out" "$work/hosted.out" && grep -q 'cells done, 2 failed, 0 left' "$work/hosted.out" ||
  fail "the map of failing cells: $(cat "$work/hosted.out")"
[ -x "$hosted/lintor-bench" ] || fail "the map lost its copy of lintor-bench"
mark=$(wc -l <"$hosted/joblog")
copies_left() {
  ls "$work/own/tmp" "$TMPDIR" | grep '^cloth-map-' || true
}
[ -z "$(copies_left)" ] && [ ! -e "$hosted/copies" ] || fail "copies stayed: $(copies_left)"
bash "$map" "${space[@]}" --sshloginfile "$work/hosts" --out "$hosted" --resume </dev/null \
  >"$work/hosted-resume.out" 2>&1 || fail "the resume on the hosts: $(cat "$work/hosted-resume.out")"
same_table "$hosted" "the map on the hosts"
[ "$(ran_since "$hosted/joblog" "$mark")" = "$(printf 'map_cell A %s\n' 0\ tol0.01 1\ tol0.01)" ] ||
  fail "the resume on the hosts ran $(ran_since "$hosted/joblog" "$mark"), not the two failed cells"
grep -q "^stability map: cells per host: " "$work/hosted-resume.out" ||
  fail "no cells per host: $(cat "$work/hosted-resume.out")"
! cut -f 2 "$hosted/joblog" | grep -q ' ' || fail "a host with spaces in the joblog: $(cat "$hosted/joblog")"
! grep -q 'map-host-2' <(awk -F'\t' '$7 == 0' "$hosted/joblog") || fail "a cell finished on the sick host"

# A map killed outright while a cell runs on a host: its copy stays, listed; the next start
# removes it.
killed=$work/killed
touch "$work/hold"
printf '%s\n' "$own" >"$work/one-host"
mkdir "$work/killed-tmp"
TMPDIR=$work/killed-tmp setsid bash "$map" "${space[@]}" --sshloginfile "$work/one-host" --out "$killed" </dev/null \
  >"$work/killed.out" 2>&1 &
killed_pid=$!
for _ in $(seq 600); do
  [ ! -e "$work/held" ] || break
  sleep 0.1
done
[ -e "$work/held" ] || fail "waited 60 s for a held cell, in vain: $(cat "$work/killed.out")"
kill -KILL -- -"$killed_pid"
wait "$killed_pid" 2>/dev/null || true
rm "$work/hold"
[ -n "$(copies_left)" ] && [ -s "$killed/copies" ] || fail "the killed map left no listed copy"
bash "$map" "${space[@]}" --sshloginfile "$work/one-host" --out "$killed" --resume </dev/null \
  >"$work/killed-resume.out" 2>&1 || fail "the resume of the killed map: $(cat "$work/killed-resume.out")"
same_table "$killed" "the resume of the killed map"
[ -z "$(copies_left)" ] && [ ! -e "$killed/copies" ] || fail "the killed map's copy stayed: $(copies_left)"
stop_sshd

left=$(ls -A "$work/temporaries")
[ -z "$left" ] || fail "the maps left temporaries behind: $left"
echo "stability-map.sh: ok"
