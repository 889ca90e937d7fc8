#!/usr/bin/env bash
# The pictures' scripts draw exactly the committed files: each script run
# into a folder of its own writes every file it owns byte for byte as the
# tree has it (the 2x and 3x drawings among them); and the 1x pictures are
# the ones every other test has been written against (their digests).
# usage: pictures_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
if ! command -v python3 >/dev/null; then
  echo "SKIP: python3 is not installed (scripts/dev.sh installs it)"
  exit 77
fi
work=$(mktemp -d /tmp/lumavel-pictures-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# script, then the files it writes (relative to the script's folder)
check_script() {
  local script=$1 folder out
  shift
  folder=$(dirname "$source_dir/resources/$script")
  out="$work/$(basename "$script" .py)"
  mkdir -p "$out"
  python3 "$source_dir/resources/$script" "$out" || fail "$script failed"
  for name in "$@"; do
    [ -f "$out/$name" ] || fail "$script wrote no $name"
    cmp -s "$out/$name" "$folder/$name" || fail "$script draws $name unlike the committed file"
  done
  # It writes nothing else.
  [ "$(ls "$out" | wc -l)" = "$#" ] || fail "$script wrote $(ls "$out" | tr '\n' ' ')"
}

check_script art/make_art.py buttons.bmp buttons@2x.bmp buttons@3x.bmp lumavel.ico \
  lumavel-16.png lumavel-32.png lumavel-48.png lumavel-64.png lumavel-128.png lumavel-256.png \
  lumavel.svg
check_script art/make_keyboard.py keyboard.bmp keyboard@2x.bmp keyboard@3x.bmp
check_script art/make_logo.py logo.bmp logo@2x.bmp logo@3x.bmp
check_script tree/make_tree_glyphs.py plus.bmp minus.bmp leaf.bmp plus@2x.bmp plus@3x.bmp \
  minus@2x.bmp minus@3x.bmp leaf@2x.bmp leaf@3x.bmp

# The 1x pictures as they have always been.
while read -r digest name; do
  actual=$(sha256sum "$source_dir/resources/$name" | cut -d' ' -f1)
  [ "$actual" = "$digest" ] || fail "$name changed"
done <<'DIGESTS'
9cc15af2e4098dd1c24cb9399da718e88e785c9db0569aa06c9d845265dfa780 art/buttons.bmp
fca920b8e7b67ef252e4f77be058d66f39509c3aef18c6b61b8f17e844a54173 art/keyboard.bmp
46d39538a13963c1dc07d64d547cf0c35bdb976758f2f7841e8f1d30e8c63622 art/logo.bmp
58e9682701f74abca6c64a10c9539176fe7dbe0ec4fd55d88354e65a14a1e2b3 tree/plus.bmp
53029cbb715b338efd9b78c99f65eb4ed53e618bdf7c02ae11ad28f6de6dc24b tree/minus.bmp
9689bb945b34c6c57d3cfbce42dda6c6a54fdd0bc24a03fd01e604f587a09510 tree/leaf.bmp
DIGESTS
echo "PASS"
