#!/bin/sh
# Prints a compiled dictionary back as source and compiles that again: both files must be equal.
# usage: roundtrip_dct.sh DCTC DCTDUMP DICTIONARY WORKDIR
set -e
dctc=$1 dctdump=$2 dct=$3 work=$4
mkdir -p "$work"
"$dctdump" "$dct" > "$work/y.src"
"$dctc" "$work/y.src" -o "$work/b.dct"
cmp "$dct" "$work/b.dct"
