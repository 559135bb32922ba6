# dovi: `make test` builds both builds and runs every test; `make demo` plays a round under Wine.
# Both install what is missing first (Debian 12).
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
CMAKE_FLAGS ?=

.PHONY: all setup native windows fuzz-build bench-build test demo bench fuzz soak sweep clean

all: native windows

setup:
	@mkdir -p build
	@./cmake/setup.sh

build/native/CMakeCache.txt: | setup
	@cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >build/native-configure.log 2>&1 || (cat build/native-configure.log; exit 1)

build/windows/CMakeCache.txt: | setup
	@cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >build/windows-configure.log 2>&1 || (cat build/windows-configure.log; exit 1)

build/fuzz/CMakeCache.txt: | setup
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz -DDOVI_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug >build/fuzz-configure.log 2>&1 || (cat build/fuzz-configure.log; exit 1)

build/bench/CMakeCache.txt: | setup
	@cmake -S . -B build/bench -DDOVI_BENCH=ON -DCMAKE_BUILD_TYPE=Release >build/bench-configure.log 2>&1 || (cat build/bench-configure.log; exit 1)

native: build/native/CMakeCache.txt
	@echo "== building native"
	@cmake --build build/native -j$(JOBS) >build/native-build.log 2>&1 || (grep -E 'error|Error' -A3 build/native-build.log | head -n 80; exit 1)

windows: build/windows/CMakeCache.txt
	@echo "== building windows"
	@cmake --build build/windows -j$(JOBS) >build/windows-build.log 2>&1 || (grep -E 'error|Error' -A3 build/windows-build.log | head -n 80; exit 1)

fuzz-build: build/fuzz/CMakeCache.txt
	@echo "== building fuzz targets"
	@cmake --build build/fuzz -j$(JOBS) >build/fuzz-build.log 2>&1 || (grep -E 'error|Error' -A3 build/fuzz-build.log | head -n 80; exit 1)

bench-build: build/bench/CMakeCache.txt
	@echo "== building benchmarks"
	@cmake --build build/bench -j$(JOBS) >build/bench-build.log 2>&1 || (grep -E 'error|Error' -A3 build/bench-build.log | head -n 80; exit 1)

test: native windows fuzz-build
	@./cmake/run-tests.sh

demo: native windows
	@./testbed/demo.sh

# make bench: every benchmark, natively and optimised, then the Wine ones (idle table, a card
# gliding over the real table with its paint, request round trip, start-up to the version reply,
# memory over many rounds, start-up from the hall's enter data to the first table frame, text
# with GDI glyphs, chat appends), which need both builds. Each prints its figures beside anchors
# measured in the same run.
bench: bench-build native windows
	@for s in bench/*.cpp; do b=build/bench/bench/bench_$$(basename $$s .cpp); echo "== $$b"; "$$b" || echo "$$b failed"; done; true
	@echo "== testbed/enginehost/bench_wine.sh"
	@./testbed/enginehost/bench_wine.sh build/windows build/windows/testbed/enginehost/dovi_enginehost.exe; true
	@echo "== testbed/scenehost/bench_wine.sh"
	@./testbed/scenehost/bench_wine.sh build/windows; true
	@echo "== testbed/wirebench/bench_wine.sh"
	@./testbed/wirebench/bench_wine.sh build/windows build/bench; true
	@echo "== testbed/bench_enter.sh"
	@./testbed/bench_enter.sh; true
	@echo "== bench/text_wine.sh"
	@./bench/text_wine.sh build/windows; true
	@echo "== bench/chat_wine.sh"
	@./bench/chat_wine.sh build/windows; true

# make soak: 1,000 robot-only games refereed by the game's rules, under the sanitizers, every
# table and record checked after every step (make test plays 120 of them).
soak: native
	@DOVI_SOAK_GAMES=1000 build/native/tests/testbed_referee_soak

# make sweep: the table scene against the referee and three robots, three games of each seed from
# SWEEP_FIRST to SWEEP_LAST, three seeds at once (make test plays a few of them): the referee
# takes every request of the scene and the scene shows the referee's table.
SWEEP_FIRST ?= 1
SWEEP_LAST ?= 200
sweep: native
	@./tests/game/scene/referee_sweep.sh build/native $(SWEEP_FIRST) $(SWEEP_LAST) 3

# make fuzz FUZZ_SECONDS=600: every fuzz target for that long; an input slower than its target's
# time-out (fuzz/timeouts) fails the run as a crash does.
FUZZ_SECONDS ?= 300
fuzz: fuzz-build
	@DOVI_FUZZ_SECONDS=$(FUZZ_SECONDS) ./cmake/run-tests.sh --fuzz-only

clean:
	rm -rf build
