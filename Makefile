# make test   install what is missing, build, run every test
# make build  install what is missing and build
# make bench  build and run the benchmarks
# make run    install what is missing, build, and start Pinora on the current X11 display
# make install  build and install into PREFIX (default ~/.local)
# make fuzz   build the fuzz targets with clang and sanitizers, run each briefly
# make test-asan  build the unit tests with address and undefined-behaviour checks, run them
# make soak N=10  run the whole built suite N times in a row, keeping every failure's output
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
ASAN_DIR ?= build-asan
SOAK_DIR ?= soak
N ?= 10
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local

.PHONY: deps configure build test bench run install fuzz-deps fuzz test-asan soak clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake --preset default -S . -DCMAKE_INSTALL_PREFIX="$(PREFIX)" >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --no-tests=error

bench: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done

# Global keys and automatic pasting need X11; under Wayland Pinora runs on XWayland.
run: build
	@if [ -z "$$DISPLAY" ]; then echo "make run: no X11 display (DISPLAY is not set)" >&2; exit 1; fi
	@QT_QPA_PLATFORM=xcb $(BUILD_DIR)/bin/pinora

install: build
	@cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	@if command -v update-desktop-database >/dev/null; then \
	  update-desktop-database -q "$(PREFIX)/share/applications" || true; fi
	@if command -v xdg-mime >/dev/null; then \
	  xdg-mime default com.brackwell.Pinora.desktop x-scheme-handler/pinora || true; fi
	@echo "installed Pinora in $(PREFIX): run $(PREFIX)/bin/pinora"

fuzz-deps: deps
	@fuzz/install-deps.sh

fuzz: fuzz-deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DPINORA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) --target fuzz_targets -j $(JOBS)
	@fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

test-asan: deps
	@cmake --preset asan -S . >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

soak: build
	@scripts/soak-tests.sh $(N) $(BUILD_DIR) $(SOAK_DIR)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(ASAN_DIR)
