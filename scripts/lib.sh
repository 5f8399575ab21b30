# What the scripts share, sourced by each after `set -euo pipefail` (scripts/test.sh leaves
# out -e, so that every stage runs): the build opening, commands with a time limit, a
# virtual X server, a program started on it with its window found, bounded waits, and one
# cleanup trap that ends every process started here and removes every temporary folder, on
# success, failure or interruption alike.
#
# The virtual X server is started with -displayfd, which makes it choose a free display
# itself and say which once it accepts connections, and with -noreset: by default it resets
# when its last client leaves and drops a client that is connecting at that moment.
#
# Sourced, not run: run alone it says so (with --help, this text).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  if [ "${1:-}" = --help ]; then
    printf 'Usage: source "$(dirname "$0")/lib.sh", from a script of scripts/ (it is sourced, not run)\n\n'
    sed -n '1,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
  fi
  echo "lib.sh is sourced by the scripts of scripts/, not run (--help says what it holds)" >&2
  exit 2
fi

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

cleanup_pids=()
cleanup_dirs=()
cleanup() {
  local pid
  for pid in "${cleanup_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${cleanup_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "${cleanup_dirs[@]}"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# answer_help "$@": with --help, prints the script's opening comment as its help and ends it
# before it does anything else; a script calls it right after sourcing this file. The help
# opens with the comment's "# Usage: ..." line, or else with "Usage: scripts/NAME".
answer_help() {
  [ "${1:-}" = --help ] || return 0
  local file usage
  file="$root/scripts/${0##*/}"
  usage=$(sed -n '2,/^[^#]/s/^# \(Usage: .*\)/\1/p' "$file")
  printf '%s\n\n' "${usage:-Usage: scripts/${0##*/}}"
  # The comment after the first line, without its Usage line and the blank line after that
  # one, and without blank lines at its end.
  awk 'NR == 1 { next } !/^#/ { exit }
    /^# Usage: / { dropped = 1; next }
    dropped && /^#$/ { dropped = 0; next }
    { dropped = 0; sub(/^# ?/, ""); text[++n] = $0 }
    END { while (n > 0 && text[n] == "") n--; for (i = 1; i <= n; i++) print text[i] }' "$file"
  exit 0
}

# bounded SECONDS COMMAND...: runs the command with a time limit. At the limit the command and
# everything it started (timeout's process group) are killed and the status is 124; an
# interrupt of the script ends them too, through the cleanup.
bounded() {
  local limit=$1 pid status
  shift
  timeout --kill-after=30 "$limit" "$@" &
  pid=$!
  cleanup_pids+=("$pid")
  wait "$pid"
  status=$?
  [ "$status" -ne 124 ] || echo "*** stopped after $limit s: $*" >&2
  return "$status"
}

# build_targets BUILD_DIR TARGET...: installs what is missing, configures a Release build in
# BUILD_DIR with the options in the array build_options, and builds the targets within
# build_limit seconds.
build_options=()
build_limit=3600
build_targets() {
  local build=$1
  shift
  scripts/deps.sh </dev/null &&
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${build_options[@]}" >/dev/null </dev/null &&
    bounded "$build_limit" cmake --build "$build" -j"$(nproc)" --target "$@"
}

# temp_dir VARIABLE: makes a new temporary folder (under $TMPDIR, else /tmp) that the cleanup
# removes, and stores its name in VARIABLE. It is called in the script's own shell, not in a
# command substitution, whose subshell would register the folder with a cleanup that never runs.
temp_dir() {
  local made
  made=$(mktemp -d -t cloth-XXXXXX)
  cleanup_dirs+=("$made")
  printf -v "$1" '%s' "$made"
}

# wait_for SECONDS WHAT COMMAND...: polls the command until it succeeds; after SECONDS says
# what it waited for and fails.
wait_for() {
  local seconds=$1 what=$2 end
  shift 2
  end=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$end" ]; then
      echo "waited $seconds s for $what, in vain" >&2
      return 1
    fi
    sleep 0.05
  done
}

# start_display [SCREEN]: starts a virtual X server (default 1280x1024x24) and exports
# DISPLAY for it. The temporary folder made here must outlive this call, so it is made in
# the calling shell, not in a command substitution.
start_display() {
  local screen=${1:-1280x1024x24} file
  file=$(mktemp -t cloth-display-XXXXXX)
  cleanup_dirs+=("$file")
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$screen" 3>"$file" >/dev/null 2>&1 &
  cleanup_pids+=($!)
  wait_for 60 "the virtual X server" grep -q $'^[0-9]\+$' "$file"
  DISPLAY=":$(head -n 1 "$file")"
  export DISPLAY
}

# start_program FOLDER PROGRAM TITLE [ARGUMENT...]: starts the program with the arguments in
# FOLDER on the display, standard input closed, output and errors into out.txt and err.txt
# there, and waits for its mapped window titled TITLE. Sets program_pid and window.
start_program() {
  local folder=$1 program=$2 title=$3
  shift 3
  (cd "$folder" && exec "$program" "$@" </dev/null >out.txt 2>err.txt) &
  program_pid=$!
  cleanup_pids+=("$program_pid")
  window=""
  wait_for 60 "the window \"$title\"" window_shown "$title" "$program_pid" || return 1
}

# window_shown TITLE PID: sets window to the mapped window titled TITLE; fails while there is
# none, and exits the script when the program has ended.
window_shown() {
  if ! kill -0 "$2" 2>/dev/null; then
    echo "the program ended before it showed \"$1\"" >&2
    exit 1
  fi
  window=$(timeout 10 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
  [ -n "$window" ]
}

# xdo ARGUMENT...: xdotool with a time limit.
xdo() {
  timeout 10 xdotool "$@" 2>/dev/null
}

# end_program PID: ends the program and waits for it.
end_program() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# steps_dumped CONSOLE COUNT: vevra has finished COUNT steps, each ending with its dump line.
steps_dumped() {
  [ "$(grep -c '^Skriver teksturer$' "$1" 2>/dev/null)" -ge "$2" ]
}
