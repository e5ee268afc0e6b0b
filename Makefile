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
	cd $(BUILD_DIR) && { $(ROOT_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) \
		|| { $(CURDIR)/scripts/failure-summary . ; exit 1; }; }

# The console against the local stand-in back end, which stops when the console exits. Builds only
# the programs it runs: the console, the update program with its installer stand-in, the back end stand-in.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target halvard Updater msiexec devbackend
	./scripts/run-console $(BUILD_DIR)

# Benchmarks measure the code as the compiler optimises it, in a build tree of their own: in the tests'
# unoptimised build every small accessor is a call, and a figure says more about that than about the code.
BENCH_BUILD_DIR ?= build-bench
bench: deps
	@cmake -S . -B $(BENCH_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BENCH_BUILD_DIR)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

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

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer. Findings inside system
# libraries are suppressed in scripts/sanitizer/*.supp, each line naming the library and why. The
# tests that start Qt WebEngine run in a second pass with new_delete_type_mismatch=0: Chromium's own
# code in libQt6WebEngineCore deletes objects through a pointer of another size when a page closes,
# a finding that ASan cannot suppress by library. Every other check stays on for them.
SANITIZE_BUILD_DIR ?= build-sanitize
SANITIZE_ASAN := detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$(CURDIR)/scripts/sanitizer/asan.supp
SANITIZE_ENV := $(ROOT_ENV) QT_QPA_PLATFORM=offscreen \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizer/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/scripts/sanitizer/ubsan.supp
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DHALVARD_SANITIZE=address;undefined" > /dev/null
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && $(SANITIZE_ENV) ASAN_OPTIONS=$(SANITIZE_ASAN) \
		ctest --output-on-failure -j $(JOBS) -LE webengine
	cd $(SANITIZE_BUILD_DIR) && $(SANITIZE_ENV) ASAN_OPTIONS=$(SANITIZE_ASAN):new_delete_type_mismatch=0 \
		ctest --output-on-failure -j $(JOBS) -L webengine

translations: deps
	./scripts/update-translations

clean:
	rm -rf $(BUILD_DIR)
