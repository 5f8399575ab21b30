#!/usr/bin/env bash
# The stability map: how the solve holds a stiffer or lighter sheet together. A cell presses one
# tuning key a number of times before the first step and steps the sheet with one solve in
# lintor-bench, which grades the run in the closing line of its trace. The map runs every cell of
# its keys x presses x solves, gathers the grades, sweeps and times into one table and draws one
# picture per key (scripts/stability-map.py).
#
# The cells are independent, so GNU parallel schedules them, here or on the hosts of an
# --sshloginfile. What a cell leaves is its output in cells/: the trace, then lintor-bench's
# timing line and the times line that map_cell writes last. A cell counts as finished only when
# that output is whole, whatever the joblog says (GNU parallel does not check its writes), and
# --resume runs every cell whose output is missing, cut or empty; the joblog only says where and
# how long each ran. Each map owns a folder named for its space, under build/stability-map/: the
# cells' output, the joblog, the table and the pictures, and its own copy of lintor-bench, so
# that a rebuild while it runs, or before it is resumed, changes none of its cells. A lock on that
# folder keeps a second map of the same space out while the first runs; docs/ is written only
# with --docs, each file as a temporary renamed into place.
#
# Paths are data: GNU parallel, which reads {...} in its arguments as replacement strings and
# {= ... =} as Perl, runs in the map's folder and is given only names of the map's own making
# (cells/KEY-PRESSES-SOLVE, joblog), host aliases and cells of checked characters. Each remote
# host gets its copy of lintor-bench in a temporary folder of its own there (mktemp -d), listed in
# the folder's file copies until it is removed: at the end, and after an interrupt at the next
# start. The hosts are named to GNU parallel as aliases (map-host-K) that the map's own ssh
# wrapper turns back into the lines of the --sshloginfile, so that no host's spaces reach the
# joblog. Not part of the test command: the full map takes many minutes (tests/scripts runs tiny
# ones).
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: scripts/stability-map.sh [OPTION...]

Runs lintor-bench on every cell of keys x presses x solves, each cell pressing
one key before the first step, and gathers the grade of each run (its trace's
closing line), the sweeps it did and the median time of its steps into
DIR/stability.csv; draws DIR/stability-KEY.png for each key and prints the
summary tables. DIR is build/stability-map/ and a name made from the space
(--keys, --presses, --solves, --grid, --steps), unless --out names it. Every
cell's trace stays in DIR/cells/.

  --keys KEYS      the tuning keys, one picture each (default AVX)
  --presses A-B    each key pressed A to B times, or a single count (default
                   0-20; at most 100000, and at most 1000000 cells in all)
  --solves LIST    the solves, comma-separated (default
                   9,10,12,18,36,72,tol0.01,9+limit,12+limit,18+limit):
                     N        N sweeps a step
                     tolR     sweeps to the relative residual R (at most 1000)
                     S+limit  solve S and then the strain limit, which pulls
                              every stretch and shear spring back within
                              10 % of its rest length (S+limitB: within B)
  --grid N         an N x N sheet (default 20)
  --steps N        steps a cell (default 3000)
  --jobs N         cells at a time on this machine, and on each host whose
                   line does not say (default half this one's cores; at most
                   1000)
  --sshloginfile FILE
                   run the cells on the hosts that FILE lists, a line each:
                   ':' for this machine, user@host, or an ssh command and its
                   login (ssh -p 2201 user@host); N/ before any of them runs N
                   cells at a time there. Blank lines and # comments are
                   skipped; a line the map cannot use is refused. A cell that
                   fails is tried again on another host; a host that cannot
                   take the copy of lintor-bench is left out
  --hosts-check    say for each host of --sshloginfile whether it answers, has
                   rsync, can write a temporary folder and run lintor-bench
                   there; runs no cell
  --resume         go on with the interrupted or failed map of the same space:
                   run only the cells whose output in DIR/cells is not whole
  --out DIR        the map's folder
  --bench FILE     use this lintor-bench instead of building build/'s
  --docs           also write docs/stability.csv and docs/stability-KEY.png
  --help           this text

The cells run under nice, each on one thread (LINTOR_THREADS, when set, gives
another count); a progress bar shows on a terminal, and otherwise a line on
standard error every few seconds. An interrupted map (Ctrl-C, a lost host)
keeps the cells that finished. A remote host needs an ssh login without a
password, bash, rsync and perl, and lintor-bench's libraries (Debian's libc6
of glibc 2.34 or later, libstdc++6 and libgomp1).

