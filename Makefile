# A thin driver over the CMake presets. `make test` sets up a fresh machine
# (Debian packages), builds, and runs every test, then the sanitizer build.

CMAKE_FLAGS ?= -DI3_WERROR=ON

.PHONY: all deps configure build test test-default test-asan demo bench package clean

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

# A Debian package, build/i3demo_VERSION_amd64.deb (installs to /usr).
package: build
	cmake --build --preset default --target package

bench: build
	@for b in build/bin/bench_*; do [ -x "$$b" ] && "$$b" || true; done

clean:
	rm -rf build build-asan
