#!/bin/sh
# check_load_bench.sh succeeds|fails TEXT BENCH [ARGS...]: runs the load bench and
# passes when it exits as expected (0, or not 0) and its output holds TEXT.
want=$1 text=$2
shift 2
out=$("$@" 2>&1)
status=$?
printf '%s\n' "$out"
case "$out" in
  *"$text"*) ;;
  *) echo "check_load_bench: the output lacks: $text"; exit 1 ;;
esac
if [ "$want" = succeeds ] && [ $status -ne 0 ]; then echo "check_load_bench: exit status $status, expected 0"; exit 1; fi
if [ "$want" = fails ] && [ $status -eq 0 ]; then echo "check_load_bench: exit status 0, expected a failure"; exit 1; fi
exit 0
