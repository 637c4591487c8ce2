# The host link's portable rules: the version parse, the settings path and
# the edit-control transfer.
quenwick_fuzz_target(host_version SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_version.cpp LIBS host_core)
quenwick_fuzz_target(host_ini_path SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_ini_path.cpp LIBS host_core)
quenwick_fuzz_target(transfer_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_rules.cpp LIBS host_core HARNESS hostsim_model)
