#!/bin/bash
# The program as installed: `installed` installs the build into a temporary
# prefix (cmake --install) and checks the tree; `package` makes the Debian
# package (cpack), checks it with lintian, unpacks it (dpkg-deb -x) and
# checks the same tree under usr/. In both, the installed i3demo is run
# headless with no --dir from an empty folder: it must find its own data and
# play the tour to the build tree's trace.
#
#   desktop_test.sh installed|package BUILD_DIR SOURCE_DIR
set -u

mode=$1
build=$(cd "$2" && pwd) || exit 1
source=$(cd "$3" && pwd) || exit 1
id=io.github.i3demo.i3demo
failures=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

need() {
    command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (scripts/install-deps)" >&2; exit 1; }
}

# The width and height in a PNG's header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'
}

# A manual page as man shows it at 80 columns, read as a person reads it:
# no sentence split into two paragraphs (one that goes on in lower case
# after one that did not end), no text pushed far right of its column, no
# line past the 80 columns.
check_man_layout() {
    local page=$1 text bad
    # Each character one column (awk counts bytes), tabs expanded.
    text=$(MANWIDTH=80 man -l "$page" 2>/dev/null | LC_ALL=C.UTF-8 sed 's/.\x08//g; s/[^\t -~]/x/g' |
        expand)
    [ -n "$text" ] || { fail "man -l $page shows nothing"; return; }
    bad=$(printf '%s\n' "$text" | awk '
        length($0) > 80 { print "past 80 columns: " $0 }
        /^ {20,}[^ ]/ { print "pushed right: " $0 }
        /^ *$/ { blank = 1; next }
        {
            match($0, /^ */)
            if (blank && RLENGTH == indent && last !~ /[.:;!?)]$/ && $0 ~ /^ *[a-z]/ &&
                $0 !~ /^ *(i3demo|game15)( |$)/)
                print "a sentence split: \"" last "\" / \"" $0 "\""
            last = $0; indent = RLENGTH; blank = 0
        }')
    [ -z "$bad" ] || fail "$(basename "$page") at 80 columns: $bad"
}