Exit status: 0 mapped (or every host fit); 1 cells failed or did not run, the
map was interrupted, another map holds the folder, or a host failed the check;
2 a bad command line.
TEXT
}

keys=AVX
presses=0-20
solves=9,10,12,18,36,72,tol0.01,9+limit,12+limit,18+limit
grid=20
steps=3000
jobs=""
sshloginfile=""
hosts_check=false
resume=false
out=""
bench_given=""
docs=false

refusing=false
refuse() {
  refusing=true
  echo "stability-map.sh: $1" >&2
  echo "Try 'scripts/stability-map.sh --help'." >&2
  exit 2
}
# value_of OPTION VALUE: the value an option needs, refused when it is missing or empty.
value_of() {
  [ $# -ge 2 ] || refuse "$1 needs a value"
  [ -n "$2" ] || refuse "$1 needs a value, not an empty one"
  printf '%s' "$2"
}
while [ $# -gt 0 ]; do
  case $1 in
    --help) usage; exit 0 ;;
    --keys) keys=$(value_of "$@"); shift ;;
    --presses) presses=$(value_of "$@"); shift ;;
    --solves) solves=$(value_of "$@"); shift ;;
    --grid) grid=$(value_of "$@"); shift ;;
    --steps) steps=$(value_of "$@"); shift ;;
    --jobs) jobs=$(value_of "$@"); shift ;;
    --sshloginfile) sshloginfile=$(value_of "$@"); shift ;;
    --hosts-check) hosts_check=true ;;
    --resume) resume=true ;;
    --out) out=$(value_of "$@"); shift ;;
    --bench) bench_given=$(value_of "$@"); shift ;;
    --docs) docs=true ;;
    *) refuse "unknown option '$1'" ;;
  esac
  shift
done

