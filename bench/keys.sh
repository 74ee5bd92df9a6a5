#!/usr/bin/env bash
# Prints N rotation keys as a key script: runs of one key (as when a key is held), with the
# key and the run's length drawn from a fixed seed, so every run of a figure turns the same.
# Usage: bench/keys.sh N
set -euo pipefail
n=${1:?usage: $0 N}
awk -v n="$n" 'BEGIN {
    keys = "1q2w3e4r5t6y"; x = 20240601; left = n
    while (left > 0) {
        x = (x * 16807) % 2147483647; k = substr(keys, x % 12 + 1, 1)
        x = (x * 16807) % 2147483647; run = x % 24 + 1
        if (run > left) run = left
        for (i = 0; i < run; i++) printf "%s", k
        left -= run
    }
}'
