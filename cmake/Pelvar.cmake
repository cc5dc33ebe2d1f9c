# Build helpers shared by every folder.
#
# Program code is written in UTF-8 and compiled so that narrow literals are GBK bytes
# (GB18030 because the standard headers hold characters outside GBK; for every GBK character
# the bytes agree). Sources that talk to Qt live in a "qt" sub-folder of a platform library
# and keep UTF-8 literals: they convert at their edge.

set(PELVAR_CHARSET_FLAGS -finput-charset=UTF-8 -fexec-charset=GB18030)
# What a "qt" source adds after the target's flags: the last -fexec-charset counts.
set(PELVAR_QT_CHARSET_FLAGS -fexec-charset=UTF-8)
# clang knows no execution charset but UTF-8: the fuzz build (its only use) keeps UTF-8
# literals, which changes texts, not how bytes from outside are parsed.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(PELVAR_CHARSET_FLAGS -finput-charset=UTF-8)
  set(PELVAR_QT_CHARSET_FLAGS)
endif()

# Applies the program charset to a target, and UTF-8 literals to its sources under a "qt"
# folder. The charset is a flag of the whole target, not of each source, so that the target's
# sources can share a precompiled header (and unity batches, which need the same); a "qt" source
# takes neither: a precompiled header made with the program charset would give it GBK literals.
function(pelvar_apply_charset target)
  target_compile_options(${target} PRIVATE ${PELVAR_CHARSET_FLAGS})
  get_target_property(srcs ${target} SOURCES)
  # The moc output of a target includes its "qt" headers, which must read as they do in the
  # "qt" sources.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    get_target_property(binary_dir ${target} BINARY_DIR)
    list(APPEND srcs ${binary_dir}/${target}_autogen/mocs_compilation.cpp)
  endif()
  foreach(src IN LISTS srcs)
    if(src MATCHES "(^|/)qt/|_autogen/")
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS "${PELVAR_QT_CHARSET_FLAGS}" SKIP_PRECOMPILE_HEADERS ON
        SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Precompiled headers: the standard library, and for the tests GoogleTest, are most of what a
