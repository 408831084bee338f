# Thin wrapper over the CMake presets; every target installs what it needs first.
.PHONY: deps run test bench build clean format

JOBS ?= $(shell nproc)

deps:
	@tools/install-deps.sh

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: build
	@build/release/src/app/cryptwake $(ARGS)

test: deps
	@cmake --preset asan-ubsan >/dev/null
	@cmake --build --preset asan-ubsan -j $(JOBS)
	@ctest --preset asan-ubsan

bench: build
	@build/release/bench/cryptwake-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
