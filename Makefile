# Thin wrapper over the CMake presets; every target installs what it needs first.
.PHONY: deps run test bench bench-window build clean format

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

# Frame time, time to first frame and memory of the game window, drawn by Mesa under a virtual display.
bench-window: build
	@xvfb-run -a -s '-screen 0 1920x1080x24' build/release/src/app/cryptwake --seed 7 --hero Knight --bench-frames 3000

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
