# A thin driver over the CMake presets. `make test` sets up a fresh machine
# (Debian packages), builds, and runs every test, then the sanitizer build.

CMAKE_FLAGS ?= -DI3_WERROR=ON
# Tests run side by side, as many as the machine has cores for this process
# (taskset and containers count: nproc says what is allowed).
TEST_JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Where `make test` notes the time of each phase, printed at its end.
PHASES = $(CURDIR)/build/phase-times.txt
PHASE = scripts/phase run $(PHASES)
# Seconds each fuzz target runs in `make fuzz` (in parallel where cores allow).
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build test test-default test-asan test-web web web-deps demo bench package fuzz clean

all: build

deps:
	@$(PHASE) "set-up (Debian packages)" scripts/install-deps

configure: deps
	@$(PHASE) "g++ configure" cmake --preset default $(CMAKE_FLAGS)

build: configure
	@$(PHASE) "g++ build" cmake --build --preset default

test-default: build
	@$(PHASE) "g++ tests" ctest --preset default -j$(TEST_JOBS)

test-asan: deps
	@$(PHASE) "ASan/UBSan configure" cmake --preset asan
	@$(PHASE) "ASan/UBSan build" cmake --build --preset asan
	@$(PHASE) "ASan/UBSan tests" ctest --preset asan -j$(TEST_JOBS)

# Each part in turn, then the time each phase took (also when one failed).
test:
	@rm -f $(PHASES)
	@$(MAKE) --no-print-directory test-default test-asan test-web; status=$$?; \
		scripts/phase report $(PHASES); exit $$status

# The browser page (emscripten) in build/web/, with the demo's data that the
# native build makes (the page's build copies it); its tests run it in
# headless Chromium.
WEB_ENV = EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs

web: configure
	cmake --build --preset default --target i3_data
	@$(WEB_ENV) $(PHASE) "page configure" emcmake cmake -S . -B build-web -G Ninja \
		-DCMAKE_BUILD_TYPE=Release -DI3_WEB_OUT=$(CURDIR)/build/web \
		-DI3_DATA_DIR=$(CURDIR)/build/data
	@$(WEB_ENV) $(PHASE) "page build" cmake --build build-web
	@# The service worker: it caches every file the page serves (the studio's
	@# only once a maker has asked for it), each with the SHA-256 of its
	@# bytes, and is named by a hash of them all, so that a new build
	@# replaces the last one's cache.
	cd build/web && rm -f sw.js sw.js.tmp && $(CURDIR)/scripts/web-file-list \
		< $(CURDIR)/src/web/sw.js.in > sw.js.tmp && mv sw.js.tmp sw.js
	@echo "The page is in build/web/; serve it with: python3 -m http.server -d build/web"

# playwright-core, locally to tests/web (it uses the system's chromium).
web-deps: deps
	@$(PHASE) "set-up (npm packages)" sh -c 'cd tests/web && { [ -d node_modules/playwright-core ] && [ -d node_modules/axe-core ] || npm ci --no-audit --no-fund; }'

test-web: web web-deps
	cmake --build --preset default --target i3demo i3-test-data
	@$(PHASE) "browser tests" sh -c 'cd tests/web && node --test'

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
