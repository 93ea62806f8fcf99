#!/usr/bin/env bash
# Fetches the script libraries listed in a lock file from the npm registry, checks each tarball
# against its pinned SHA-512 integrity and puts the one file wanted from it into a folder.
#   scripts/fetch-web-scripts.sh LOCK_FILE OUT_FOLDER
# A tarball that does not match, or a library that could not be embedded in an HTML script
# element (it holds "</script"), fails the build; nothing unchecked reaches the folder.
set -euo pipefail

lock=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

sha512_of() {
    node -e 'const c = require("crypto"), f = require("fs");
             process.stdout.write("sha512-" + c.createHash("sha512").update(f.readFileSync(process.argv[1])).digest("base64"));' "$1"
}

# A machine that cannot reach the registry (offline, or behind a proxy whose certificate it does
# not trust) still builds: each library is left empty, the pages show code uncoloured and diagrams
# as their text, and this says so. Delete the folder to fetch again.
leave_empty() {
    echo "fetch-web-scripts: WARNING: could not fetch $1 from the npm registry; the page script libraries are left out of this build." >&2
    [ -n "${2:-}" ] && echo "fetch-web-scripts: $2" >&2
    echo "fetch-web-scripts: delete $out and build again to fetch them." >&2
    for resource in "${resources[@]}"; do
        : > "$out/$resource"
    done
    exit 0
}

mapfile -t entries < <(grep -v '^\s*#' "$lock" | grep -v '^\s*$')
resources=()
for entry in "${entries[@]}"; do
    read -r _ _ _ _ resource <<< "$entry"
    resources+=("$resource")
done

for entry in "${entries[@]}"; do
    read -r name version integrity member resource <<< "$entry"
    rm -rf "$work/pack" && mkdir -p "$work/pack"
    if ! (cd "$work/pack" && npm pack "$name@$version" --ignore-scripts --loglevel=error \
            --fetch-retries=1 --fetch-retry-mintimeout=2000 --fetch-retry-maxtimeout=5000 \
            >/dev/null 2>"$work/npm.log"); then
        leave_empty "$name@$version" "$(grep -m1 -i 'error\|ERR' "$work/npm.log" || true)"
    fi
    tarball=$(find "$work/pack" -maxdepth 1 -name '*.tgz' | head -n 1)
    [ -n "$tarball" ] || leave_empty "$name@$version"
    actual=$(sha512_of "$tarball")
    if [ "$actual" != "$integrity" ]; then
        echo "fetch-web-scripts: $name@$version does not match its integrity ($actual)" >&2
        exit 1
    fi
    tar -xzf "$tarball" -C "$work/pack" "package/$member"
    if grep -qi '</script' "$work/pack/package/$member"; then
        echo "fetch-web-scripts: $name@$version holds \"</script\" and cannot be embedded in a page" >&2
        exit 1
    fi
    cp "$work/pack/package/$member" "$out/$resource.part"
    mv "$out/$resource.part" "$out/$resource"
done
