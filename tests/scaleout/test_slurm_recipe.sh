#!/usr/bin/env bash
# The Slurm recipe of docs/scale-out.md, run as printed on a one-node Slurm cluster that this
# test starts (MUNGE, slurmctld and slurmd with a configuration of their own on 127.0.0.1)
# and ends.   test_slurm_recipe.sh BIN DOC CORPUS
BIN=$1 DOC=$2 CORPUS=$3
. "$(dirname "$0")/recipe_lib.sh"

for tool in munged mungekey slurmctld slurmd sbatch scontrol squeue; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup installs it)"
done
[ "$(id -u)" -eq 0 ] || skip "slurmd must run as root"

SHARDS=3
make_archive
make_program

# MUNGE with its own key and socket.
S=$T/slurm
mkdir -p "$S/munge" "$S/state" "$S/spool" "$S/log"
chmod 700 "$S/munge"
mungekey -c -k "$S/munge/munge.key"
munged -f --socket="$S/munge/sock" --key-file="$S/munge/munge.key" \
  --log-file="$S/munge/log" --pid-file="$S/munge/pid" --seed-file="$S/munge/seed" ||
  skip "munged does not start"
on_exit 'munged -s --socket="$S/munge/sock" >/dev/null 2>&1'

node=$(hostname -s)
cpus=$(nproc)
cat >"$S/slurm.conf" <<CONF
ClusterName=folvanetest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$S/munge/sock
CredType=cred/munge
StateSaveLocation=$S/state
SlurmdSpoolDir=$S/spool
SlurmctldPidFile=$S/slurmctld.pid
SlurmdPidFile=$S/slurmd.pid
SlurmctldLogFile=$S/log/slurmctld.log
SlurmdLogFile=$S/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerParameters=sched_interval=1
ReturnToService=2
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$S/slurm.conf

stop_slurm() {
  scontrol shutdown >/dev/null 2>&1 || true
  local pid
  for f in "$S/slurmd.pid" "$S/slurmctld.pid"; do
    pid=$(cat "$f" 2>/dev/null) || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
}
slurmctld -f "$S/slurm.conf" || skip "slurmctld does not start"
on_exit stop_slurm
slurmd -f "$S/slurm.conf" || skip "slurmd does not start"
for _ in $(seq 100); do
  sinfo -h -o '%T' 2>/dev/null | grep -q idle && break
  sleep 0.2
done
sinfo -h -o '%T' | grep -q idle || skip "the node did not come up: $(tail -n 5 "$S/log/slurmd.log")"

# The recipe, from the doc: the two job files as printed, the submitting lines with the
# test's values at their top.
work=$T/submit
mkdir -p "$work"
doc_block "Slurm job array, one shard per task" 1 >"$work/publish.sbatch"
doc_block "Slurm job array, one shard per task" 2 >"$work/gather.sbatch"
submit=$(with_values "$(doc_block "Slurm job array, one shard per task" 3)" \
  "ARCHIVE=$ARCHIVE" "PROGRAM=$PROGRAM" "SHARDS=$SHARDS" "CORES=1")
[ -s "$work/publish.sbatch" ] && [ -s "$work/gather.sbatch" ] || fail "recipe not found in $DOC"
export TMPDIR=$T/tmp
mkdir -p "$TMPDIR"
(cd "$work" && bash -euo pipefail -c "$submit") >"$T/submit.out" 2>&1 ||
  fail "submitting failed: $(cat "$T/submit.out")"
gather=$(sed -n 's/^Submitted batch job //p' "$T/submit.out")
[ -n "$gather" ] || fail "no gathering job: $(cat "$T/submit.out")"

# Both jobs end on their own; the time limit is ctest's.
while [ -n "$(squeue -h 2>/dev/null)" ]; do sleep 1; done

# Each task's state as Slurm shows it: FAILED exactly for the shards with a broken package.
for k in $(seq 1 "$SHARDS"); do
  state=$(scontrol -o show job | grep " JobName=folvane " | grep " ArrayTaskId=$k " |
    sed -n 's/.* JobState=\([A-Z_]*\) .*/\1/p')
  if slice_fails "$k" "$SHARDS"; then want=FAILED; else want=COMPLETED; fi
  [ "$state" = "$want" ] || fail "task $k is $state, not $want"
done
state=$(scontrol -o show job "$gather" | sed -n 's/.* JobState=\([A-Z_]*\) .*/\1/p')
[ "$state" = FAILED ] || [ "$state" = COMPLETED ] || fail "the gathering job is $state"
grep -q ' published, .* in 3 reports' "$ARCHIVE/reports/gather.out" ||
  fail "gathering output: $(cat "$ARCHIVE/reports/gather.out")"
[ -s "$ARCHIVE/failure-logs.tar.gz" ] || fail "no archive of the logs"
check_outcome "$SHARDS"
[ -z "$(ls -A "$TMPDIR")" ] || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
echo "PASS: Slurm $(sinfo -V | awk '{print $2}'), $SHARDS shards"
