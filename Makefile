# make test   install what is missing, build, run every test
# make build  install what is missing and build
# make bench  build and run the benchmarks
# make fuzz   build the fuzz targets with clang and sanitizers, run each briefly
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)

.PHONY: deps configure build test bench fuzz-deps fuzz clean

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

fuzz-deps: deps
	@fuzz/install-deps.sh

fuzz: fuzz-deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DPINORA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) --target fuzz_targets -j $(JOBS)
	@fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
