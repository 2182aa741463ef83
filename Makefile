# The two commands of the README: `make run` and `make test`. Everything else helps.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test web web-serve test-sanitize bench bench-web bench-arm tsan clean contact-sheet fuzz install package screens

all: build

deps:
	@./tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# Plays in a window where a display exists; elsewhere runs a short headless demo.
run: build
	@./tools/run-game.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

# The game, the tools and every test built with ASan (leaks included) and UBSan in
# $(BUILD)-sanitize, then every test run there: any sanitizer report fails (tests/sanitize/).
test-sanitize: deps
	@JOBS=$(JOBS) ./tests/sanitize/run.sh $(CURDIR)/$(BUILD)-sanitize

bench: build
	@./tools/run-benchmarks.sh $(BUILD)

# The race frame (and the renderer's scene) cross-built for armel (ARMv5, soft float) and run
# under qemu-arm -cpu arm926: instructions per frame, and the race pictures checked against
# this machine's build. Installs the cross compiler and qemu-user when missing; the armel
# libraries go to $(BUILD_ARM)/sysroot. ARM_PROFILE=1 adds the 240x320 race frame's
# instructions by function, the ARM_PROFILE_ROWS largest (default 25).
BUILD_ARM ?= build-arm
ARM_PROFILE ?=
ARM_PROFILE_ROWS ?= 25
bench-arm: configure
	@JOBS=$(JOBS) ARM_PROFILE=$(ARM_PROFILE) ARM_PROFILE_ROWS=$(ARM_PROFILE_ROWS) ./tools/bench-arm.sh $(BUILD) $(BUILD_ARM)

# The sound code's locking under ThreadSanitizer (a separate build folder).
tsan: deps
	@./tests/sound/run-tsan.sh

# Every fuzz harness (or only FUZZ_HARNESS, e.g. zip) for FUZZ_SECONDS each (default 5
# minutes), with clang, ASan and UBSan in $(BUILD)/fuzz; prints executions and coverage
# per harness.
FUZZ_SECONDS ?= 300
FUZZ_HARNESS ?=
fuzz: build
	@JOBS=$(JOBS) ./tests/fuzz/run.sh build $(BUILD)/fuzz $(CURDIR)/$(BUILD)/resources
	@if [ -n "$(FUZZ_HARNESS)" ]; then ./tests/fuzz/run.sh fuzz $(BUILD)/fuzz $(FUZZ_HARNESS) $(FUZZ_SECONDS); \
	else ./tests/fuzz/run.sh all $(BUILD)/fuzz $(FUZZ_SECONDS); fi

# Installs the game under PREFIX (default /usr/local), honouring DESTDIR.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package in $(BUILD)/, then checked: its desktop entry and AppStream data
# validated, the package by lintian.
package: build
	@./tools/install-deps.sh package
	@./tools/check-package.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize

# The game for the browser in $(BUILD_WEB): index.html, game.js, game.wasm and the content
# packages (game.data, handheld.data, desktop.data).
# The wasm libraries are built once from Debian's sources into $(BUILD_WEB)/sysroot; the
# content is $(BUILD)'s. `make web-serve` serves the page on 127.0.0.1:$(WEB_PORT).
BUILD_WEB ?= build-web
WEB_PORT ?= 8000
web:
	@JOBS=$(JOBS) ./tools/web/build.sh $(BUILD) $(BUILD_WEB)

web-serve: web
	@echo "Kestrune in the browser: http://127.0.0.1:$(WEB_PORT)/"
	@python3 -m http.server --bind 127.0.0.1 --directory $(BUILD_WEB) $(WEB_PORT) >/dev/null

# The page's figures beside the desktop build's (bench/web): transfer, first title frame,
# the race frame in wasm against native.
bench-web: web
	@cmake --build $(BUILD) --target game -j$(JOBS) -- --no-print-directory >/dev/null
	@./bench/web/web-bench.sh $(BUILD) $(BUILD_WEB)

# PNG contact sheets of every generated picture and animation frame.
contact-sheet: configure
	@cmake --build $(BUILD) --target contact-sheet

# Every page on 240x320, 240x240, 320x240, 480x640 and 800x480, walked by stylus taps to
# a race: one PNG sheet per shape in $(BUILD)/screens/ (each page's own picture beside it).
screens: build
	@cd $(BUILD) && printf '%s\n' 240x320 240x240 320x240 480x640 800x480 | \
	  xargs -P$(JOBS) -I{} env KS_SCREENS=1 KESTRUNE_BACKEND=headless KESTRUNE_CLOCK=virtual \
	  tests/e2e_tests --gtest_brief=1 --gtest_filter='Shapes/ScreenShapes.*/{}'
	@ls $(BUILD)/screens/*.png
