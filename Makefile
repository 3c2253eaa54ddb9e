# A thin driver over the CMake presets. `make test` sets up a fresh machine
# (Debian packages), builds, and runs every test, then the sanitizer build.

CMAKE_FLAGS ?= -DI3_WERROR=ON

.PHONY: all deps configure build test test-default test-asan demo bench clean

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

# The benchmarks and their peers (Pillow, gifsicle, ImageMagick, hyperfine),
# on a Release build of their own, in one table (BENCHMARKS.md says more).
bench: deps
	@scripts/install-bench-deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DI3_TESTS=OFF
	cmake --build build-bench
	bench/run-bench --build build-bench

clean:
	rm -rf build build-asan build-bench
