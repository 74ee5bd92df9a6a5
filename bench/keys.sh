#!/usr/bin/env bash
# Prints N rotation keys as a key script, drawn from a fixed seed so every run of a figure turns
# the same: `held`, runs of one key (as when a key is held), or `random`, any of the twelve
# after any other, the user's case (every key moves every edge, from ever new positions).
# Usage: bench/keys.sh N [held|random]   (default held)
set -euo pipefail
n=${1:?usage: $0 N [held|random]}
pattern=${2:-held}
case "$pattern" in held) most=24 ;; random) most=1 ;; *) echo "usage: $0 N [held|random]" >&2; exit 2 ;; esac
awk -v n="$n" -v most="$most" 'BEGIN {
    keys = "1q2w3e4r5t6y"; x = 20240601; left = n
    while (left > 0) {
        x = (x * 16807) % 2147483647; k = substr(keys, x % 12 + 1, 1)
        x = (x * 16807) % 2147483647; run = x % most + 1
        if (run > left) run = left
        for (i = 0; i < run; i++) printf "%s", k
        left -= run
    }
}'
