#!/usr/bin/env bash
# Downloads the reference data files that the charset and collation tables are generated from
# into a folder of your choice, from their public sources, and checks each against the copy
# the project was built with. Configure with -DQUARN_REFERENCE_DATA_DIR=<folder> afterwards.
#
#   scripts/fetch-reference-data.sh <folder>
#
# Needs curl, tar and sha256sum. Files already present with the right checksum are kept.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <folder>" >&2
  exit 2
fi
folder=$1
mkdir -p "$folder/unicode" "$folder/cldr/coll" "$folder/codepages"
folder=$(cd "$folder" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0

# fetch <file in folder> <sha256> <url>...: the first URL that answers wins.
fetch() {
  local file=$1 sum=$2
  shift 2
  local target="$folder/$file"
  if [ -f "$target" ] && echo "$sum  $target" | sha256sum --check --status; then
    echo "kept       $file"
    return
  fi
  local url
  for url in "$@"; do
    if curl --fail --silent --show-error --location --output "$work/download" "$url"; then
      mv "$work/download" "$target"
      if echo "$sum  $target" | sha256sum --check --status; then
        echo "fetched    $file"
      else
        echo "MISMATCH   $file (from $url): its checksum differs from the expected one" >&2
        failures=$((failures + 1))
      fi
      return
    fi
  done
  echo "FAILED     $file: no source answered" >&2
  failures=$((failures + 1))
}

ucd=https://www.unicode.org/Public
fetch unicode/allkeys-4.0.0.txt e97345da79baf2ab6a72304fe84732b5d0c4b4c6adc888679fd17a6a546ec195 \
  "$ucd/UCA/4.0.0/allkeys-4.0.0.txt"
fetch unicode/allkeys-5.2.0.txt 47744eece32cf295185a8542f91800f08db7609ca044dc7f6564228c942939fc \
  "$ucd/UCA/5.2.0/allkeys.txt"
fetch unicode/allkeys-9.0.0.txt 0633f4520c99f249b0c53aa1442cd2521702041fb00a32df944fec13c9da3ed5 \
  "$ucd/UCA/9.0.0/allkeys.txt"
fetch unicode/UnicodeData-3.0.0.txt f41d967bc458ee106f0c3948bfad71cd0860d96c49304e3fd02eaf2bbae4b6d9 \
  "$ucd/3.0-Update/UnicodeData-3.0.0.txt"
fetch unicode/UnicodeData-5.2.0.txt e066e0685b870d0c205530e827c18f76ddf01293c26adbfbec9338f27b239f85 \
  "$ucd/5.2.0/ucd/UnicodeData.txt"
fetch unicode/UnicodeData-9.0.0.txt 68dfc414d28257b9b5d6ddbb8b466c768c00ebdf6cbf7784364a9b6cad55ee8f \
  "$ucd/9.0.0/ucd/UnicodeData.txt"
fetch unicode/EastAsianWidth-9.0.0.txt 3382cb4980e0021e9d4312f2d099315cfab6100ce0ff63a22d6937bfa720bcb7 \
  "$ucd/9.0.0/ucd/EastAsianWidth.txt"
fetch unicode/DerivedAge-9.0.0.txt 5cb15b04693c43df16e0d304deca049e93b001445d163184e0ff1b7c8c852146 \
  "$ucd/9.0.0/ucd/DerivedAge.txt"
fetch unicode/LICENSE fe5c62b543e287981db198f2acfa0ca732d12591a1024536dc8fd85dacd77104 \
  https://www.unicode.org/license.txt

# The CLDR 31 collation tailorings in ICU's text form, as ICU 59.1 ships them.
cldr_manifest=f493172875e25f2c03665606df86cd14cf0af5c4ea2c82130cad73790a993198
coll_manifest() { (cd "$folder/cldr/coll" && LC_ALL=C sha256sum -- *.txt | LC_ALL=C sort -k2 | sha256sum | cut -d' ' -f1); }
if [ "$(coll_manifest 2>/dev/null || true)" = "$cldr_manifest" ]; then
  echo "kept       cldr/coll/*.txt"
else
  icu_fetched=no
  for url in \
      https://github.com/unicode-org/icu/releases/download/release-59-1/icu4c-59_1-src.tgz \
      https://sourceforge.net/projects/icu/files/ICU4C/59.1/icu4c-59_1-src.tgz/download; do
    if curl --fail --silent --show-error --location --output "$work/icu.tgz" "$url"; then
      icu_fetched=yes
      break
    fi
  done
  if [ "$icu_fetched" = yes ]; then
    tar -xzf "$work/icu.tgz" -C "$work" icu/source/data/coll icu/LICENSE
    cp "$work"/icu/source/data/coll/*.txt "$folder/cldr/coll/"
    cp "$work/icu/LICENSE" "$folder/cldr/LICENSE"
    if [ "$(coll_manifest)" = "$cldr_manifest" ]; then
      echo "fetched    cldr/coll/*.txt"
    else
      echo "MISMATCH   cldr/coll/*.txt: the files differ from the expected ones" >&2
      failures=$((failures + 1))
    fi
  else
    echo "FAILED     cldr/coll/*.txt: no source answered" >&2
    failures=$((failures + 1))
  fi
fi

# The two code-page tables have no upstream download: say how they were made.
if [ -f "$folder/codepages/keybcs2-kamenicky.txt" ]; then
  echo "kept       codepages/keybcs2-kamenicky.txt"
else
  failures=$((failures + 1))
  cat >&2 <<'EOF'
MISSING    codepages/keybcs2-kamenicky.txt has no download. It was made like this
  (sha256 cac80cb4ec2900b8721363bf0b5153723f41d79296410f165ab4ac1173efcc19):
  the KEYBCS2 (Kamenicky) code page as GNU recode 3.7 (Debian 12 package "recode") converts
  it: for every byte from 0x00 to 0xFF, the byte converted from KEYBCS2 to UCS-2, written as
  a line "0x<BB><TAB>U+<XXXX>" ("0x<BB><TAB>-" where recode gives nothing), after two comment
  lines that start with "#".
EOF
fi
if [ -f "$folder/codepages/geostd8.txt" ]; then
  echo "kept       codepages/geostd8.txt"
else
  failures=$((failures + 1))
  cat >&2 <<'EOF'
MISSING    codepages/geostd8.txt has no download. It was made like this
  (sha256 1493611619bd38951b7d1de0d77e0c23393f6f0b7cccdac85dc62fa0792e88ed):
  the GEOSTD8 Georgian code page from two public conversion tables that agree on every byte,
  the decoder table geostd8.ut of Mozilla's intl/uconv (with its test test_decode_geostd8.js)
  and the table ucstable/geostd8.map of the Camellia PHP conversion library (which names
  draft-giasher-geostd8-01 as its source): one line per byte from 0x00 to 0xFF,
  "0x<BB><TAB>U+<XXXX>" ("0x<BB><TAB>-" for a byte that both leave undefined), after two
  comment lines that start with "#".
EOF
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures file(s) missing or different in $folder" >&2
  exit 1
fi
echo "All reference data is in $folder"
