#!/usr/bin/env bash
# Checks the English catalogue po/en.po against the texts of the code: every
# German text that the code passes to tr(), trf() or tr_noop() (extracted with
# xgettext from the folders of the game, the game server's player texts among
# them) must have an English entry. Prints each text that lacks one, with where
# it is used, and ends with status 1; entries no text uses any more are listed
# as a note only. Then msgfmt --check, which also checks the catalogue's form.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
po=po/en.po
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

git_files=$(git ls-files -co --exclude-standard -- core render net data audio display ui game server 2>/dev/null || true)
if [ -z "$git_files" ]; then
  git_files=$(find core render net data audio display ui game server -name '*.cpp' -o -name '*.h')
fi
printf '%s\n' $git_files | grep -E '\.(cpp|h)$' | sort > "$tmp/files"
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=tr --keyword=trf:1 --keyword=tr_noop \
  --add-location=file --sort-by-file --no-wrap --files-from="$tmp/files" -o "$tmp/game.pot"

msgmerge --quiet --no-fuzzy-matching --no-wrap "$po" "$tmp/game.pot" -o "$tmp/merged.po"
msgattrib --untranslated --no-obsolete --no-wrap "$tmp/merged.po" -o "$tmp/missing.po"
# The entries start at the first source location; the header before it is not
# a text of the code. msgattrib writes no file when nothing is missing.
touch "$tmp/missing.po"
sed -n '/^#:/,$p' "$tmp/missing.po" | grep -v '^msgstr' > "$tmp/missing.txt" || true
status=0
if [ -s "$tmp/missing.txt" ]; then
  echo "$po: no English entry for these texts (add a msgid with its msgstr):"
  sed 's/^/  /' "$tmp/missing.txt"
  status=1
fi
msgattrib --only-obsolete --no-wrap "$tmp/merged.po" -o "$tmp/obsolete.po"
if [ -f "$tmp/obsolete.po" ] && grep -q '^#~ msgid' "$tmp/obsolete.po"; then
  echo "Note: $po has entries that no text of the code uses any more:"
  grep '^#~ msgid' "$tmp/obsolete.po" | sed 's/^#~ /  /'
fi
msgfmt --check --output-file=/dev/null "$po" || status=1
exit $status