# count_within TEXT MOST: sets count to TEXT without its leading zeros when TEXT is a decimal
# count of at most MOST. Compared as digits, since shell arithmetic wraps past 2^63.
count_within() {
  [[ $1 =~ ^[0-9]+$ ]] || return 1
  count=${1#"${1%%[!0]*}"}
  count=${count:-0}
  [ ${#count} -lt ${#2} ] || { [ ${#count} -eq ${#2} ] && ! [[ $count > $2 ]]; }
}
most_presses=100000 # a cell's --press argument stays far below the 128 KiB an argument may hold
most_cells=1000000
most_jobs=1000

[[ $keys =~ ^[A-Za-z]+$ ]] || refuse "--keys takes letters, such as AVX, not '$keys'"
if [[ $presses =~ ^([0-9]+)-([0-9]+)$ ]]; then
  low=${BASH_REMATCH[1]}
  high=${BASH_REMATCH[2]}
elif [[ $presses =~ ^[0-9]+$ ]]; then
  low=$presses
  high=$presses
else
  refuse "--presses takes A-B or a count, such as 0-20, not '$presses'"
fi
count_within "$low" "$most_presses" || refuse "--presses $presses: $low presses is past the $most_presses a cell can take"
fewest=$count
count_within "$high" "$most_presses" || refuse "--presses $presses: $high presses is past the $most_presses a cell can take"
most=$count
[ "$fewest" -le "$most" ] || refuse "--presses $presses runs backwards"
[[ $grid =~ ^[0-9]+$ ]] || refuse "--grid takes a number, not '$grid'"
[[ $steps =~ ^[1-9][0-9]*$ ]] || refuse "--steps takes a number of at least 1, not '$steps'"
[ -n "$jobs" ] || jobs=$((($(nproc) + 1) / 2))
[[ $jobs =~ ^0*[1-9][0-9]*$ ]] && count_within "$jobs" "$most_jobs" ||
  refuse "--jobs takes a number from 1 to $most_jobs, not '$jobs'"
jobs=$count
[ -z "$sshloginfile" ] || [ -r "$sshloginfile" ] || refuse "cannot read --sshloginfile $sshloginfile"
! $hosts_check || [ -n "$sshloginfile" ] || refuse "--hosts-check needs --sshloginfile"
# The paths as given, before lib.sh moves to the tree's root.
[ -z "$out" ] || out=$(realpath -m -- "$out")
[ -z "$bench_given" ] || bench_given=$(realpath -m -- "$bench_given")
[ -z "$sshloginfile" ] || sshloginfile=$(realpath -- "$sshloginfile")

# solve_options SOLVE: lintor-bench's options for one solve of --solves; fails on any other text.
solve_options() {
  local number='[0-9]*\.?[0-9]+'
  [[ $1 =~ ^([1-9][0-9]*|tol($number))(\+limit($number)?)?$ ]] || return 1
  if [ -n "${BASH_REMATCH[2]}" ]; then
    echo -n "--tolerance ${BASH_REMATCH[2]}"
  else
    echo -n "--sweeps ${BASH_REMATCH[1]}"
  fi
  [ -z "${BASH_REMATCH[3]}" ] || echo -n " --strain-limit ${BASH_REMATCH[4]}"
  echo
}
IFS=, read -r -a solve_list <<<"$solves"
[ ${#solve_list[@]} -gt 0 ] || refuse "--solves names no solve"
for solve in "${solve_list[@]}"; do
  solve_options "$solve" >/dev/null || refuse "--solves: '$solve' is none of N, tolR, S+limit"
done
key_list=()
for ((i = 0; i < ${#keys}; i++)); do
  key_list+=("${keys:i:1}")
done
# The counts are known to be small here: arithmetic cannot wrap.
total=$((${#key_list[@]} * (most - fewest + 1) * ${#solve_list[@]}))
[ "$total" -le "$most_cells" ] ||
  refuse "$total cells (keys x presses x solves) are past the $most_cells a map can run"

# The hosts of --sshloginfile, each line read as GNU parallel reads one: an optional N/, then ':'
# or an ssh command and its login, the last word. Only words of plain characters are taken, as
# they pass through GNU parallel's shell and rsync's -e unchanged. host_slots, host_line and
# host_words (the line without N/) are indexed alike; an empty host_words is this machine.
host_slots=()
host_line=()
host_words=()
read_hosts() {
  local line words slots word number=0 plain='[^A-Za-z0-9@%+=:,./_~ -]' parts
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    words=${line%%#*}
    words=${words//$'\t'/ }
    why=""
    slots=$jobs
    if [[ $words =~ $plain ]]; then
      why="'${BASH_REMATCH[0]}' is a character the map does not pass to a shell"
    else
      read -r -a parts <<<"$words"
      [ ${#parts[@]} -gt 0 ] || continue
      words=${parts[*]}
      if [[ $words =~ ^([0-9]+)/\ *(.*)$ ]]; then
        words=${BASH_REMATCH[2]}
        if count_within "${BASH_REMATCH[1]}" "$most_jobs" && [ "$count" -ge 1 ]; then
          slots=$count
        else
          why="'${line%%/*}/' asks for cells at a time outside 1 to $most_jobs"
        fi
      fi
    fi
    if [ -n "$why" ]; then
      :
    elif [ -z "$words" ]; then
      why="it names no host"
    elif [[ $words == @* ]]; then
      why="host groups (@group/) are not taken"
    elif [ "$words" = : ]; then
      words=""
    else
      read -r -a parts <<<"$words"
      word=${parts[${#parts[@]} - 1]}
      if [[ $word == -* || $word == */* ]]; then
        why="its last word, '$word', is not a login"
      elif [[ $word == *:* ]]; then
        why="a port or password in the login is not taken; give the port as ssh -p PORT login"
      elif [ ${#parts[@]} -gt 1 ] && ! command -v "${parts[0]}" >/dev/null; then
        why="'${parts[0]}' is no program here"
      fi
    fi
    [ -z "$why" ] || refuse "--sshloginfile line $number, '$line': $why"
    host_slots+=("$slots")
    host_line+=("$line")
    host_words+=("$words")
  done <"$sshloginfile"
  [ ${#host_line[@]} -gt 0 ] || refuse "--sshloginfile $sshloginfile lists no host"
}
# The ssh command of a host line of a single word: the caller's, as GNU parallel takes it.
user_ssh=${PARALLEL_SSH:-ssh}
[ -z "$sshloginfile" ] || read_hosts

source "$(dirname "$0")/lib.sh"

# Every failure ends with status 1 but a refused command line (2), also one met by a tool
# under `set -e` with a status of its own, or by an interrupt. The copies on the hosts go first.
on_exit() {
  local status=$?
  trap - EXIT
  cleanup
  remove_copies || true
  ! $hosts_check || rm -f "$copies_file"
  [ "$status" -eq 0 ] || { $refusing && [ "$status" -eq 2 ]; } || status=1
  exit "$status"
}
trap on_exit EXIT

# The map's ssh: a wrapper, in a temporary folder of a plain name (GNU parallel and rsync split
# it on spaces), that turns an alias map-host-K among its arguments into host K's words.
ssh_wrapper=""
make_ssh_wrapper() {
  local k parts folder
  temp_dir folder
  if [[ $folder =~ [^A-Za-z0-9/._-] ]]; then
    folder=$(mktemp -d /tmp/cloth-map-ssh-XXXXXX)
    cleanup_dirs+=("$folder")
  fi
  ssh_wrapper=$folder/ssh
  {
    echo '#!/usr/bin/env bash'
    echo 'args=("$@")'
    echo 'for k in "${!args[@]}"; do'
    echo '  case ${args[k]} in'
    for k in "${!host_words[@]}"; do
      [ -n "${host_words[k]}" ] || continue
      read -r -a parts <<<"${host_words[k]}"
      [ ${#parts[@]} -gt 1 ] || parts=($user_ssh "${parts[0]}")
      printf '    map-host-%d) command=(' "$k"
      printf ' %q' "${parts[@]:0:${#parts[@]}-1}"
      # ssh itself asks nothing (no password to give) and gives up on a host that is gone.
      [ "${parts[0]##*/}" != ssh ] || printf ' -o BatchMode=yes -o ConnectTimeout=20'
      printf ' ); login=%q ;;\n' "${parts[${#parts[@]} - 1]}"
    done
    echo '    *) continue ;;'
    echo '  esac'
    echo '  exec "${command[@]}" "${args[@]:0:k}" "$login" "${args[@]:k+1}"'
    echo 'done'
    echo 'echo "the map'\''s ssh: no host of the map in $*" >&2'
    echo 'exit 255'
  } >"$ssh_wrapper"
  chmod +x "$ssh_wrapper"
}

# on_host K COMMAND: runs the shell command on host K, standard input closed.
on_host() {
  "$ssh_wrapper" "map-host-$1" "$2" </dev/null
}

# The copies of lintor-bench on the remote hosts, a line each in the map's folder: the host's
# line of the --sshloginfile and the folder made there. A copy is listed before it is made and
# unlisted once removed, so that an interrupted map leaves none that the next start cannot find.
copies_file=""
copy_to_host() {
  local k=$1 folder said
  said=$(on_host "$k" 'folder=$(mktemp -d "${TMPDIR:-/tmp}/cloth-map-XXXXXXXX") || exit 3
    echo "$folder"; command -v rsync >/dev/null || exit 4' 2>&1) && status=0 || status=$?
  folder=${said##*$'\n'}
  case $status in
    0 | 4) ;;
    3) why="cannot make a temporary folder there: $said"; return 1 ;;
    *) why="it does not answer: $said"; return 1 ;;
  esac
  [[ $folder =~ ^/[A-Za-z0-9/._-]*/cloth-map-[A-Za-z0-9]{8}$ ]] || {
    why="it made the temporary folder '$folder', not a plain path"
    return 1
  }
  [ -z "$copies_file" ] || printf '%s\t%s\n' "${host_words[k]}" "$folder" >>"$copies_file"
  copy_folder[k]=$folder
  if [ "$status" -eq 4 ]; then
    why="it has no rsync (Debian's package rsync)"
    return 1
  fi
  if ! said=$(rsync -e "$ssh_wrapper" --quiet --perms "$bench" "map-host-$k:$folder/lintor-bench" </dev/null 2>&1); then
    why="rsync could not copy lintor-bench there: $said"
    return 1
  fi
  said=$(on_host "$k" "'$folder/lintor-bench' --grid 2 --steps 0" 2>&1 >/dev/null) && status=0 || status=$?
  case $status in
    0) ;;
    255) why="it stopped answering: $said"; return 1 ;;
    *) why="lintor-bench does not run there (its libraries: libc6, libstdc++6, libgomp1): $said"; return 1 ;;
  esac
}

# remove_copies: removes every listed copy whose host answers; the others stay listed, and said so.
remove_copies() {
  [ -n "$copies_file" ] && [ -s "$copies_file" ] || return 0
  local words folder kept=() parts
  while IFS=$'\t' read -r words folder; do
    [[ $folder =~ ^/[A-Za-z0-9/._-]*/cloth-map-[A-Za-z0-9]{8}$ ]] || continue
    read -r -a parts <<<"$words"
    [ ${#parts[@]} -gt 1 ] || parts=($user_ssh "${parts[0]}")
    [ "${parts[0]##*/}" != ssh ] || parts=("${parts[0]}" -o BatchMode=yes -o ConnectTimeout=20 "${parts[@]:1}")
    if "${parts[@]}" "rm -rf '$folder'" </dev/null >/dev/null 2>&1; then
      :
    else
      echo "stability map: the copy $folder stays on '$words', which does not answer; the next map of this folder removes it" >&2
      kept+=("$words"$'\t'"$folder")
    fi
  done <"$copies_file"
  if [ ${#kept[@]} -eq 0 ]; then
    rm -f "$copies_file"
  else
    printf '%s\n' "${kept[@]}" >"$copies_file.tmp" && mv "$copies_file.tmp" "$copies_file"
  fi
}

# The bench: --bench, or build/'s, built now.
use_built_bench() {
  build_targets build lintor-bench >/dev/null
  bench_given=$root/build/bench/lintor/lintor-bench
}

if $hosts_check; then
  [ -n "$bench_given" ] || use_built_bench
  [ -x "$bench_given" ] || refuse "--bench $bench_given is not a program"
  bench=$bench_given
  make_ssh_wrapper
  # The trial copies are listed too, so that an interrupt of the check leaves none.
  copies_file=$(mktemp -t cloth-map-check-XXXXXX)
  declare -a copy_folder
  bad=0
  for k in "${!host_words[@]}"; do
    if [ -z "${host_words[k]}" ]; then
      echo "host '${host_line[k]}': this machine, ${host_slots[k]} cells at a time"
      continue
    fi
    why=""
    copy_to_host "$k" || true
    if [ -n "$why" ]; then
      echo "host '${host_line[k]}': not fit: $why"
      bad=$((bad + 1))
    else
      echo "host '${host_line[k]}': answers, has rsync, writes a temporary folder and runs lintor-bench there; ${host_slots[k]} cells at a time"
    fi
  done
  [ "$bad" -eq 0 ] || exit 1
  exit 0
fi

space="keys $keys presses $fewest-$most solves $solves grid $grid steps $steps"
[ -n "$out" ] || out=$root/build/stability-map/$(md5sum <<<"$space" | cut -c 1-8)
mkdir -p "$out"
exec 9>>"$out/lock"
flock -n 9 || {
  echo "stability-map.sh: another map is running in $out; it keeps its cells." >&2
  echo "Wait for it, or give this map another --out." >&2
  exit 1
}
copies_file=$out/copies
# What an earlier map of this folder left when it was killed: its copies on the hosts, and its
# temporaries here and in docs/ (those of a map that still runs, in another folder, stay).
remove_copies
rm -f "$out"/*.tmp "$out"/.*.tmp
for file in docs/.stability*.tmp; do
  [[ $file =~ \.([0-9]+)\.tmp$ ]] || continue
  kill -0 "${BASH_REMATCH[1]}" 2>/dev/null || rm -f "$file"
done

bench=$out/lintor-bench
joblog=$out/joblog
cells=$out/cells
fresh=true
if $resume && [ -f "$out/space" ]; then
  [ "$(cat "$out/space")" = "$space" ] || {
    echo "stability-map.sh: $out holds the map of $(cat "$out/space"), not of this one" >&2
    exit 1
  }
  fresh=false
  if [ -x "$bench" ]; then
    bench_given=$bench
  else
    # The cells that finished keep their output; the others run with the bench given now.
    [ -n "$bench_given" ] || use_built_bench
    echo "stability map: the map's copy of lintor-bench is gone from $out; the cells left run with $bench_given" >&2
  fi
else
  $resume && echo "stability map: nothing to resume in $out; starting it"
  [ -n "$bench_given" ] || use_built_bench
fi
[ -x "$bench_given" ] || refuse "--bench $bench_given is not a program"
command -v parallel >/dev/null || scripts/deps.sh </dev/null
[ -z "$sshloginfile" ] || command -v rsync >/dev/null || scripts/deps.sh </dev/null

# Every key and solve once on a sheet that takes no step, so that a value lintor-bench refuses
# stops the map before it starts or removes anything, with the bench's own message; the steps
# are read, then set to none by the second --steps.
for key in "${key_list[@]}"; do
  for solve in "${solve_list[@]}"; do
    # shellcheck disable=SC2046
    refused=$("$bench_given" --grid "$grid" --steps "$steps" --steps 0 --press "$key" \
      $(solve_options "$solve") 2>&1 >/dev/null) ||
      refuse "$(grep -v '^Er kommet til\|^Try ' <<<"$refused")"
  done
done

if $fresh; then
  rm -rf "$cells" "$joblog" "$out/stability.csv" "$out"/stability-*.png "$out/summary.md"
  echo "$space" >"$out/space.tmp"
  mv "$out/space.tmp" "$out/space"
  echo "stability map: $out"
else
  echo "stability map: resuming in $out"
fi
if [ "$bench_given" != "$bench" ]; then
  cp "$bench_given" "$bench.tmp"
  mv "$bench.tmp" "$bench"
fi
mkdir -p "$cells"

# output_whole FILE: the cell's output holds its closing line and lintor-bench's timing line, and
# ends with the times line that map_cell writes last, newline and all.
output_whole() {
  [ -s "$1" ] && [ -z "$(tail -c 1 "$1")" ] &&
    awk '/^# (smooth|rough|diverged at step [0-9]+): / { verdict = 1 }
      /^# median_us / { timing = 1 }
      { last = $0 }
      END { exit !(verdict && timing && last ~ /^# times [0-9]+m[0-9.]+s [0-9]+m[0-9.]+s$/) }' "$1"
}
# The cells to run: all of a fresh map; on --resume, those whose output is not whole, whose
# files are cleared first.
todo=()
for key in "${key_list[@]}"; do
  for ((p = fewest; p <= most; p++)); do
    for solve in "${solve_list[@]}"; do
      name=$key-$p-$solve
      if $fresh || ! output_whole "$cells/$name"; then
        todo+=("$key"$'\t'"$p"$'\t'"$solve")
        rm -f "$cells/$name" "$cells/$name.err" "$cells/$name.seq"
      fi
    done
  done
done
# A joblog whose last row was cut (a lost machine, a full disk) loses that row: its cell's output
# tells whether it finished.
if [ -s "$joblog" ] && [ -n "$(tail -c 1 "$joblog")" ]; then
  head -n "$(wc -l <"$joblog")" "$joblog" >"$joblog.tmp"
  mv "$joblog.tmp" "$joblog"
  echo "stability map: the joblog's last row was cut; it is left out" >&2
fi
$fresh || echo "stability map: ${#todo[@]} of $total cells to run"

# map_cell KEY PRESSES SOLVE: one cell, run by GNU parallel on whichever host: the trace on
# standard output, then as two more comments the timing line of lintor-bench and the CPU time
# it took (bash's times: user and system time of this shell's children). Its bench is the map's
# copy: in the map's folder here, in the host's own temporary folder elsewhere (MAP_COPIES).
map_cell() {
  local key=$1 presses=$2 trace timing options bench=$PWD/lintor-bench copy
  if [ "${PARALLEL_SSHLOGIN:-:}" != : ]; then
    for copy in $MAP_COPIES; do
      [ "${copy%%=*}" != "$PARALLEL_SSHLOGIN" ] || bench=${copy#*=}
    done
  fi
  options=$(solve_options "$3")
  [ "$presses" -eq 0 ] || options+=" --press $(printf "%${presses}s" | tr ' ' "$key")"
  # A cell ended by an interrupt, or by --halt, leaves no temporary behind: the name is known
  # before the trap that removes it, and the file is made after (exclusively: noclobber).
  trace=${TMPDIR:-/tmp}/cloth-cell.$BASHPID.$RANDOM$RANDOM
  trap 'rm -f "$trace"; exit 143' TERM INT HUP
  (set -C && : >"$trace") 2>/dev/null || return 1
  # shellcheck disable=SC2086
  if timing=$("$bench" --grid "$MAP_GRID" --steps "$MAP_STEPS" $options --trace "$trace") &&
    cat "$trace" && echo "# $timing"; then
    # In this shell, not in a subshell of its own, whose children would be none.
    times >"$trace"
    echo "# times $(tail -n 1 "$trace")"
    rm -f "$trace"
  else
    rm -f "$trace"
    return 1
  fi
}
export -f map_cell solve_options
export MAP_GRID=$grid MAP_STEPS=$steps
# The cells run side by side, so each steps on one thread unless the caller says otherwise: a
# sheet of 32 x 32 or more would start a thread a core in every cell. The results are the same
# at any thread count.
export LINTOR_THREADS=${LINTOR_THREADS:-1}

# The hosts to GNU parallel: N/: for this machine, N/map-host-K for the others that took their
# copy; each host's N cells at a time (--jobs 100% of the N it is given).
declare -a copy_folder
parallel_hosts=()
export MAP_COPIES=""
if [ -n "$sshloginfile" ] && [ ${#todo[@]} -gt 0 ]; then
  make_ssh_wrapper
  copies=""
  for k in "${!host_words[@]}"; do
    if [ -z "${host_words[k]}" ]; then
      parallel_hosts+=("${host_slots[k]}/:")
    elif copy_to_host "$k"; then
      parallel_hosts+=("${host_slots[k]}/map-host-$k")
      copies+=" map-host-$k=${copy_folder[k]}/lintor-bench"
    else
      echo "stability map: host '${host_line[k]}' is left out: $why" >&2
    fi
  done
  [ ${#parallel_hosts[@]} -gt 0 ] || {
    echo "stability map: no host can run a cell; 0 of ${#todo[@]} cells ran" >&2
    exit 1
  }
  # The cells are bash functions, whatever login shell a host has (dash, say).
  export MAP_COPIES=$copies PARALLEL_SSH=$ssh_wrapper PARALLEL_SHELL=/bin/bash
fi

parallel_options=(--will-cite --nice 10 --joblog +joblog --termseq TERM,5000,KILL,25
  --results 'cells/{1}-{2}-{3}' --colsep '\t' --env map_cell --env solve_options
  --env MAP_GRID --env MAP_STEPS --env LINTOR_THREADS --env MAP_COPIES)
if [ ${#parallel_hosts[@]} -gt 0 ]; then
  parallel_options+=(--jobs 100% --sshlogin "$(IFS=,; echo "${parallel_hosts[*]}")")
  # A cell that fails goes to another host, as many times as there are hosts.
  [ ${#parallel_hosts[@]} -lt 2 ] || parallel_options+=(--retries ${#parallel_hosts[@]})
else
  parallel_options+=(--jobs "$jobs")
fi
[ ! -t 2 ] || parallel_options+=(--bar)

# joblog_rows: the rows of the joblog from the mark on, as "host TAB exit status TAB signal".
joblog_rows() {
  tail -n +"$((mark + 1))" "$joblog" 2>/dev/null | awk -F'\t' '$1 ~ /^[0-9]+$/ { print $2 "\t" $7 "\t" $8 }'
}
# progress START: a line of the cells done, failed and left since START, and the time left.
progress() {
  local ran failed left rate
  read -r ran failed < <(joblog_rows | awk -F'\t' '{ if ($2 == 0 && $3 == 0) ok++; else bad++ }
    END { print ok + 0, bad + 0 }')
  left=$((${#todo[@]} - ran - failed))
  rate=""
  [ "$ran" -eq 0 ] || [ "$left" -eq 0 ] || rate=", about $(((SECONDS - $1) * left / ran)) s left"
  echo "stability map: $ran cells done, $failed failed, $left left$rate" >&2
}

mark=0
[ ! -f "$joblog" ] || mark=$(wc -l <"$joblog")
start=$SECONDS
if [ ${#todo[@]} -gt 0 ]; then
  # In the background, so that an interrupt of this script ends the cells at once through the
  # cleanup rather than after parallel.
  printf '%s\n' "${todo[@]}" | (cd "$out" && exec parallel "${parallel_options[@]}" \
    map_cell '{1}' '{2}' '{3}' >/dev/null) &
  parallel_pid=$!
  cleanup_pids+=("$parallel_pid")
  if [ ! -t 2 ]; then
    progress "$start"
    # Its sleep ends with it, so that nothing holds the map's output open after the map.
    (
      trap 'kill "$!" 2>/dev/null; exit 0' TERM
      while :; do
        sleep 5 &
        wait "$!"
        progress "$start"
      done
    ) &
    progress_pid=$!
    cleanup_pids+=("$progress_pid")
  fi
  wait "$parallel_pid" || true
  if [ ! -t 2 ]; then
    kill "$progress_pid" 2>/dev/null || true
    wait "$progress_pid" 2>/dev/null || true
    progress "$start"
  fi
fi
remove_copies

# Per host, the cells that finished there in this run.
per_host=""
while IFS=$'\t' read -r host count; do
  [[ $host =~ ^map-host-([0-9]+)$ ]] && host=${host_line[${BASH_REMATCH[1]}]}
  per_host+="${per_host:+, }$count on '$host'"
done < <(joblog_rows | awk -F'\t' '$2 == 0 && $3 == 0 { n[$1]++ } END { for (h in n) print h "\t" n[h] }' | sort)
[ -z "$per_host" ] || [ -z "$sshloginfile" ] || echo "stability map: cells per host: $per_host"

finished=0
for key in "${key_list[@]}"; do
  for ((p = fewest; p <= most; p++)); do
    for solve in "${solve_list[@]}"; do
      ! output_whole "$cells/$key-$p-$solve" || finished=$((finished + 1))
    done
  done
done
if [ "$finished" -lt "$total" ]; then
  failed=$(joblog_rows | awk -F'\t' '$2 != 0 || $3 != 0' | wc -l)
  [ "$failed" -eq 0 ] || echo "stability map: $failed cells failed; their errors are in $cells/*.err" >&2
  echo "stability map: $finished of $total cells finished; --resume goes on" >&2
  exit 1
fi

# cell_row KEY PRESSES SOLVE: the table's row of one finished cell, from its trace's step lines,
# its closing line ("# smooth: strain S, ...", "# rough: strain S, ...", or "# diverged at step
# K: why; ...; before it: strain S, ...", S the largest window median of the strain) and its
# times: the median wall-clock time of a step that lintor-bench measured, and the CPU time of
# the run over its steps. On a loaded machine only the second measures the solve: the cells of
# 72 sweeps of one map read 2.2 to 13 ms by the clock's median, 2.3 to 2.4 ms of CPU.
cell_row() {
  awk -F, -v key="$1" -v presses="$2" -v solve="$3" '
    /^[0-9]/ { n++; sweeps += $2 }
    /^# median_us / { split($0, t, " "); median_ms = t[3] / 1000 }
    /^# times / {
      split($0, t, " ")
      for (i = 3; i <= 4; i++) { split(t[i], m, /[ms]/); cpu_s += 60 * m[1] + m[2] }
    }
    /^# (smooth|rough|diverged at step [0-9]+): / {
      verdict = substr($0, 3)
      split(verdict, w, /[ :]/)
      grade = w[1]
      diverged_at = grade == "diverged" ? w[4] : 0
      match(verdict, /: strain [0-9.e+-]+/)
      strain = substr(verdict, RSTART + 9, RLENGTH - 9)
    }
    END {
      measures = substr(verdict, index(verdict, ": ") + 2)
      gsub(/"/, "\"\"", measures)
      printf "%s,%s,%s,%s,%d,%s,%d,%.2f,%.3f,%.3f,\"%s\"\n", key, presses, solve, grade,
        diverged_at, strain, n, sweeps / n, median_ms, 1000 * cpu_s / n, measures
    }' "$cells/$1-$2-$3"
}
# The table replaces the last one only whole: a row a cell, each with its grade.
table=$out/stability.csv
{
  echo "key,presses,solve,grade,diverged_at,strain,steps,mean_sweeps,median_ms,cpu_ms,measures"
  for key in "${key_list[@]}"; do
    for ((p = fewest; p <= most; p++)); do
      for solve in "${solve_list[@]}"; do
        cell_row "$key" "$p" "$solve"
      done
    done
  done
} >"$table.tmp" && [ "$(awk -F, 'NR > 1 && $4 ~ /^(smooth|rough|diverged)$/' "$table.tmp" | wc -l)" -eq "$total" ] || {
  rm -f "$table.tmp"
  echo "stability map: could not write the table $table whole; the last one stays" >&2
  exit 1
}
mv "$table.tmp" "$table"
echo "stability map: all $total cells done; this run took $((SECONDS - start)) s"

/usr/bin/python3 scripts/stability-map.py "$table" "$out" --steps "$steps" >"$out/summary.md.tmp"
mv "$out/summary.md.tmp" "$out/summary.md"
cat "$out/summary.md"

if $docs; then
  mkdir -p docs
  for file in "$table" "$out"/stability-*.png; do
    cp "$file" "docs/.$(basename "$file").$$.tmp"
    mv "docs/.$(basename "$file").$$.tmp" "docs/$(basename "$file")"
  done
  echo "stability map: wrote docs/stability.csv and the pictures docs/stability-[$keys].png"
fi
