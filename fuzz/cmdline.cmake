# The command-line splitter under the fuzzer, with failing allocators.
quenwick_fuzz_target(cmdline_split SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdline_split.cpp LIBS cmdline_core)
