#!/usr/bin/env bash
# Checks the includes of every file in src/ against the level table of cmake/KavlenSources.cmake
# (the same table the CMake targets are built from): a file includes only its own level and the
# levels it stands on, and the levels without widgets include no widget header.
# Usage: check-layering.sh [tree]   (the tree holding src/ and cmake/; by default this one)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
status=0
fail() {
  echo "$1"
  status=1
}

declare -A folder_level=()   # folder -> level
declare -A prefix_level=()   # folder/Prefix -> level
declare -A prefixes=()       # folder -> space-separated name prefixes
table=$(sed -n '/^set(KAVLEN_LEVEL_TABLE \[=\[$/,/^\]=\])$/p' cmake/KavlenSources.cmake | sed '1d;$d')
[ -n "$table" ] || { echo "no level table in cmake/KavlenSources.cmake"; exit 1; }
while read -r entry level; do
  [ -n "${entry:-}" ] || continue
  if [[ $entry == *'*' ]]; then
    folder=${entry%/*}
    prefix=${entry##*/}
    prefix=${prefix%'*'}
    prefix_level[$folder/$prefix]=$level
    prefixes[$folder]="${prefixes[$folder]:-} $prefix"
  else
    folder_level[$entry]=$level
    [ -d "$entry" ] || fail "the level table lists $entry, which is no folder"
  fi
done <<<"$table"

# What each level may include besides itself.
declare -A allowed=(
  [platform]="platform"
  [platform_widgets]="platform platform_widgets"
  [model]="platform model"
  [tools]="platform model tools"
  [services]="platform platform_widgets model tools services"
  [editing]="platform platform_widgets model tools services editing"
  [ui]="platform platform_widgets model tools services editing ui"
  [main]="platform platform_widgets model tools services editing ui main"
  [extensions]="platform platform_widgets model tools services editing ui main extensions"
  [app]="platform platform_widgets model tools services editing ui main extensions app"
)
declare -A no_widgets=([platform]=1 [model]=1 [tools]=1)

# Sets `found` to the level of a path under src/, empty when its folder is not in the table.
level_of() {
  local path=$1 dir name p
  dir=${path%/*}
  name=${path##*/}
  found=${folder_level[$dir]:-}
  for p in ${prefixes[$dir]:-}; do
    [[ $name == "$p"* ]] && found=${prefix_level[$dir/$p]}
  done
  return 0
}

# Widget headers: every header of Qt's widget modules, by class name and by file name.
declare -A widget_header=()
qt_include=""
for d in /usr/include/x86_64-linux-gnu/qt6 /usr/include/qt6 /usr/include/aarch64-linux-gnu/qt6; do
  [ -d "$d/QtWidgets" ] && { qt_include=$d; break; }
done
if [ -n "$qt_include" ]; then
  for module in QtWidgets QtOpenGLWidgets; do
    [ -d "$qt_include/$module" ] || continue
    for h in "$qt_include/$module"/*; do widget_header[$(basename "$h")]=1; done
    widget_header[$module]=1
  done
fi
is_widget_header() {
  local h=$1
  [[ $h == QtWidgets/* || $h == QtOpenGLWidgets/* ]] && return 0
  if [ ${#widget_header[@]} -gt 0 ]; then
    [ -n "${widget_header[$h]:-}" ] && return 0
    return 1
  fi
  # Without Qt's headers at hand, the common widget classes.
  [[ $h =~ ^Q(Widget|Dialog|Label|MainWindow|PushButton|Menu|MenuBar|LineEdit|SpinBox|ComboBox|CheckBox|ScrollArea|TabBar|TabWidget|Splitter|Application|MessageBox|FileDialog|ToolButton|Slider|GraphicsView|BoxLayout|VBoxLayout|HBoxLayout|GridLayout|OpenGLWidget)$ ]]
}

while IFS= read -r file; do
  level_of "$file"
  level=$found
  if [ -z "$level" ]; then
    fail "folder without a level in cmake/KavlenSources.cmake: ${file%/*} ($file)"
    continue
  fi
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    target=${line#*\"}
    target=${target%%\"*}
    case $target in
      Version.h | moc_* | *.moc) continue ;;
    esac
    if [ -f "src/$target" ]; then
      included=src/$target
    elif [ -f "${file%/*}/$target" ]; then
      included=${file%/*}/$target
    else
      fail "$file includes \"$target\", which is no file of src/"
      continue
    fi
    level_of "$included"
    inc_level=$found
    if [[ " ${allowed[$level]} " != *" ${inc_level:-none} "* ]]; then
      fail "$file ($level) includes $included (${inc_level:-no level})"
    fi
  done < <(grep -E '^\s*#\s*include\s*"' "$file" || true)
  if [ -n "${no_widgets[$level]:-}" ]; then
    while IFS= read -r header; do
      if is_widget_header "$header"; then
        fail "$file ($level) includes the widget header <$header>"
      fi
    done < <(grep -E '^\s*#\s*include\s*<' "$file" | sed -E 's/^[^<]*<([^>]+)>.*/\1/' || true)
  fi
done < <(find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)

[ $status -eq 0 ] && echo "layering ok"
exit $status
