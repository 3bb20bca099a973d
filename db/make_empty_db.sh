#!/bin/sh
# Builds the empty database that the installation ships: schema, tips, then seed rows.
# Usage: make_empty_db.sh <output.fdb> <db source folder>
set -eu
out=$1
src=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tamlo_mkdb.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lock"
export FIREBIRD_LOCK="$work/lock"
unset FIREBIRD ISC_USER ISC_PASSWORD || true
db="$work/empty.fdb"
printf "create database '%s' user 'SYSDBA' page_size 16384 default character set UTF8;\ncommit;\n" "$db" \
  | isql-fb -q -b -user SYSDBA >"$work/create.log" 2>&1 || { cat "$work/create.log"; exit 1; }
for f in schema.sql Update_or_insert_tips.sql seed.sql; do
  if ! isql-fb -q -b -user SYSDBA -ch UTF8 -i "$src/$f" "$db" >"$work/$f.log" 2>&1 || grep -q "Statement failed\|SQLSTATE" "$work/$f.log"; then
    echo "error in $f:" >&2; cat "$work/$f.log" >&2; exit 1
  fi
done
mkdir -p "$(dirname "$out")"
cp "$db" "$out.tmp"
mv "$out.tmp" "$out"
