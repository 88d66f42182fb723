#!/usr/bin/env bash
# Compiles every source of the tree on its own, syntax only, with warnings as errors: a batched build includes its
# sources one after another, where a missing include or an unused file-local name of one file goes unnoticed.
#
#   tools/check_sources.sh [FILE|FOLDER...]     default: every .cpp of the tree
#
# The flags are each source's own (from a configured, unbatched tree: clang in build/sources, or the compiler CC and
# CXX name in build/sources-<CC>, GCC without the fuzz targets, which need clang). JOBS sets how many compilers run
# at once (default: the number of cores). Exit status 1 when a source fails, naming it.
# A source (or a batch whose first source) whose first directive includes <gtest/gtest.h> reads that header from a
# precompiled copy, made once for each set of flags: the same text in the same place, parsed once instead of once a
# test.
# VRX_UNITY_BUILD=ON compiles the batches of a batched tree instead (build/sources[-<CC>]-batched), syntax only: the
# compiler's warnings as the batched builds see them, at a fraction of the time, but not a source's own includes; a
# FILE or FOLDER then selects the batches that hold its sources.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cc=${CC:-clang}
cxx=${CXX:-clang++}
fuzz=ON
build=${SOURCES_BUILD:-$root/build/sources}
if [ "$cc" != clang ]; then
  build=${SOURCES_BUILD:-$root/build/sources-$(basename "$cc")}
  case "$($cc --version 2>/dev/null | head -1)" in *clang*) ;; *) fuzz=OFF ;; esac
fi
batched=${VRX_UNITY_BUILD:-OFF}
[ "$batched" = ON ] && build=${SOURCES_BUILD:-$build-batched}
jobs=${JOBS:-$(nproc)}
case "${1:-}" in
  -h | --help) echo "usage: tools/check_sources.sh [FILE|FOLDER...]"; exit 0 ;;
  -*) echo "check_sources: unknown option $1" >&2; echo "usage: tools/check_sources.sh [FILE|FOLDER...]" >&2; exit 2 ;;
esac

CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVRX_UNITY_BUILD="$batched" \
  -DVRX_FUZZ=$fuzz -DVRX_TESTS=ON -DVRX_BENCH=ON -DVRX_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG="-O0" \
  -DCMAKE_C_FLAGS_DEBUG="-O0" >/dev/null || exit 2

# One line per source: the compiler's command, the object output dropped and -fsyntax-only added. Commands come from
# ninja, which knows each source's own flags; sources generated into the build tree are left out, but for the
# batches of a batched tree.
list="$build/sources.txt"
(cd "$build" && ninja -t commands) | grep -E ' -c [^ ]+\.(cpp|c|cxx)$' \
  | sed -E 's/^[^ ]*ccache +//; s/ -o [^ ]+ / /; s/ -MD -MT [^ ]+ -MF [^ ]+ / /; s/^([^ ]+) /\1 -fsyntax-only /' \
  | grep -v -E " -c $build/.*\.(cpp|c)$" | sort -u >"$list"

if [ $# -gt 0 ]; then
  selected="$build/sources.selected"
  : >"$selected"
  for f in "$@"; do
    path=$(realpath "$f")
    grep -F " -c $path" "$list" >>"$selected" || true
    # The batches that include a source of the selection.
    grep -E " -c $build/.*/Unity/[^ ]+\.cxx$" "$list" | while IFS= read -r cmd; do
      grep -q -F "#include \"$path" "${cmd##* -c }" && printf '%s\n' "$cmd"
    done >>"$selected"
  done
  sort -u -o "$selected" "$selected"
  list=$selected
fi

# The precompiled test header: one for each set of flags, our own macros (-DVRX_...) left out, as they do not reach
# the header, made from <dir>/gtest.h, a file holding that one include: clang reads it with -include-pch, GCC takes
# <dir>/gtest.h.gch in place of the -include'd <dir>/gtest.h.
gcc_pch=0
case "$($cxx --version 2>/dev/null | head -1)" in *clang*) ;; *) gcc_pch=1 ;; esac
pch_dir="$build/pch"
rm -rf "$pch_dir"
mkdir -p "$pch_dir"
with_pch="$build/sources.pch"
: >"$with_pch"
while IFS= read -r cmd; do
  src=${cmd##* -c }
  # A batch begins where its first source begins.
  first=$src
  case "$src" in *.cxx) first=$(grep -m1 -o -E '^#include "[^"]+"' "$src" | sed -E 's/^#include "(.*)"$/\1/') ;; esac
  if [ -n "$first" ] && [ "$(grep -m1 -E '^[[:space:]]*#' "$first")" = "#include <gtest/gtest.h>" ]; then
    flags=${cmd#* -fsyntax-only }
    flags=${flags% -c *}
    key=$(printf '%s' "$flags" | sed -E 's/ -DVRX_[^ ]+//g; s/^-DVRX_[^ ]+ //' | md5sum | cut -c1-12)
    if [ ! -e "$pch_dir/$key.flags" ]; then
      printf '%s\n' "$flags" | sed -E 's/ -DVRX_[^ ]+//g; s/^-DVRX_[^ ]+ //' >"$pch_dir/$key.flags"
    fi
    if [ "$gcc_pch" = 1 ]; then
      printf '%s\n' "${cmd%% -c *} -include $pch_dir/$key/gtest.h -c $src" >>"$with_pch"
    else
      printf '%s\n' "${cmd%% -c *} -include-pch $pch_dir/$key/gtest.h.pch -c $src" >>"$with_pch"
    fi
  else
    printf '%s\n' "$cmd" >>"$with_pch"
  fi
done <"$list"
for f in "$pch_dir"/*.flags; do
  [ -e "$f" ] || continue
  key=$(basename "$f" .flags)
  mkdir -p "$pch_dir/$key"
  echo '#include <gtest/gtest.h>' >"$pch_dir/$key/gtest.h"
  out="$pch_dir/$key/gtest.h.pch"
  [ "$gcc_pch" = 1 ] && out="$pch_dir/$key/gtest.h.gch"
  echo "(cd \"$build\" && $cxx $(cat "$f") -x c++-header $pch_dir/$key/gtest.h -o $out)"
done | xargs -d '\n' -P "$jobs" -I{} bash -c '{}' || { echo "check_sources: the precompiled test header failed" >&2; exit 2; }
list=$with_pch

count=$(wc -l <"$list")
what=sources
[ "$batched" = ON ] && what="sources and batches"
failed="$build/sources.failed"
: >"$failed"
# Each command runs from the build folder, as ninja runs it.
export build failed
xargs -a "$list" -d '\n' -P "$jobs" -I{} bash -c '
  cmd=$1
  src=${cmd##* -c }
  if ! out=$(cd "$build" && eval "$cmd" 2>&1); then
    printf "%s\n%s\n" "$src" "$out" | head -20 >&2
    echo "$src" >>"$failed"
  fi' _ {}
bad=$(wc -l <"$failed")
if [ "$bad" -gt 0 ]; then
  echo "check_sources: $bad of $count $what do not compile on their own:" >&2
  sed "s|^$root/||" "$failed" >&2
  exit 1
fi
echo "check_sources: $count $what compile on their own"
