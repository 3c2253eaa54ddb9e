# A thin driver over the CMake presets. `make test` sets up a fresh machine
# (Debian packages), builds, and runs every test, then the sanitizer build.

CMAKE_FLAGS ?= -DI3_WERROR=ON
# Seconds each fuzz target runs in `make fuzz` (in parallel where cores allow).
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build test test-default test-asan demo bench package fuzz clean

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

test: test-default test-asan

demo: build
	scripts/run-demo

# The fuzz targets (fuzz/), built with libFuzzer's coverage, each run for
# FUZZ_SECONDS. `make test` replays their seeds and regressions (asan preset).
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# A Debian package, build/i3demo_VERSION_amd64.deb (installs to /usr).
package: build
	cmake --build --preset default --target package

bench: build
	@for b in build/bin/bench_*; do [ -x "$$b" ] && "$$b" || true; done

clean:
	rm -rf build build-asan build-fuzz
