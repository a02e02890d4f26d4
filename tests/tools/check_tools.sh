#!/bin/bash
# check_tools.sh TOOL MAKER WORKDIR [FIXTURE_FOLDER [TRANSLATOR]]
# Writes sample 3D PDFs with MAKER (models of several sizes, a fitted view, a
# background colour, every U3D fixture) and checks each with TOOL, one of
# qpdf, pikepdf, mutool. With TRANSLATOR (zuno-translate), every U3D fixture
# is also translated into a 3D PDF with the real plug-ins and checked the
# same way. Exit 77 when the tool is not installed.
set -u
tool=$1 maker=$2 work=$3 fixtures=${4:-} translator=${5:-}
skip=77

case $tool in
  qpdf) command -v qpdf >/dev/null || { echo "SKIP: qpdf not installed"; exit $skip; } ;;
  mutool) command -v mutool >/dev/null || { echo "SKIP: mutool not installed"; exit $skip; } ;;
  pikepdf)
    python=""
    for candidate in /usr/bin/python3 python3; do
      if command -v "$candidate" >/dev/null && "$candidate" -c "import pikepdf" 2>/dev/null; then
        python=$candidate
        break
      fi
    done
    [ -n "$python" ] || { echo "SKIP: pikepdf not installed"; exit $skip; } ;;
  *) echo "unknown tool $tool"; exit 2 ;;
esac

rm -rf "$work" && mkdir -p "$work" || exit 1
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Each sample: a name, then the maker's arguments after the output file.
make_sample() {
  local name=$1; shift
  pdf="$work/$name.pdf" model="$work/$name.u3d"
  "$maker" "$pdf" "$@" --model-out "$model" || { fail "$name: maker failed"; return 1; }
}

check_sample() {
  local name=$1
  case $tool in
    qpdf)
      out=$(qpdf --check "$pdf" 2>&1); status=$?
      [ $status -eq 3 ] || fail "$name: qpdf exit $status (want 3: warnings only)"
      # Only the two warnings the fixed layout implies are accepted: object 1's
      # /Length (the size before compression; qpdf then recovers the real
      # length, which it reports in two more lines) and object 20's third ">".
      unexpected=$(grep -E '^(WARNING|ERROR|qpdf:)' <<<"$out" |
        grep -v -E '\(object 1 0, offset [0-9]+\): (expected endstream|attempting to recover stream length|recovered stream length: [0-9]+)$' |
        grep -v -E '\(object 20 0, offset [0-9]+\): expected endobj$' |
        grep -v -E '^qpdf: operation succeeded with warnings$')
      [ -z "$unexpected" ] || fail "$name: qpdf reported: $unexpected"
      grep -q -E '\(object 1 0, offset [0-9]+\): expected endstream$' <<<"$out" || fail "$name: no /Length warning from qpdf"
      grep -q -E '\(object 20 0, offset [0-9]+\): expected endobj$' <<<"$out" || fail "$name: no object 20 warning from qpdf"
      ;;
    pikepdf)
      "$python" "$here/check_pikepdf.py" "$pdf" "$model" || fail "$name: pikepdf"
      ;;
    mutool)
      shown="$work/$name.shown"
      out=$(mutool show -b -o "$shown" "$pdf" 1 2>&1); status=$?
      [ $status -eq 0 ] || fail "$name: mutool exit $status"
      unexpected=$(grep -v -E 'PDF stream Length incorrect|premature end of data in flate filter' <<<"$out" | grep -v '^$')
      [ -z "$unexpected" ] || fail "$name: mutool reported: $unexpected"
      cmp -s "$shown" "$model" || fail "$name: mutool's decoded stream differs from the model"
      for object in 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 trailer; do
        messages=$(mutool show "$pdf" $object 2>&1 >/dev/null) || fail "$name: mutool cannot show object $object"
        # Object 20 closes with a third ">" (the layout keeps it, as qpdf's
        # "expected endobj" says); mutool says so in its own words there only.
        unexpected=$(grep -v -E 'PDF stream Length incorrect|premature end of data in flate filter' <<<"$messages" |
          { if [ "$object" = 20 ]; then grep -v -F "warning: expected 'endobj' or 'stream' keyword (20 0 R)"; else cat; fi; } |
          grep -v '^$')
        [ -z "$unexpected" ] || fail "$name: mutool object $object: $unexpected"
      done
      ;;
  esac
  return 0
}

for size in 0 1 65536 65537 131072 2621447 3145728; do
  make_sample "size$size" --size $size && check_sample "size$size"
done
make_sample fitted --size 5000 --box 0 0 0 10 20 20 && check_sample fitted
make_sample background --size 5000 --background "1 0.5 0.25" && check_sample background
if [ -n "$fixtures" ] && [ -d "$fixtures/u3d" ]; then
  for f in "$fixtures"/u3d/*; do
    case $f in *.u3d|*.U3D) ;; *) continue ;; esac
    name=$(basename "$f")
    make_sample "$name" "$f" && check_sample "$name"
  done
fi

if [ -n "$translator" ] && [ -x "$translator" ] && [ -d "$fixtures/u3d" ]; then
  for f in "$fixtures"/u3d/*; do
    case $f in *.u3d|*.U3D) ;; *) continue ;; esac
    name="translated-$(basename "$f")"
    pdf="$work/$name.pdf" model="$f"
    "$translator" "$f" "$pdf" --no-poster --background "1 0.5 0.25" --quiet || { fail "$name: zuno-translate failed"; continue; }
    grep -a -q '11 0 obj.<</Subtype /SC /C\[1.000 0.500 0.250\]>>' "$pdf" || fail "$name: background not in object 11"
    check_sample "$name"
  done
fi

[ $failures -eq 0 ] && echo "$tool: all samples accepted"
exit $((failures > 0))
