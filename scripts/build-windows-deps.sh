#!/usr/bin/env bash
# Builds the third-party libraries the Windows build links, as static mingw-w64 libraries,
# from Debian's own source packages (zlib comes ready-made from libz-mingw-w64-dev).
#
#   scripts/build-windows-deps.sh PREFIX
#
# Sources are fetched with `apt-get source` (a deb-src entry is added when the machine has
# none), unpacked with their Debian patches and built into PREFIX. A library is rebuilt only
# when its Debian version or this script changes: a stamp in PREFIX/stamps records both.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"

prefix="${1:?usage: build-windows-deps.sh PREFIX}"
mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
work="$prefix/../deps-src"
mkdir -p "$work" "$prefix/stamps"
work="$(cd "$work" && pwd)"
jobs="${DUVAK_WINDOWS_JOBS:-$(nproc)}"
toolchain="$repo/cmake/Mingw64Toolchain.cmake"
recipe="$(sha256sum "$0" "$toolchain" | sha256sum | cut -c1-16)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# apt-get source needs deb-src lines. Mirror the machine's own binary sources.
ensure_deb_src() {
    if apt-get source --print-uris -qq libogg >/dev/null 2>&1; then return; fi
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | $SUDO tee /etc/apt/sources.list.d/duvak-deb-src.sources >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            | $SUDO tee /etc/apt/sources.list.d/duvak-deb-src.list >/dev/null
    fi
    $SUDO apt-get update -qq
}

# Newest source version first; apt may list a version its mirror no longer serves.
source_versions() {
    apt-cache showsrc "$1" | awk '/^Package: /{p=$2} /^Version: /{if (p=="'"$1"'") print $2}' | sort -V -r -u
}

# Unpacks source package $1 into $work/$1 and prints the version unpacked.
fetch_source() {
    local pkg="$1" ver dir="$work/$pkg"
    for ver in $(source_versions "$pkg"); do
        if [ -f "$dir/.version" ] && [ "$(cat "$dir/.version")" = "$ver" ]; then
            echo "$ver"; return 0
        fi
        rm -rf "$dir" && mkdir -p "$dir"
        (cd "$dir" && apt-get source --download-only -qq "$pkg=$ver" >/dev/null 2>&1) || true
        local upstream="${ver#*:}"; upstream="${upstream%-*}"
        local orig debian
        orig="$(ls "$dir"/"${pkg}_${upstream}".orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1 || true)"
        debian="$(ls "$dir"/"${pkg}_${ver#*:}".debian.tar.* 2>/dev/null | head -1 || true)"
        [ -n "$orig" ] && [ -n "$debian" ] || continue
        # dpkg-source insists on every file the .dsc lists, signatures included, and some
        # mirrors lack those; unpack by hand and apply the Debian patch series instead.
        mkdir -p "$dir/tree"
        tar -xf "$orig" -C "$dir/tree" --strip-components=1
        tar -xf "$debian" -C "$dir/tree"
        if [ -f "$dir/tree/debian/patches/series" ]; then
            local patch
            while read -r patch _; do
                case "$patch" in ''|'#'*) continue ;; esac
                patch -s -p1 -d "$dir/tree" < "$dir/tree/debian/patches/$patch"
            done < "$dir/tree/debian/patches/series"
        fi
        echo "$ver" > "$dir/.version"
        echo "$ver"; return 0
    done
    echo "cannot fetch the Debian source package $pkg" >&2
    return 1
}

cmake_build() {
    local name="$1" src="$2"; shift 2
    local build="$work/build-$name"
    rm -rf "$build"
    cmake -S "$src" -B "$build" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDUVAK_WINDOWS_DEPS="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" >"$build.log" 2>&1 \
        || { tail -40 "$build.log" >&2; return 1; }
    cmake --build "$build" -j "$jobs" --target install >>"$build.log" 2>&1 \
        || { tail -40 "$build.log" >&2; return 1; }
    rm -rf "$build"
}

# build PKG FUNCTION: builds once per Debian version and recipe.
build() {
    local pkg="$1" fn="$2" ver
    ver="$(fetch_source "$pkg")"
    local stamp="$prefix/stamps/$pkg"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$ver $recipe" ]; then return; fi
    echo "building $pkg $ver for Windows"
    "$fn" "$work/$pkg/tree"
    echo "$ver $recipe" > "$stamp"
}

build_ogg() { cmake_build ogg "$1" -DINSTALL_DOCS=OFF; }
build_vorbis() { cmake_build vorbis "$1"; }
build_flac() {
    cmake_build flac "$1" -DWITH_OGG=ON -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF
}
build_png() {
    cmake_build png "$1" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
        -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
}
build_jpeg() {
    # Without nasm there are no SIMD paths; JUCE decodes only the rare embedded JPEG.
    cmake_build jpeg "$1" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    # Debian's -dev package adds the internal header too, and JUCE's JPEG code includes it.
    cp "$1/jpegint.h" "$prefix/include/"
    # JUCE includes jpeglib.h inside a namespace of its own and names that namespace's
    # "boolean"; the header leaves it out once windows.h has declared a global one. Both are
    # unsigned char, so declaring it in every scope is safe.
    sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* declared in every scope: see build-windows-deps.sh */|' \
        "$prefix/include/jconfig.h"
}
build_fftw() {
    # Single precision with its threads library, as the Linux package gives. FFTW's CMake
    # build puts -mavx on every file, which would make the whole library need AVX, so only
    # the SSE2 kernels (every x86-64 processor has SSE2). It knows no aligned allocator of
    # mingw's, so it uses its own.
    cmake_build fftw "$1" -DENABLE_FLOAT=ON -DENABLE_THREADS=ON -DWITH_COMBINED_THREADS=OFF \
        -DENABLE_SSE=ON -DENABLE_SSE2=ON -DBUILD_TESTS=OFF -DDISABLE_FORTRAN=ON \
        -DCMAKE_C_FLAGS=-DWITH_OUR_MALLOC
}
build_samplerate() {
    cmake_build samplerate "$1" -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON
}
build_mpg123() {
    cmake_build mpg123 "$1/ports/cmake" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF -DNETWORK=OFF
}

# GoogleTest, for the tests that run under wine: Debian ships its source with libgtest-dev.
build_gtest() {
    local ver stamp="$prefix/stamps/googletest"
    ver="$(dpkg-query -W -f='${Version}' libgtest-dev)"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$ver $recipe" ]; then return; fi
    echo "building googletest $ver for Windows"
    cmake_build gtest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    echo "$ver $recipe" > "$stamp"
}

ensure_deb_src
build libogg build_ogg
build libvorbis build_vorbis
build flac build_flac
build libpng1.6 build_png
build libjpeg-turbo build_jpeg
build fftw3 build_fftw
build mpg123 build_mpg123
build libsamplerate build_samplerate
build_gtest
