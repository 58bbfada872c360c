# The two everyday commands: `make run` and `make test`. Both install what is missing first.
# `make bench` builds the benchmarks and prints their table beside the anchors (not part of `make test`).
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

# automoc does not always notice a new Q_OBJECT header picked up by a glob; dropping its stamps makes it rescan.
build: configure
	@rm -f $(BUILD_DIR)/src/*_autogen/timestamp $(BUILD_DIR)/tests/kelvora_testkit_autogen/timestamp
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/kelvora

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kelvora_bench
	@bench/run_benchmarks $(BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR)
