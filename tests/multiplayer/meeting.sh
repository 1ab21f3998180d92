#!/bin/sh
# Two game processes meet: the first hosts a room service and prints its address, the
# second joins it. Usage: meeting.sh TRELVONA SCRIPT_DIR WORK_DIR
set -u
game=$1 dir=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
timeout 90 "$game" --headless --script "$dir/meeting_host.txt" --data-dir "$work/host" --seed 1 >"$work/host.out" 2>&1 &
host=$!
address=
i=0
while [ $i -lt 200 ] && [ -z "$address" ]; do
  address=$(sed -n 's/^net host \(127\.0\.0\.1:[0-9]*\)$/\1/p' "$work/host.out" | head -n 1)
  [ -n "$address" ] || { kill -0 $host 2>/dev/null || break; sleep 0.1; }
  i=$((i + 1))
done
if [ -z "$address" ]; then
  echo "the host printed no address"; cat "$work/host.out"; kill $host 2>/dev/null; exit 1
fi
sed "s/@ADDRESS@/$address/" "$dir/meeting_guest.txt" >"$work/guest.txt"
timeout 60 "$game" --headless --script "$work/guest.txt" --data-dir "$work/guest" --seed 2 >"$work/guest.out" 2>&1
guest=$?
wait $host
hostrc=$?
echo "--- host ($hostrc)"; cat "$work/host.out"
echo "--- guest ($guest)"; cat "$work/guest.out"
[ $guest -eq 0 ] && [ $hostrc -eq 0 ]
