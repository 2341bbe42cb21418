#!/bin/sh
# Compiles a dictionary source, prints it back, compiles that again: both files must be equal.
# usage: roundtrip.sh DCTC DCTDUMP SOURCE WORKDIR
set -e
dctc=$1 dctdump=$2 src=$3 work=$4
mkdir -p "$work"
"$dctc" "$src" -o "$work/a.dct"
"$dctdump" "$work/a.dct" > "$work/y.src"
"$dctc" "$work/y.src" -o "$work/b.dct"
cmp "$work/a.dct" "$work/b.dct"
