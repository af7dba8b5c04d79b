# The two commands of the README: `make run` and `make test`.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DFOLIARA_WERROR=ON
endif

.PHONY: deps configure build run test bench package fuzz clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The desktop program; without a display, the default simulation through the
# command line instead, with a picture of the plot beside its result file.
run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/ui/foliara; \
	else \
	  echo "make run: no display to show the FOLIARA window on; running the default simulation with foliara-cli instead"; \
	  $(BUILD)/cli/foliara-cli plot -q -o foliara.png --result foliara.out && \
	  echo "make run: wrote $(CURDIR)/foliara.out, the result file (W, infinite R, refl, trans at 421 wavelengths)" && \
	  echo "make run: wrote $(CURDIR)/foliara.png, the picture of its plot" && \
	  echo "make run: next, $(BUILD)/cli/foliara-cli --help lists the commands; the window needs a display (a desktop session, or ssh -X)"; \
	fi

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# BASELINE_CLI=path/to/another/foliara-cli times its start-up side by side.
bench: build
	$(BUILD)/bench/foliara-bench
	$(BUILD)/bench/foliara-gui-bench
	$(BUILD)/bench/foliara-fit-bench
	$(BUILD)/bench/foliara-canopy-fit-bench
	$(BUILD)/bench/foliara-fit-calibration
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/fit_comparison.py
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/distributed_bench.py
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/lut_memory.py
	$(BUILD)/bench/foliara-file-bench
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/cli_bench.py --cli $(BUILD)/cli/foliara-cli \
	  $(if $(BASELINE_CLI),--baseline $(BASELINE_CLI)) --csv
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/python_bench.py
	/usr/bin/python3 bench/calibration_bench.py --cli $(BUILD)/cli/foliara-cli
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/image_bench.py --cli $(BUILD)/cli/foliara-cli
	PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/canopy_comparison.py --cases $(BUILD)/tests/canopy_cases

# foliara_<version>_<arch>.deb in the build folder, installed under /usr.
package: build
	@cmake --build $(BUILD) --target package

# The readers and parsers under libFuzzer (clang, with the sanitizers): the
# seed corpus of tests/fuzz/corpus, then FUZZ_SECONDS of fuzzing for each,
# all at once.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DFOLIARA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
