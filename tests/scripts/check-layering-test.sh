#!/usr/bin/env bash
# The layering check passes on the tree, and on a copy of it with faults planted names each fault
# and nothing else.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check=$root/scripts/check-layering.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

if ! out=$(bash "$check" "$root" 2>&1); then
  echo "FAIL: the check refuses the tree itself:"
  echo "$out"
  failures=1
fi

mkdir -p "$work/tree"
cp -r "$root/src" "$root/cmake" "$work/tree/"

# file planted | its line | what the check must say ("" when the include is allowed)
cases=(
  'src/Platform/Planted.cpp|#include "Classes/Project.h"|src/Platform/Planted.cpp (platform) includes src/Classes/Project.h (model)'
  'src/Classes/Planted.cpp|#include "UI/Nodes/ValueSlider.h"|src/Classes/Planted.cpp (model) includes src/UI/Nodes/ValueSlider.h (platform_widgets)'
  'src/Services/Planted.h|#include "UI/Canvas/Canvas.h"|src/Services/Planted.h (services) includes src/UI/Canvas/Canvas.h (editing)'
  'src/UI/Canvas/Planted.cpp|#include "UI/Timeline/AnimationTimeline.h"|src/UI/Canvas/Planted.cpp (editing) includes src/UI/Timeline/AnimationTimeline.h (ui)'
  'src/Tools/Planted.cpp|#include "Main/Main.h"|src/Tools/Planted.cpp (editing) includes src/Main/Main.h (main)'
  'src/UI/Timeline/Planted.cpp|#include "Main/Main.h"|src/UI/Timeline/Planted.cpp (ui) includes src/Main/Main.h (main)'
  'src/Tools/Engine/Planted.cpp|#include <QPushButton>|src/Tools/Engine/Planted.cpp (tools) includes the widget header <QPushButton>'
  'src/Classes/Planted.h|#include "Classes/NoSuchFile.h"|src/Classes/Planted.h includes "Classes/NoSuchFile.h", which is no file of src/'
  'src/Unlisted/Planted.cpp|#include "Platform/Color.h"|folder without a level in cmake/KavlenSources.cmake: src/Unlisted'
  'src/Tools/Allowed.cpp|#include "UI/Canvas/Canvas.h"|'
  'src/Main/Allowed.cpp|#include "UI/Timeline/AnimationTimeline.h"|'
  'src/UI/Nodes/Allowed.cpp|#include "Platform/Color.h"|'
  'src/Services/Allowed.cpp|#include "Tools/Engine/BrushRegistry.h"|'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$c"
  mkdir -p "$work/tree/$(dirname "$file")"
  printf '%s\n' "$line" >"$work/tree/$file"
done
# And a table line for a folder that is gone.
sed -i 's|^src/Main  *main$|&\nsrc/Gone                          ui|' "$work/tree/cmake/KavlenSources.cmake"

if out=$(bash "$check" "$work/tree" 2>&1); then
  echo "FAIL: the tree with planted faults passes"
  failures=1
fi
for c in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$c"
  if [ -n "$expected" ] && [[ $out != *"$expected"* ]]; then
    echo "FAIL: $file with '$line' is not refused as expected"
    failures=1
  elif [ -z "$expected" ] && [[ $out == *"$file"* ]]; then
    echo "FAIL: $file with '$line' is refused"
    failures=1
  fi
done
if [[ $out != *"the level table lists src/Gone, which is no folder"* ]]; then
  echo "FAIL: a table line for a missing folder is not refused"
  failures=1
fi
# Only the planted faults: one line each.
if [ "$(grep -c . <<<"$out")" -ne 10 ]; then
  echo "FAIL: the check reports more than the planted faults"
  failures=1
fi
[ $failures -eq 0 ] || { echo "what the check said:"; echo "$out"; }

[ $failures -eq 0 ] && echo "layering check test ok"
exit $failures
