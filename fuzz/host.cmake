# The host link's portable rules: the version parse and the settings path.
quenwick_fuzz_target(host_version SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_version.cpp LIBS host_core)
quenwick_fuzz_target(host_ini_path SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_ini_path.cpp LIBS host_core)
