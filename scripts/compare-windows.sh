#!/bin/sh
# Writes a 3D PDF from each U3D fixture with the Linux build and with the
# Windows build (under wine), and checks that both files are byte for byte the
# same apart from the dates of object 19. Also reads and writes through a
# folder with a non-ASCII name on both builds.
# Usage: compare-windows.sh LINUX_BUILD WINDOWS_BUILD
set -eu
linux=$1
windows=$2
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures="$root/../shared/fixtures/u3d"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all
status=0

# Object 19 holds the dates: blank its digits so the rest must match exactly.
undate() {
  python3 - "$1" "$2" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
data = re.sub(rb"\(D:\d{14}-00'00'\)", b"(D:00000000000000-00'00')", data)
open(sys.argv[2], "wb").write(data)
PY
}

if [ ! -d "$fixtures" ]; then
  echo "compare-windows: no shared fixtures; skipped"
  exit 0
fi
mkdir -p "$work/modèles" "$work/large"
# A model whose compressed stream spans several pieces (over 1 MiB of U3D):
# a wavy grid written as STL here and encoded by the Linux build.
python3 - "$work/large/grid.stl" <<'PY'
import math, struct, sys
n = 220
with open(sys.argv[1], "wb") as f:
    f.write(b"\0" * 80 + struct.pack("<I", 2 * n * n))
    z = lambda i, j: math.sin(i * 0.37) * math.cos(j * 0.23)
    for i in range(n):
        for j in range(n):
            a, b, c, d = (i, j, z(i, j)), (i + 1, j, z(i + 1, j)), (i + 1, j + 1, z(i + 1, j + 1)), (i, j + 1, z(i, j + 1))
            for tri in ((a, b, c), (a, c, d)):
                f.write(struct.pack("<3f", 0, 0, 1) + b"".join(struct.pack("<3f", *p) for p in tri) + b"\0\0")
PY
large=""
if "$linux/bin/zuno-translate" --quiet "$work/large/grid.stl" "$work/large/grid.u3d" 2>/dev/null; then
  large="$work/large/grid.u3d"
else
  echo "compare-windows: no mesh reader in the Linux build; the several-piece model is left out"
fi
for model in "$fixtures"/*.u3d $large; do
  name=$(basename "$model" .u3d)
  cp "$model" "$work/modèles/$name.u3d"
  "$linux/bin/zuno-translate" --no-poster "$work/modèles/$name.u3d" "$work/modèles/$name-linux.pdf" 2>/dev/null
  wine "$windows/bin/zuno-translate.exe" --no-poster "$work/modèles/$name.u3d" "$work/modèles/$name-windows.pdf" \
    2>/dev/null
  undate "$work/modèles/$name-linux.pdf" "$work/a.pdf"
  undate "$work/modèles/$name-windows.pdf" "$work/b.pdf"
  if cmp -s "$work/a.pdf" "$work/b.pdf"; then
    echo "same: $name.pdf"
  else
    echo "DIFFERENT: $name.pdf (Linux and Windows builds)"
    status=1
  fi
  # Reading back through the non-ASCII folder on both builds.
  ZUNO_READ_3DPDF=1 wine "$windows/bin/zuno-translate.exe" "$work/modèles/$name-linux.pdf" \
    "$work/modèles/$name-windows.u3d" 2>/dev/null
  ZUNO_READ_3DPDF=1 "$linux/bin/zuno-translate" "$work/modèles/$name-windows.pdf" "$work/modèles/$name-linux.u3d" \
    2>/dev/null
  for back in windows linux; do
    if ! cmp -s "$model" "$work/modèles/$name-$back.u3d"; then
      echo "DIFFERENT: $name.u3d read back by the $back build"
      status=1
    fi
  done
done
exit $status
