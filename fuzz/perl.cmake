# The Perl lexer: its runs in bulk against its steps one byte at a time.
quenwick_fuzz_target(perl_lexer SOURCES ${CMAKE_CURRENT_LIST_DIR}/perl_lexer.cpp LIBS filter_syntax)
