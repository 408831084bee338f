# Thin wrapper over the CMake presets; every target installs what it needs first.
.PHONY: deps run test lint bench bench-window bench-server build clean format server web web-serve bench-web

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

# GCC with the sanitizers, then clang, each with every test; the browser build with its test in chromium
# (its sounds and textures from the clang build); then the format and clang-tidy checks.
test: deps
	@echo "== GCC, AddressSanitizer and UndefinedBehaviorSanitizer"
	@cmake --preset asan-ubsan >/dev/null
	@cmake --build --preset asan-ubsan -j $(JOBS)
	@ctest --preset asan-ubsan
	@echo "== clang"
	@cmake --preset clang >/dev/null
	@cmake --build --preset clang -j $(JOBS)
	@ctest --preset clang
	@echo "== the browser build in headless chromium"
	@$(MAKE) --no-print-directory web WEB_HOST=clang
	@tools/web-test.sh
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

# The browser build into build/web; the sounds and textures come from WEB_HOST's cryptwake-cli.
WEB_HOST ?= release
web: deps
	@cmake --preset $(WEB_HOST) >/dev/null
	@cmake --build --preset $(WEB_HOST) -j $(JOBS) --target sounds textures
	@JOBS=$(JOBS) tools/web-build.sh build/$(WEB_HOST)

# The page on loopback for a quick look (PORT=8080 by default).
PORT ?= 8080
web-serve: web
	@echo "Serving build/web at http://127.0.0.1:$(PORT)/"
	@/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory build/web $(PORT)

# The page's figures in headless chromium: transfer size, first frame, frame time at 1280x720 (ROUNDS, FRAMES).
bench-web: web
	@NODE_PATH=$(CURDIR)/build/web-node/node_modules node bench/web/bench-web.mjs $(CURDIR)/build/web $(CURDIR)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
