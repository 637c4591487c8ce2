# The two commands of the README, and the rest of the project's jobs.
#   make demo   the tool converting text in the simulated editor
#   make test   every test of both builds, the sanitizer run and short fuzzing
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
B := build
CMAKE_Q := cmake -S . -Wno-dev --log-level=WARNING

.PHONY: demo test setup native asan fuzz-short win32 fuzz bench dist install clean

setup:
	@scripts/setup

$(B)/native/CMakeCache.txt: | setup
	@$(CMAKE_Q) -B $(B)/native
$(B)/asan/CMakeCache.txt: | setup
	@$(CMAKE_Q) -B $(B)/asan -DQUENWICK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
$(B)/fuzz/CMakeCache.txt: | setup
	@$(CMAKE_Q) -B $(B)/fuzz -DQUENWICK_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
$(B)/win32/CMakeCache.txt: | setup
	@$(CMAKE_Q) -B $(B)/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake

native: $(B)/native/CMakeCache.txt
	@cmake --build $(B)/native -j $(JOBS)
	@ctest --test-dir $(B)/native --output-on-failure -j $(JOBS)

asan: $(B)/asan/CMakeCache.txt
	@cmake --build $(B)/asan -j $(JOBS)
	@ctest --test-dir $(B)/asan --output-on-failure -j $(JOBS)

fuzz-short: $(B)/fuzz/CMakeCache.txt
	@cmake --build $(B)/fuzz -j $(JOBS) --target fuzzers
	@ctest --test-dir $(B)/fuzz --output-on-failure -j $(JOBS) -L fuzz

win32: $(B)/win32/CMakeCache.txt
	@cmake --build $(B)/win32 -j $(JOBS)
	@JOBS=$(JOBS) scripts/win32-test $(B)/win32

test: setup
	@$(MAKE) --no-print-directory native asan fuzz-short win32

demo: setup
	@scripts/demo

clean:
	rm -rf $(B)

# Long fuzzing runs (minutes per target), outside the test run, then the
# soak of the whole tool with hundreds of random hosts and texts of MiBs.
SOAK_COUNT ?= 400
fuzz: $(B)/fuzz/CMakeCache.txt $(B)/win32/CMakeCache.txt
	@cmake --build $(B)/fuzz -j $(JOBS) --target fuzzers
	@cmake --build $(B)/win32 -j $(JOBS)
	@scripts/fuzz-long $(B)/fuzz
	@JOBS=$(JOBS) QW_SOAK_COUNT=$(SOAK_COUNT) QW_SOAK_MAX_BYTES=3145728 scripts/win32-test $(B)/win32 -R '^soak_win32_test$$' --output-on-failure

bench:
	@scripts/bench

dist: setup
	@scripts/dist

install: $(B)/native/CMakeCache.txt
	@cmake --build $(B)/native -j $(JOBS)
	@cmake --install $(B)/native $(if $(PREFIX),--prefix $(PREFIX))
