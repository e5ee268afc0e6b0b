# The two commands: `make run` and `make test`. Both install what is missing, configure and build.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

ROOT_ENV := $(if $(filter 0,$(shell id -u)),QTWEBENGINE_DISABLE_SANDBOX=1,)

.PHONY: deps configure build test run bench translations clean fuzz sanitize

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja > /dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && $(ROOT_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The console against the local stand-in back end, which stops when the console exits.
run: build
	./scripts/run-console $(BUILD_DIR)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

# Fuzzing: every target in fuzz/ built with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in its own build tree, each run for FUZZ_SECONDS; crash inputs are
# saved under fuzz/crashes/<target>/, where `make test` replays them once the reader is fixed.
FUZZ_SECONDS ?= 600
FUZZ_BUILD_DIR ?= build-fuzz
fuzz:
	@./scripts/install-deps fuzz
	@CC=clang-16 CXX=clang++-16 cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DHALVARD_FUZZ=ON -DHALVARD_WERROR=OFF "-DHALVARD_SANITIZE=address;undefined;fuzzer-no-link" > /dev/null
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_targets
	./scripts/run-fuzzers $(FUZZ_BUILD_DIR)/fuzz $(FUZZ_SECONDS) $(JOBS)

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_BUILD_DIR ?= build-sanitize
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DHALVARD_SANITIZE=address;undefined" > /dev/null
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && $(ROOT_ENV) QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizer/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/scripts/sanitizer/ubsan.supp \
		ctest --output-on-failure -j $(JOBS)

translations: deps
	./scripts/update-translations

clean:
	rm -rf $(BUILD_DIR)
