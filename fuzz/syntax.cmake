# The filter's table of syntaxes: every row through what every rule must do.
quenwick_fuzz_target(syntax_chunks SOURCES ${CMAKE_CURRENT_LIST_DIR}/syntax_chunks.cpp LIBS filter_syntax)
