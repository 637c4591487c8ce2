# The conversion core under the fuzzer: every kernel against the reference,
# the output bound, the block layout, undo after either conversion, and chunked
# streams (and their findings) against whole texts, under the quote rule and
# the tests' own second policy.
quenwick_fuzz_target(convert_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/convert_core.cpp LIBS convert_core)
quenwick_fuzz_target(stream_chunks SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_chunks.cpp LIBS convert_core)
