# Shared compile settings and helpers for both builds.

set(QUENWICK_WARNINGS -Wall -Wextra -Wshadow)
if(QUENWICK_WERROR)
  list(APPEND QUENWICK_WARNINGS -Werror)
endif()

if(QUENWICK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The processor baseline of quenwick.exe: the 486, which every machine of
# the Windows 95 and NT families has at least (the compiler's default is the
# Pentium Pro), tuned for the processors it mostly runs on today. Files
# compiled for more carry it in their own flags and run only after a
# run-time check; scripts/check-instructions holds the exe to that.
set(QUENWICK_TOOL_ARCH -march=i486 -mtune=generic)

# quenwick_sse2_source(FILE): FILE, in the current folder, is compiled for
# SSE2 as well; the instruction check of the exe allows SSE2 in it alone.
function(quenwick_sse2_source file)
  set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS -msse2)
  set_property(GLOBAL APPEND PROPERTY QUENWICK_SSE2_SOURCES ${file})
endfunction()

# Code that goes into quenwick.exe: no exceptions, no RTTI, no unwind tables,
# no hidden guards, and cp932 string literals from UTF-8 sources. The exe
# links no C runtime, so gcc must not turn byte loops into calls to strlen
# and friends (app/memory.c provides memset, memcpy, memmove and memcmp).
set(QUENWICK_TOOL_FLAGS ${QUENWICK_TOOL_ARCH}
  -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
  -fno-stack-protector -fno-threadsafe-statics -fno-tree-loop-distribute-patterns
  -finput-charset=UTF-8 -fexec-charset=CP932)

# A library of tool code: warnings on, and in the win32 build the flags above.
function(quenwick_tool_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${QUENWICK_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(QUENWICK_WIN32)
    target_compile_options(${name} PRIVATE ${QUENWICK_TOOL_FLAGS})
    target_compile_definitions(${name} PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)
  endif()
endfunction()

# GoogleTest, built from the Debian sources with our own compiler and flags.
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

# quenwick_gtest(NAME SOURCES ... [LIBS ...] [SERIAL] [TIMEOUT s])
# Natively every test case becomes a ctest test; under Wine one ctest test
# runs the whole program (a Wine start per case costs more than it gives).
# SERIAL tests share the Wine desktop and its foreground, so they never run
# at the same time.
function(quenwick_gtest name)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${QUENWICK_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(QUENWICK_WIN32)
    target_compile_options(${name} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
    target_link_options(${name} PRIVATE -static)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_SERIAL)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine-desktop)
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()
