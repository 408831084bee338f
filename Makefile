# Thin wrapper over the CMake presets; every target installs what it needs first.
.PHONY: deps run test lint bench bench-window bench-server build clean format server

JOBS ?= $(shell nproc)

deps:
	@tools/install-deps.sh

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# The window program, the sounds it loads from the build folder and the game server: a server already
# answering on 127.0.0.1:8787 is used, else a local one runs in the background until the game ends.
run: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS) --target cryptwake cryptwake-server
	@SERVER_DB=$(SERVER_DB) tools/run-with-server.sh build/release/src/app/cryptwake $(ARGS)

# GCC with the sanitizers, then clang, each with every test; then the format and clang-tidy checks.
test: deps
	@echo "== GCC, AddressSanitizer and UndefinedBehaviorSanitizer"
	@cmake --preset asan-ubsan >/dev/null
	@cmake --build --preset asan-ubsan -j $(JOBS)
	@ctest --preset asan-ubsan
	@echo "== clang"
	@cmake --preset clang >/dev/null
	@cmake --build --preset clang -j $(JOBS)
	@ctest --preset clang
	@$(MAKE) --no-print-directory lint

# Needs the clang build's compile commands; make test builds them first.
lint:
	@echo "== clang-format and clang-tidy"
	@tools/check-format.sh
	@JOBS=$(JOBS) tools/tidy.sh build/clang

bench: build
	@build/release/bench/cryptwake-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# Frame time, time to first frame and memory of the game window, drawn by Mesa under a virtual display.
# The game server in the foreground on loopback, its database under the XDG data directory.
SERVER_DB ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/cryptwake/server.db
server: build
	@mkdir -p $(dir $(SERVER_DB))
	@build/release/src/app/cryptwake-server --listen 127.0.0.1:8787 --db sqlite:$(SERVER_DB) $(ARGS)

# Device logins, around-me reads and verified scores against the real server over loopback, with a
# million players on the board, SQLite and PostgreSQL side by side (rates, p50 and p99; medians).
bench-server: build
	@ARGS="$(ARGS)" tools/bench-server.sh

# BASE=REV also builds that revision and shows its figures beside; ROUNDS and FRAMES set the sample.
bench-window: build
	@tools/bench-window.sh

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
