# make test   install what is missing, build, run every test
# make build  install what is missing and build
# make bench  build and run the benchmarks
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test bench clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake --preset default -S . >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --no-tests=error

bench: build
	@for b in $(BUILD_DIR)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD_DIR)