# Checks the tree installed at $1 (the prefix).
check_tree() {
    local prefix=$1
    for f in bin/i3demo bin/game15; do
        [ -x "$prefix/$f" ] || fail "$f is not an installed program"
    done
    for f in back.pcx z0.act z1.act z2.act z3.act z4.act zz.act z5.act; do
        cmp -s "$prefix/share/i3demo/$f" "$build/data/$f" || fail "share/i3demo/$f is not the built $f"
    done
    [ "$(ls "$prefix/share/i3demo" | wc -l)" = 8 ] || fail "share/i3demo holds more than the data"

    local desktop=$prefix/share/applications/$id.desktop
    if desktop-file-validate "$desktop"; then :; else fail "desktop-file-validate: $desktop"; fi
    grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "desktop entry: Categories"
    grep -qx 'Icon=i3demo' "$desktop" || fail "desktop entry: Icon"
    grep -qx 'Terminal=false' "$desktop" || fail "desktop entry: Terminal"
    grep -qx 'Exec=i3demo --gui-errors' "$desktop" || fail "desktop entry: Exec"
    grep -qx "StartupWMClass=$id" "$desktop" || fail "desktop entry: StartupWMClass"

    local metainfo=$prefix/share/metainfo/$id.metainfo.xml
    if appstreamcli validate --no-net "$metainfo"; then :; else fail "appstreamcli validate: $metainfo"; fi
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "metainfo: launchable"
    grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo: licence"

    for n in 16 24 32 48 64 128 256; do
        local icon=$prefix/share/icons/hicolor/${n}x$n/apps/i3demo.png
        [ "$(png_size "$icon")" = "${n}x$n" ] || fail "icon ${n}x$n: $(png_size "$icon")"
    done

    local svg=$prefix/share/icons/hicolor/scalable/apps/i3demo.svg
    head -2 "$svg" | grep -q '<svg ' || fail "no scalable icon"
    [ -f "$prefix/libexec/i3demo/i3demo-window.so" ] || fail "no window module in libexec/i3demo"
    [ ! -e "$prefix/lib/i3demo" ] || fail "lib/i3demo is still there"
    # The libretro core and its information file where Debian's cores are,
    # when the build made one.
    if [ -f "$build/lib/i3demo_libretro.so" ]; then
        [ -f "$prefix/lib/x86_64-linux-gnu/libretro/i3demo_libretro.so" ] ||
            fail "no libretro core in lib/x86_64-linux-gnu/libretro"
        local info=$prefix/share/libretro/info/i3demo_libretro.info
        grep -qx 'supports_no_game = "true"' "$info" || fail "i3demo_libretro.info: supports_no_game"
        grep -qx 'supported_extensions = "pcx"' "$info" || fail "i3demo_libretro.info: extensions"
        grep -qx 'savestate = "true"' "$info" || fail "i3demo_libretro.info: savestate"
    fi
    for doc in README.md act-manifest.md; do
        [ -s "$prefix/share/doc/i3demo/$doc" ] || fail "share/doc/i3demo/$doc is not installed"
    done
    # Every link and picture of the installed documents is a file shipped
    # beside them, or a page on the web.
    local doc target
    for doc in "$prefix"/share/doc/i3demo/*.md; do
        for target in $(grep -o '](\([^)]*\))' "$doc" | sed 's/^](\(.*\))$/\1/' | sed 's/#.*//'); do
            case $target in http://* | https://* | '') continue ;; esac
            [ -f "$(dirname "$doc")/$target" ] ||
                fail "share/doc/i3demo/$(basename "$doc") points to $target, which is not installed"
        done
    done
    if [ -f "$source/docs/making-a-set.md" ]; then
        [ -s "$prefix/share/doc/i3demo/making-a-set.md" ] || fail "making-a-set.md is not installed"
    fi

    for page in i3demo game15; do
        local man=$prefix/share/man/man1/$page.1.gz
        gzip -t "$man" || fail "$page.1.gz is not gzip"
        # gzip -n: no name and no time in the header (flags 0, mtime 0).
        [ "$(od -An -tu1 -j3 -N5 "$man" | tr -s ' ')" = " 0 0 0 0 0" ] ||
            fail "$page.1.gz has a name or time in its header"
        zcat "$man" | grep -q "^\.TH $(echo $page | tr a-z A-Z) \"1\"" || fail "$page.1.gz: no .TH"
    done
    for sub in pcx2png png2pcx act-info act-build act-unpack act-preview; do
        zcat "$prefix/share/man/man1/game15.1.gz" |
            grep -qi "^\.SH \"GAME15 $sub\"" || fail "game15.1.gz: no section for $sub"
    done
    zcat "$prefix/share/man/man1/i3demo.1.gz" | grep -q 'I3DEMO_DATA' || fail "i3demo.1.gz: no I3DEMO_DATA"
    zcat "$prefix/share/man/man1/i3demo.1.gz" | grep -q '^\.SH KEYS' || fail "i3demo.1.gz: no KEYS"
    zcat "$prefix/share/man/man1/i3demo.1.gz" | grep -q 'F12' || fail "i3demo.1.gz: no F12"
    for section in EXAMPLES "EXIT STATUS" ENVIRONMENT; do
        zcat "$prefix/share/man/man1/i3demo.1.gz" | grep -q "^\.SH \"\?$section\"\?\$" ||
            fail "i3demo.1.gz: no $section"
    done
    local shown
    shown=$(zcat "$prefix/share/man/man1/i3demo.1.gz" | sed 's/\\-/-/g')
    for name in XDG_CONFIG_HOME XDG_STATE_HOME XDG_PICTURES_DIR user-dirs.dirs SDL_VIDEODRIVER \
        SDL_RENDER_DRIVER 'Key names, for' kpenter; do
        printf '%s\n' "$shown" | grep -q -- "$name" || fail "man i3demo does not name $name"
    done
    for page in i3demo game15; do
        check_man_layout "$prefix/share/man/man1/$page.1.gz"
    done

    head -1 "$prefix/share/doc/i3demo/copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright: not machine-readable"
    zcat "$prefix/share/doc/i3demo/changelog.gz" | head -1 | grep -q '^i3demo (' ||
        fail "changelog.gz: not a changelog"

    # From an empty folder, no --dir, no I3DEMO_DATA, no LD_LIBRARY_PATH.
    local here=$tmp/empty
    mkdir -p "$here"
    (cd "$here" && env -u I3DEMO_DATA LD_LIBRARY_PATH= "$prefix/bin/i3demo" --headless \
        --keys "$source/scripts/demo-tour.keys" --trace trace.txt >out.txt 2>err.txt)
    local status=$?
    [ $status = 0 ] || fail "installed i3demo: status $status: $(cat "$here/err.txt")"
    [ "$(cat "$here/err.txt")" = "i3demo: data from $(cd "$prefix" && pwd -P)/share/i3demo" ] ||
        fail "installed i3demo said: $(cat "$here/err.txt")"
    "$build/bin/i3demo" --headless --dir "$build/data" --keys "$source/scripts/demo-tour.keys" \
        --trace "$tmp/build-trace.txt" >/dev/null
    [ "$(tail -1 "$tmp/build-trace.txt")" = "end tick=299 status=0" ] ||
        fail "the build tree's tour ended: $(tail -1 "$tmp/build-trace.txt")"
    cmp -s "$here/trace.txt" "$tmp/build-trace.txt" || fail "the installed tour's trace differs"
    rm -rf "$here"
}

