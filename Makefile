# A thin driver over the CMake presets. `make test` sets up a fresh machine
# (Debian packages), builds, and runs every test, then the sanitizer build.

CMAKE_FLAGS ?= -DI3_WERROR=ON
# Seconds each fuzz target runs in `make fuzz` (in parallel where cores allow).
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build test test-default test-asan test-web web web-deps demo bench package fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake --preset default $(CMAKE_FLAGS)

build: configure
	cmake --build --preset default

test-default: build
	ctest --preset default

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

test: test-default test-asan test-web

# The browser page (emscripten) in build/web/, with the demo's data that the
# native build makes; its tests run it in headless Chromium.
WEB_ENV = EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
DATA_FILES = back.pcx z0.act z1.act z2.act z3.act z4.act zz.act z5.act

web: configure
	cmake --build --preset default --target i3_data
	$(WEB_ENV) emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DI3_WEB_OUT=$(CURDIR)/build/web
	$(WEB_ENV) cmake --build build-web
	cd build/data && cp $(DATA_FILES) $(CURDIR)/build/web/
	@# The service worker: it caches every file the page serves, each with
	@# the SHA-256 of its bytes, and is named by a hash of them all, so that
	@# a new build replaces the last one's cache.
	cd build/web && rm -f sw.js sw.js.tmp && $(CURDIR)/scripts/web-file-list \
		< $(CURDIR)/src/web/sw.js.in > sw.js.tmp && mv sw.js.tmp sw.js
	@echo "The page is in build/web/; serve it with: python3 -m http.server -d build/web"

# playwright-core, locally to tests/web (it uses the system's chromium).
web-deps: deps
	cd tests/web && { [ -d node_modules/playwright-core ] && [ -d node_modules/axe-core ] || npm ci --no-audit --no-fund; }

test-web: web web-deps
	cmake --build --preset default --target i3demo i3-test-data
	cd tests/web && node --test

demo: build
	scripts/run-demo

# The fuzz targets (fuzz/), built with libFuzzer's coverage, each run for
# FUZZ_SECONDS in two modes: libFuzzer's small inputs, and inputs up to
# 1 MiB with slow ones reported (fuzz/run.sh). `make test` replays their
# seeds and regressions (asan preset).
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# A Debian package, build/i3demo_VERSION_amd64.deb (installs to /usr).
package: build
	cmake --build --preset default --target package

# The benchmarks and their peers (Pillow, gifsicle, ImageMagick, hyperfine),
# on a Release build of their own, and the page in headless Chromium, in one
# table (BENCHMARKS.md says more).
bench: deps web web-deps
	@scripts/install-bench-deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DI3_TESTS=OFF
	cmake --build build-bench
	bench/run-bench --build build-bench --web build/web

clean:
	rm -rf build build-asan build-fuzz build-web build-bench
