#!/usr/bin/env bash
# The GNU parallel recipe of docs/scale-out.md, run as printed over real ssh: this test starts
# its own sshd on 127.0.0.1 with a key made for it and a configuration in its own folder, and
# names two logins (two host aliases of one ssh configuration) in nodes.txt.
#   test_parallel_recipe.sh BIN DOC CORPUS
BIN=$1 DOC=$2 CORPUS=$3
. "$(dirname "$0")/recipe_lib.sh"

for tool in parallel ssh ssh-keygen; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup installs it)"
done
SSHD=/usr/sbin/sshd
[ -x "$SSHD" ] || skip "sshd is missing (openssh-server; scripts/setup installs it)"

SHARDS=2
make_archive
make_program

# The server: its own host key, the test's key as the only one it takes, this user only.
S=$T/ssh
mkdir -p "$S"
chmod 700 "$S"
ssh-keygen -q -t ed25519 -N '' -f "$S/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$S/id"
cp "$S/id.pub" "$S/authorized_keys"
port=$(free_port)
cat >"$S/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $S/host_key
PidFile $S/sshd.pid
AuthorizedKeysFile $S/authorized_keys
AllowUsers $(id -un)
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PrintMotd no
CONF
# The privilege separation folder sshd insists on (made by the package's service otherwise).
[ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd
"$SSHD" -D -e -f "$S/sshd_config" 2>"$S/sshd.log" &
sshd_pid=$!
on_exit "kill $sshd_pid; wait $sshd_pid 2>/dev/null"

cat >"$S/config" <<CONF
Host node-a node-b
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $S/id
  IdentitiesOnly yes
  StrictHostKeyChecking no
  UserKnownHostsFile $S/known_hosts
  BatchMode yes
  LogLevel ERROR
CONF
for _ in $(seq 100); do
  ssh -F "$S/config" node-a true 2>/dev/null && break
  kill -0 "$sshd_pid" 2>/dev/null || skip "sshd does not start: $(cat "$S/sshd.log")"
  sleep 0.1
done
ssh -F "$S/config" node-a true || skip "no login through the test's sshd: $(cat "$S/sshd.log")"

work=$T/submit
mkdir -p "$work"
printf '1/ssh -F %s node-a\n1/ssh -F %s node-b\n' "$S/config" "$S/config" >"$work/nodes.txt"
recipe=$(with_values "$(doc_block "GNU parallel over ssh" 1)" \
  "ARCHIVE=$ARCHIVE" "PROGRAM=$PROGRAM" "SHARDS=$SHARDS" "NODES=nodes.txt")
[ -n "$recipe" ] || fail "recipe not found in $DOC"
# parallel keeps its notes in the home folder: the test's own.
export HOME=$T/home TMPDIR=$T/tmp
mkdir -p "$HOME/.parallel" "$TMPDIR"
touch "$HOME/.parallel/will-cite"
(cd "$work" && bash -uo pipefail -c "$recipe") >"$T/recipe.out" 2>&1 || true

failing=0
for k in $(seq 1 "$SHARDS"); do
  if slice_fails "$k" "$SHARDS"; then failing=$((failing + 1)); fi
done
grep -qx "shards with failures or errors: $failing" "$T/recipe.out" ||
  fail "parallel's count: $(cat "$T/recipe.out")"
grep -q " published, .* in $SHARDS reports" "$T/recipe.out" || fail "no merged summary: $(cat "$T/recipe.out")"
check_outcome "$SHARDS"
echo "PASS: $(parallel --version | head -n1), $(ssh -V 2>&1), $SHARDS shards"
