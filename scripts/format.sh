#!/usr/bin/env bash
# Formats every C++ file of the tree with the checked-in .clang-format. With --check it changes
# nothing and fails, showing where, when a file is not formatted.
# Usage: scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh format
# One version for everyone: another one formats some constructs differently.
clang_format=clang-format-14

check=0
case "${1:-}" in
  --check) check=1 ;;
  '') ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

# Files in git and new ones not ignored, so a file is checked before its first commit. A
# failed listing must stop the script: with no file named, clang-format would read its input.
listing=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' '*.h' '*.cc')
files=()
while read -r f; do [ -f "$f" ] && files+=("$f"); done < <(sort -u <<<"$listing")
if [ ${#files[@]} -eq 0 ]; then
  echo "format.sh: no C++ file found to format" >&2
  exit 1
fi
if [ "$check" -eq 1 ]; then
  if ! "$clang_format" --dry-run --Werror "${files[@]}"; then
    echo "format.sh: the files above are not formatted; scripts/format.sh formats them" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files formatted"
else
  "$clang_format" -i "${files[@]}"
fi
