# Sourced by a test: start_sshd DIR starts an sshd of the test's own on a free port of 127.0.0.1,
# its configuration, host key, the user's key, log and pid file all in DIR, and sets sshd_pid,
# sshd_port and ssh_config (a client configuration that logs in with that key, without a
# password or a question). stop_sshd ends it by its pid. Nothing is installed or started
# system-wide: where no sshd is installed, Debian's package is downloaded and unpacked into DIR
# (apt-get download and dpkg -x need no root). As root, the server runs in a mount namespace of
# its own that adds the user and the folder its privilege separation needs; the system's files
# stay as they are. sshd_note says which sshd runs.

# sshd_program DIR: the path of an sshd, unpacked into DIR when none is installed.
sshd_program() {
  local dir=$1 lib
  if [ -x /usr/sbin/sshd ]; then
    echo /usr/sbin/sshd
    return
  fi
  mkdir -p "$dir/debs" "$dir/root"
  # Bounded: without a network apt-get would go on trying.
  (cd "$dir/debs" && timeout 120 apt-get download openssh-server libwrap0 >/dev/null 2>&1) ||
    return 1
  for deb in "$dir"/debs/*.deb; do
    dpkg -x "$deb" "$dir/root" || return 1
  done
  lib=$dir/root/usr/lib/x86_64-linux-gnu
  # The unpacked server finds the unpacked library through a wrapper of its own.
  cat >"$dir/sshd" <<EOF
#!/bin/sh
LD_LIBRARY_PATH='$lib' exec '$dir/root/usr/sbin/sshd' "\$@"
EOF
  chmod +x "$dir/sshd"
  echo "$dir/sshd"
}

start_sshd() {
  local dir=$1 program attempt user
  program=$(sshd_program "$dir") || return 1
  user=$(id -un)
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key" </dev/null
  ssh-keygen -q -t ed25519 -N '' -f "$dir/user_key" </dev/null
  cp "$dir/user_key.pub" "$dir/authorized_keys"
  chmod 600 "$dir/authorized_keys"
  for attempt in 1 2 3 4 5; do
    # A port the kernel gave out as free a moment ago; another program may take it first, and
    # then the server fails to listen and the next port is tried.
    sshd_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat >"$dir/sshd_config" <<EOF
ListenAddress 127.0.0.1:$sshd_port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
AcceptEnv TMPDIR MAP_TEST_*
Subsystem sftp internal-sftp
EOF
    rm -f "$dir/sshd.pid"
    if [ "$(id -u)" -eq 0 ]; then
      # The privilege separation user and its empty folder, in this server's namespace only.
      mkdir -p "$dir/run/sshd"
      chmod 755 "$dir/run" "$dir/run/sshd"
      { cat /etc/passwd; echo "sshd:x:65534:65534::/run/sshd:/usr/sbin/nologin"; } >"$dir/passwd"
      unshare -m --propagation private sh -c 'mount --bind "$1/passwd" /etc/passwd &&
        mount --bind "$1/run" /run && exec "$2" -D -e -f "$1/sshd_config"' sh "$dir" "$program" \
        2>>"$dir/sshd.log" &
    else
      "$program" -D -e -f "$dir/sshd_config" 2>>"$dir/sshd.log" &
    fi
    sshd_pid=$!
    cat >"$dir/ssh_config" <<EOF
Host *
  HostName 127.0.0.1
  Port $sshd_port
  User $user
  IdentityFile $dir/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $dir/known_hosts
  StrictHostKeyChecking no
  BatchMode yes
  ConnectTimeout 10
  LogLevel ERROR
EOF
    ssh_config=$dir/ssh_config
    local waited
    for waited in $(seq 200); do
      kill -0 "$sshd_pid" 2>/dev/null || break
      if ssh -F "$ssh_config" test-host true </dev/null 2>/dev/null; then
        sshd_note="sshd: $program on port $sshd_port, as $user"
        return 0
      fi
      sleep 0.05
    done
    stop_sshd
  done
  echo "no sshd of this test's own would answer; its log: $(cat "$dir/sshd.log")" >&2
  return 1
}

stop_sshd() {
  [ -n "${sshd_pid:-}" ] || return 0
  kill "$sshd_pid" 2>/dev/null || true
  wait "$sshd_pid" 2>/dev/null || true
  sshd_pid=""
}
