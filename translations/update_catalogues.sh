#!/usr/bin/env bash
# Collects every tr() text of src/ into the template catalogue and brings each locale's
# catalogue in line with it (new texts untranslated, translations kept).
set -euo pipefail
cd "$(dirname "$0")/.."
template=translations/Translations.pot
generated=$(mktemp -d)
trap 'rm -rf "$generated"' EXIT
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort > "$generated/files"
xgettext --language=C++ --from-code=UTF-8 --keyword=tr --keyword=QT_TR_NOOP --keyword=translate:2 \
  --keyword=QT_TRANSLATE_NOOP:2 --add-location=file --sort-by-file --no-wrap \
  --package-name=Kavlen --files-from="$generated/files" --output="$template"
# The shortcut manager shows each action under a name made from it ("zoom_in" -> "Zoom in").
sed -n '/action_table()/,/group_table()/p' src/Services/GlobalShortcuts.cpp | grep -o '"[a-z][a-z0-9_]*"' \
  | tr -d '"' | sed -e 's/_/ /g' -e 's/^./\U&/' \
  | sed 's/.*/QT_TRANSLATE_NOOP("ShortcutManager", "&")/' > "$generated/shortcut_texts.cpp"
xgettext --language=C++ --from-code=UTF-8 --keyword=QT_TRANSLATE_NOOP:2 --no-location --no-wrap \
  --output="$generated/shortcuts.pot" "$generated/shortcut_texts.cpp"
msgcat --use-first --no-wrap --output-file="$template" "$template" "$generated/shortcuts.pot"
sed -i 's/^"Content-Type: text\/plain; charset=CHARSET\\n"/"Content-Type: text\/plain; charset=UTF-8\\n"/' "$template"
codes="en_US cs_CZ ar_SA da_DK de_DE el_GR eo_UY es_ES fr_FR id_ID it_IT lv_LV pl_PL pt_BR pt_PT ru_RU
zh_CN zh_TW nb_NO hu_HU ro_RO ko_KR tr_TR ja_JP uk_UA th_TH"
for code in $codes; do
  po=assets/Translations/$code.po
  if [ -f "$po" ]; then
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --no-wrap "$po" "$template"
  else
    msginit --no-translator --no-wrap --locale="$code.UTF-8" --input="$template" --output-file="$po" 2>/dev/null
  fi
done