need desktop-file-validate
need appstreamcli
case $mode in
installed)
    cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || fail "cmake --install"
    check_tree "$tmp/prefix"
    ;;
package)
    need dpkg-deb
    need lintian
    cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
        { cat "$tmp/cpack.log" >&2; fail "cpack"; }
    version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
    deb=$tmp/out/i3demo_${version}_amd64.deb
    [ -f "$deb" ] || { ls "$tmp/out" >&2; fail "no i3demo_${version}_amd64.deb"; exit 1; }
    dpkg-deb --info "$deb"
    dpkg-deb --field "$deb" Depends | grep -q 'libsdl2-2.0-0' || fail "Depends names no SDL2"
    dpkg-deb --field "$deb" Depends | grep -q 'libc6' || fail "Depends: no shlibdeps"
    # Each package once.
    dups=$(dpkg-deb --field "$deb" Depends | tr ',' '\n' | awk '{ print $1 }' | sort | uniq -d)
    [ -z "$dups" ] || fail "Depends names more than once: $dups"
    # A private module needs no ldconfig: no maintainer scripts at all.
    dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qE 'postinst|postrm|triggers' &&
        fail "the package has maintainer scripts or triggers: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t)"
    # Errors and warnings fail, with --pedantic's as well; the rest are listed.
    lintian --pedantic --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1
    cat "$tmp/lintian.txt"
    if grep -qE '^(E|W|P):' "$tmp/lintian.txt"; then fail "lintian --pedantic reports tags"; fi
    dpkg-deb -x "$deb" "$tmp/unpacked" || fail "dpkg-deb -x"
    [ -z "$(ls -A "$tmp/unpacked" | grep -v '^usr$')" ] || fail "the package installs outside /usr"
    for f in bin/i3demo bin/game15 lib/x86_64-linux-gnu/libretro/i3demo_libretro.so; do
        [ -f "$tmp/unpacked/usr/$f" ] || continue
        readelf -S "$tmp/unpacked/usr/$f" | grep -q -e '\.symtab' -e '\.debug_info' &&
            fail "usr/$f is not stripped"
    done
    check_tree "$tmp/unpacked/usr"
    ;;
*)
    echo "usage: $0 installed|package BUILD_DIR SOURCE_DIR" >&2
    exit 2
    ;;
esac
[ $failures = 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "all checks passed"
