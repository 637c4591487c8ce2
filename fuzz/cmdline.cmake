# The command-line splitter under the fuzzer, with failing allocators.
quenwick_fuzz_target(cmdline_split SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdline_split.cpp LIBS cmdline_core)

# libFuzzer needs coverage of the splitter itself, not only of the target, so
# the fuzz binary builds the core from its sources with the target's flags.
if(QUENWICK_FUZZ AND TARGET fuzz_cmdline_split)
  target_sources(fuzz_cmdline_split PRIVATE
    ${PROJECT_SOURCE_DIR}/cmdline/split.cpp)
endif()
