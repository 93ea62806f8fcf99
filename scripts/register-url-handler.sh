#!/usr/bin/env bash
# Installs a user copy of the desktop entry whose Exec names the given program and makes it the
# handler of "quillhive:" links for this user (under XDG_DATA_HOME, or ~/.local/share).
#   scripts/register-url-handler.sh /path/to/quillhive
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath -m "${1:?the program to register}")
data_home=${XDG_DATA_HOME:-"$HOME/.local/share"}
applications="$data_home/applications"
entry="$applications/quillhive.desktop"

mkdir -p "$applications"
# A plain path is written as it is; any other is quoted as the desktop entry format asks.
if [[ "$program" =~ ^[A-Za-z0-9/_.+-]+$ ]]; then
    exec_line="$program"
else
    exec_line=\"$(printf '%s' "$program" | sed -e 's/\\/\\\\\\\\/g' -e 's/"/\\"/g' -e 's/`/\\`/g' -e 's/\$/\\$/g')\"
fi
while IFS= read -r line; do
    if [[ "$line" == Exec=* ]]; then
        printf 'Exec=%s %%U\n' "$exec_line"
    else
        printf '%s\n' "$line"
    fi
done <"$root/resources/desktop/quillhive.desktop" >"$entry.tmp"
mv "$entry.tmp" "$entry"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry"
fi
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$applications"
fi
xdg-mime default quillhive.desktop x-scheme-handler/quillhive
