#!/bin/bash
# Two copies of the game in a network session on 127.0.0.1: the peer program runs the host
# script and the client script side by side. The host listens on any free port and writes
# it to the sync folder, where the client's script reads it, so no other program can take
# the port between the two. Passes when both scripts pass.
# Usage: two_peers_test.sh PEER_BINARY RUN_DIR OUTPUT_DIR HOST_SCRIPT CLIENT_SCRIPT [LIMIT_S]
set -u
peer=$1 run_dir=$2 out=$3 host_script=$4 client_script=$5
limit=${6:-50}

rm -rf "$out"
mkdir -p "$out/sync"
common=(--dir "$run_dir" --port 0 --sync "$out/sync" --limit "$limit")
"$peer" "${common[@]}" --script "$host_script" >"$out/host.log" 2>&1 &
host=$!
"$peer" "${common[@]}" --script "$client_script" >"$out/client.log" 2>&1 &
client=$!

# When one side fails the other would wait for it until its time limit: end it at once.
wait -n "$host" "$client"
first=$?
if [ "$first" -ne 0 ]; then
    kill "$host" "$client" 2>/dev/null
fi
wait "$host"
host_rc=$?
wait "$client"
client_rc=$?

echo "--- host (exit $host_rc)"
cat "$out/host.log"
echo "--- client (exit $client_rc)"
cat "$out/client.log"
[ "$host_rc" -eq 0 ] && [ "$client_rc" -eq 0 ]
