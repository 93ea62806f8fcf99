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

grep -v '^\s*#' "$lock" | grep -v '^\s*$' | while read -r name version integrity member resource; do
    rm -rf "$work/pack" && mkdir -p "$work/pack"
    (cd "$work/pack" && npm pack "$name@$version" --ignore-scripts --silent >/dev/null)
    tarball=$(find "$work/pack" -maxdepth 1 -name '*.tgz' | head -n 1)
    if [ -z "$tarball" ]; then
        echo "fetch-web-scripts: could not fetch $name@$version" >&2
        exit 1
    fi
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
