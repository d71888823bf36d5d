#!/usr/bin/env bash
# The benches' command lines: every bench of the source folder answers --help and -h with its
# usage on stdout, exit code 0 and nothing run; the order list's bench makes a demo folder that
# the program can run in, and never replaces a working database.
# Usage: bench_command_lines.sh SOURCE_BENCH_FOLDER BUILT_BENCH_FOLDER
set -u
src="$1"
bin="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

benches=0
for source in "$src"/bench_*.cpp; do
  name="$(basename "$source" .cpp)"
  benches=$((benches + 1))
  for flag in --help -h; do
    timeout 20 "$bin/$name" "$flag" >out 2>err
    rc=$?
    [ "$rc" -eq 0 ] || fail "$name $flag: exit code $rc"
    head -1 out | grep -q "^$name: " || fail "$name $flag: no usage on stdout: $(head -c 200 out)"
    grep -q "^  $name --help (or -h)" out || fail "$name $flag: the usage does not name --help"
    [ ! -s err ] || fail "$name $flag: wrote on stderr: $(head -c 200 err)"
    [ -z "$(ls -A | grep -v '^out$\|^err$')" ] || fail "$name $flag: left files: $(ls -A)"
  done
done
[ "$benches" -ge 7 ] || fail "only $benches benches found in $src"

# A relative folder: the generation folder stored in the settings is absolute, since the
# program runs in the data folder.
if "$bin/bench_orderlist" --make-folder demo 3 >out 2>err; then
  for f in Vorna.mdb ParVorna.mdb VornaW.mdb; do [ -f "demo/$f" ] || fail "make-folder: no demo/$f"; done
  [ -d demo/generation ] || fail "make-folder: no demo/generation"
  grep -aqF "$(pwd -P)/demo/generation/" demo/VornaW.mdb || fail "make-folder: the generation folder is not stored absolute"
else
  fail "make-folder: exit code $?: $(cat err)"
fi

# A folder that holds a working database, or a link named like one, is left as it is.
cp demo/VornaW.mdb before.mdb
"$bin/bench_orderlist" --make-folder demo 5 >out 2>err
rc=$?
[ "$rc" -eq 1 ] || fail "make-folder over a working database: exit code $rc"
grep -q "already holds VornaW.mdb" err || fail "make-folder over a working database: no message: $(cat err)"
cmp -s before.mdb demo/VornaW.mdb || fail "make-folder over a working database changed it"
mkdir linked
ln -s nowhere linked/VornaW.mdb
"$bin/bench_orderlist" --make-folder linked 5 >out 2>err
rc=$?
[ "$rc" -eq 1 ] || fail "make-folder over a dangling link: exit code $rc"
[ "$(readlink linked/VornaW.mdb)" = nowhere ] || fail "make-folder over a dangling link replaced it"
[ ! -e linked/Vorna.mdb ] || fail "make-folder over a dangling link wrote the folder"

exit "$failed"