# source of ours compiles (tens of thousands of lines against a few hundred of its own). The
# program's own headers stay out, so that no source sees a declaration it did not include.
# With gcc one header is made per list of headers, by a small target of its own, and every
# library or test program asking for that list reuses it: gcc takes a header made with the same
# options, and the definitions a target adds (QT_CORE_LIB, PELVAR_PROGRAM_DIR, ...) are not
# read by the standard or GoogleTest headers. The targets that share it compile
# position-independent, as the Qt-linked ones must, so that one header serves them all. clang
# (the fuzz build) refuses a header made with other definitions: each target makes its own.
option(PELVAR_PCH "Precompile the standard and GoogleTest headers, shared by the targets" ON)
set(PELVAR_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <filesystem> <functional> <list> <map> <memory> <mutex> <optional> <set>
  <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(PELVAR_TEST_PCH_HEADERS ${PELVAR_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
if(PELVAR_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  # What the compiler cache needs to store compiles that use a precompiled header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-Xclang -fno-pch-timestamp)
  endif()
endif()

function(pelvar_precompile target)
  if(NOT PELVAR_PCH)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} PRIVATE ${ARGN})
    return()
  endif()
  string(MD5 key "${ARGN}")
  string(SUBSTRING ${key} 0 8 key)
  set(maker pelvar_pch_${key})
  if(NOT TARGET ${maker})
    set(src ${CMAKE_BINARY_DIR}/pch/${maker}.cpp)
    file(CONFIGURE OUTPUT ${src} CONTENT "// The source the shared precompiled header is made with.\n")
    add_library(${maker} OBJECT ${src})
    target_compile_options(${maker} PRIVATE ${PELVAR_CHARSET_FLAGS} -fPIC)
    if("${ARGN}" MATCHES "gtest")
      target_link_libraries(${maker} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${maker} PRIVATE ${ARGN})
  endif()
  target_compile_options(${target} PRIVATE -fPIC)
  target_precompile_headers(${target} REUSE_FROM ${maker})
endfunction()

# pelvar_library(<target> [DEPS <targets...>] [QT])
# One static library made of every .cpp below the current folder.
function(pelvar_library target)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
  pelvar_apply_charset(${target})
  pelvar_precompile(${target} ${PELVAR_PCH_HEADERS})
endfunction()

# How many times its figure a test's wait of a second or more is given (pelvar::PumpUntil): such
# a wait bounds a hang, and the sanitizers and a busy machine make everything slower. A test
# waits for a state and goes on as soon as it holds, so a larger bound costs a passing test
# nothing.
if(PELVAR_SANITIZE)
  set(PELVAR_TEST_WAIT_SCALE 4)
else()
  set(PELVAR_TEST_WAIT_SCALE 2)
endif()

# pelvar_test(<name> DEPS <targets...> [SPLIT <filters...>] [SHUFFLE_SEED <seed>])
# One GoogleTest program made of every .cpp in the current folder, registered with CTest.
# Each program has a runtime folder of its own, so that test programs running side by side do
# not see each other's named mutexes and windows. A long program can run as several CTest
# tests that spread over the cores: one per GoogleTest filter given after SPLIT ("Suite.*"),
# and one more for every case none of them takes. SHUFFLE_SEED adds "<name>_shuffled": every
# case in one process, in the order that seed shuffles them to, so that a case depending on
# what another left behind fails there (and again with the same seed) although the split runs
# keep the two apart.
function(pelvar_test name)
  cmake_parse_arguments(ARG "" "SHUFFLE_SEED" "DEPS;SPLIT" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock pelvar_test_main)
  pelvar_apply_charset(test_${name})
  pelvar_precompile(test_${name} ${PELVAR_TEST_PCH_HEADERS})
  set(env "QT_QPA_PLATFORM=offscreen;TZ=Asia/Shanghai;PELVAR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;PELVAR_WAIT_SCALE=${PELVAR_TEST_WAIT_SCALE}")
  if(DEFINED ARG_SHUFFLE_SEED)
    add_test(NAME ${name}_shuffled
      COMMAND test_${name} --gtest_shuffle --gtest_random_seed=${ARG_SHUFFLE_SEED})
    set_tests_properties(${name}_shuffled PROPERTIES
      ENVIRONMENT "${env};PELVAR_RUNTIME_DIR=${CMAKE_BINARY_DIR}/rt-${name}-shuffled" TIMEOUT 1200)
  endif()
  if(NOT ARG_SPLIT)
    add_test(NAME ${name} COMMAND test_${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${env};PELVAR_RUNTIME_DIR=${CMAKE_BINARY_DIR}/rt-${name}" TIMEOUT 600)
    return()
  endif()
  set(i 0)
  foreach(filter IN LISTS ARG_SPLIT)
    add_test(NAME ${name}_${i} COMMAND test_${name} --gtest_filter=${filter})
    set_tests_properties(${name}_${i} PROPERTIES
      ENVIRONMENT "${env};PELVAR_RUNTIME_DIR=${CMAKE_BINARY_DIR}/rt-${name}-${i}" TIMEOUT 600)
    math(EXPR i "${i} + 1")
  endforeach()
  list(JOIN ARG_SPLIT ":" taken)
  add_test(NAME ${name}_${i} COMMAND test_${name} --gtest_filter=-${taken})
  set_tests_properties(${name}_${i} PROPERTIES
    ENVIRONMENT "${env};PELVAR_RUNTIME_DIR=${CMAKE_BINARY_DIR}/rt-${name}-${i}" TIMEOUT 600)
endfunction()

# pelvar_test_definitions(<target> <sources...> <NAME="value">)
# Defines a path of the build folder for the named sources of a test program only: the others
# then compile the same in every clone and hit the compiler cache of another folder.
function(pelvar_test_definitions target)
  list(POP_BACK ARGN definition)
  set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS ${definition})
endfunction()

# pelvar_bench(<name> DEPS <targets...>)
function(pelvar_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  pelvar_apply_charset(bench_${name})
  if(NOT PELVAR_BENCH_LINK)
    set_target_properties(bench_${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# pelvar_sign_xml(<target> <destination folder> <xml files...>)
# Signs each XML file into "<destination folder>/<name>.xdat" at build time with xdatsign,
# for the module UbPelvar (docs/xdat.md), in a target <target> built by default.
function(pelvar_sign_xml target destination)
  set(outputs)
  foreach(xml IN LISTS ARGN)
    get_filename_component(name ${xml} NAME_WE)
    set(output ${destination}/${name}.xdat)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${destination}
      COMMAND xdatsign --module UbPelvar ${xml} ${output}
      DEPENDS xdatsign ${xml}
      COMMENT "Signing ${name}.xdat"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
