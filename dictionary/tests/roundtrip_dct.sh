#!/bin/sh
# Prints a compiled dictionary back as source and compiles that again: both files must be equal.
# With its source, the printed source must also be that source byte for byte, after the comment
# lines at its top.
# usage: roundtrip_dct.sh DCTC DCTDUMP DICTIONARY WORKDIR [SOURCE]
set -e
dctc=$1 dctdump=$2 dct=$3 work=$4 src=$5
mkdir -p "$work"
"$dctdump" "$dct" > "$work/y.src"
"$dctc" "$work/y.src" -o "$work/b.dct"
cmp "$dct" "$work/b.dct"
if [ -n "$src" ]; then
  sed '/^#/d' "$src" > "$work/s.src"
  cmp "$work/s.src" "$work/y.src"
fi
