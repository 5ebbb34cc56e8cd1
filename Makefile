# Front door: `make test` and `make run` install what is missing, build and go.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build test run clean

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

clean:
	rm -rf $(BUILD)
