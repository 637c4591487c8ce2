# The filter's refusal rule: the same decision whole and in pieces.
quenwick_fuzz_target(refusal_check SOURCES ${CMAKE_CURRENT_LIST_DIR}/refusal_check.cpp LIBS filter_refusal)
