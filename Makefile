# Front door: `make test` and `make run` install what is missing, build and go.
BUILD ?= build
JOBS ?= $(shell nproc)

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan

PREFIX ?= /usr/local

.PHONY: deps build test run install package bench clean fuzz fuzz-build test-asan test-tsan

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Starts the window; without a display it says so and points to pdflock.
run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): the window cannot open here."; \
		echo "Lock files from the terminal instead: $(BUILD)/pdflock FILE.pdf... -o OUTPUT_FOLDER"; \
	else \
		$(BUILD)/app/gui/ferrask; \
	fi

# Installs the programs, skins, desktop entry, icons, metainfo and man pages
# under PREFIX (default /usr/local), below DESTDIR when it is set.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package of the same files (prefix /usr), in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# Release build of its own, the lock job timed against the peers on the three
# benchmark inputs (made once, ~30 s) and on a quarter of many-objects.pdf,
# then the microbenchmarks.
BENCH_BUILD ?= build-release
BENCH_INPUTS ?= bench-inputs
BENCH_PEERS ?= ../shared/bench
BENCH_RUNS ?= 5
# The input generator needs Debian's pikepdf, which only the system Python has.
BENCH_PYTHON ?= /usr/bin/python3

bench:
	@scripts/install-bench-deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DBUILD_BENCHMARKS=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target qxpdf_bench pdflock
	@for f in pages-real.pdf pages-real-objstm.pdf many-objects.pdf; do \
		[ -f $(BENCH_INPUTS)/$$f ] || { $(BENCH_PYTHON) $(BENCH_PEERS)/make-inputs.py $(BENCH_INPUTS) && break; }; \
	done
	@[ -f $(BENCH_INPUTS)/many-objects-quarter.pdf ] || \
		$(BENCH_PYTHON) bench/make-quarter-input.py $(BENCH_PEERS)/make-inputs.py $(BENCH_INPUTS)/many-objects-quarter.pdf
	$(BENCH_PYTHON) bench/lock_bench.py --pdflock $(BENCH_BUILD)/pdflock --inputs $(BENCH_INPUTS) --peers $(BENCH_PEERS) --runs $(BENCH_RUNS)
	$(BENCH_BUILD)/bench/qxpdf_bench

# Fuzz targets (clang, libFuzzer, address and undefined-behaviour sanitizers),
# each run for FUZZ_SECONDS, one after the other. Not part of `make test`.
fuzz-build: deps
	@scripts/install-fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERRASK_FUZZ=ON
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)
	rm -rf $(FUZZ_BUILD)/seeds
	scripts/make-fuzz-seeds $(FUZZ_BUILD)/seeds ../shared/corpus

fuzz: fuzz-build
	@for f in $$(ls $(FUZZ_BUILD)/fuzz | grep '_fuzzer$$'); do \
		echo "== $$f ($(FUZZ_SECONDS) s)"; \
		scripts/run-fuzzer $(FUZZ_BUILD) $$f $(FUZZ_SECONDS) || exit 1; \
	done

# The whole test suite with the address and undefined-behaviour sanitizers,
# then the lock job over the hostile fixtures and the shared corpus (when
# present): a locked file or a clean refusal each.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERRASK_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	scripts/lock-check $(ASAN_BUILD)/pdflock tests/fixtures/hostile $(wildcard ../shared/corpus)

# The writer's tests under ThreadSanitizer (two threads build the object text
# of one save), then pdflock locking two files at a time over the shared
# corpus (when present); any report of a race stops it with a failure.
TSAN_OPTIONS_RUN = TSAN_OPTIONS="halt_on_error=1 exitcode=86"
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		"-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread"
	cmake --build $(TSAN_BUILD) --target pdf_document_tests pdflock -j $(JOBS)
	$(TSAN_OPTIONS_RUN) $(TSAN_BUILD)/tests/pdf_document_tests --gtest_filter='DocumentWriter.*:WriterRuns.*:SaveDriver.*'
	@if [ -d ../shared/corpus ]; then \
		out=$$(mktemp -d); $(TSAN_OPTIONS_RUN) $(TSAN_BUILD)/pdflock -j 2 -r ../shared/corpus -o $$out >/dev/null; \
		status=$$?; rm -rf $$out; [ $$status -ne 86 ] && echo "pdflock -j 2 over the corpus: no race reported"; \
	fi

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
