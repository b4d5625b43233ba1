#!/bin/sh
# The demo: installs what is missing, builds Vesmar, makes a small SQLite
# source database and runs the demo pipeline on it from the command line,
# then prints the protocol. Everything the demo writes stays in demo/out/.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/scripts/install-deps.sh"
# Only the program is needed here; the tests build with scripts/test.sh.
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target vesmar

out="$top/demo/out"
rm -rf "$out"
mkdir -p "$out"
sqlite3 "$out/shop.db" < "$top/demo/shop.sql"

# The demo's own settings: protocol in demo/out/ with every step and the
# SQL trace of the change statements, in Russian whatever the locale.
cat > "$out/vesmar.ini" <<INI
[Software]
Vesmar\\3.3\\Config\\options\\LangID=RUS
Vesmar\\3.3\\Config\\options\\DirLog=$out/
Vesmar\\3.3\\Config\\options\\FileLog=protocol.txt
Vesmar\\3.3\\Config\\options\\WriteOpr=1
Vesmar\\3.3\\Config\\options\\TraceOpr=1
INI
export VESMAR_CONFIG="$out/vesmar.ini"

# The pipeline names its databases relative to demo/out/.
cd "$out"
status=0
"$top/build/bin/vesmar" -f "$top/demo/demo.ppl" -v || status=$?
echo "vesmar exit status: $status"
echo "--- protocol ($out/protocol.txt) ---"
iconv -f WINDOWS-1251 -t UTF-8 "$out/protocol.txt" | tr -d '\r'
if [ -f "$out/warehouse.db" ]; then
    echo "--- destination table goods ---"
    sqlite3 -header -column "$out/warehouse.db" 'select * from goods order by id'
fi
