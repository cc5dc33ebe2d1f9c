# Unity batches written by the project instead of by CMake (PELVAR_UNITY).
#
# CMake 3.25 writes each batch as `#include "<absolute path of the source>"`, so the same commit
# cloned into another folder compiles other text and misses the compiler cache of the first
# clone. These batches name each source from the clone's root (`#include "core/base/Foo.cpp"`,
# found through `-iquote <root>`, which the compiler cache rewrites relative to the build folder
# like every other path below CCACHE_BASEDIR): the batch text and its compile command are then
# the same in every clone, and `__FILE__` in a batched source reads as in a source compiled
# alone.
#
# Targets are marked for batching as CMake's own unity builds mark them (CMAKE_UNITY_BUILD,
# CMAKE_UNITY_BUILD_BATCH_SIZE, the UNITY_BUILD property); at the end of the configuration,
# when every source property is set, pelvar_write_unity_batches() writes the batches of each
# marked target, puts them in place of the sources they take and turns CMake's own unity
# build off for it.

# Whether <path>, a source of <target>, compiles alone. A source stays out of a batch when:
# - it is not a C++ source, or names a generator expression;
# - it is generated, so it lives in the build folder and its command must run first;
# - it lies outside the clone's root, which batches name their sources from;
# - it has compile settings of its own (definitions, options, include folders), as CMake's
#   own batches leave such sources out; or it skips the batch or the precompiled header
#   itself (the "qt" sources and the moc output: cmake/Pelvar.cmake).
function(pelvar_unity_source_alone target path out)
  set(${out} TRUE PARENT_SCOPE)
  if(path MATCHES "\\$<" OR NOT path MATCHES "\\.(cpp|cc|cxx)$")
    return()
  endif()
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inside)
  if(NOT inside)
    return()
  endif()
  get_source_file_property(language "${path}" TARGET_DIRECTORY ${target} LANGUAGE)
  if(language AND NOT language STREQUAL "CXX")
    return()
  endif()
  foreach(flag SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS HEADER_FILE_ONLY GENERATED)
    get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${flag})
    if(value)
      return()
    endif()
  endforeach()
  foreach(setting COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${setting})
    if(NOT value STREQUAL "" AND NOT value STREQUAL "NOTFOUND")
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Writes <file> with <content> only when its content differs, so that a configuration run that
# changes nothing leaves the batch's timestamp and its object alone.
function(pelvar_unity_write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()

# The batches of one target: its batchable sources in their order, <batch size> at a time, in
# "<binary folder>/<target>_unity/unity_<n>.cxx". A batch of one source would only add a level
# of includes: that source compiles alone.
function(pelvar_unity_batch_target target)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(NOT unity OR imported
      OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  # Grouped batches and per-file ids are CMake's own features: such a target keeps its batches.
  get_target_property(mode ${target} UNITY_BUILD_MODE)
  get_target_property(unique_id ${target} UNITY_BUILD_UNIQUE_ID)
  if((mode AND NOT mode STREQUAL "BATCH") OR unique_id)
    return()
  endif()
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  if(NOT size MATCHES "^[0-9]+$")
    set(size 8)
  endif()
  get_target_property(before ${target} UNITY_BUILD_CODE_BEFORE_INCLUDE)
  get_target_property(after ${target} UNITY_BUILD_CODE_AFTER_INCLUDE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)

  # The sources in their order, each batchable one with its path from the clone's root.
  set(kept)
  set(batchable)
  foreach(src IN LISTS sources)
    set(path "${src}")
    if(NOT src MATCHES "\\$<" AND NOT IS_ABSOLUTE "${src}")
      set(path "${source_dir}/${src}")
    endif()
    pelvar_unity_source_alone(${target} "${path}" alone)
    if(alone)
      list(APPEND kept "${src}")
    else()
      list(APPEND batchable "${path}")
    endif()
  endforeach()

  set(dir "${binary_dir}/${target}_unity")
  set(batches)
  set(compiled)
  list(LENGTH batchable count)
  set(first 0)
  set(n 0)
  while(first LESS count)
    if(size EQUAL 0)
      set(length ${count})
    else()
      set(length ${size})
    endif()
    list(SUBLIST batchable ${first} ${length} batch)
    math(EXPR first "${first} + ${length}")
    list(LENGTH batch batch_count)
    if(batch_count EQUAL 1)
      list(APPEND compiled "${batch}")
      continue()
    endif()
    set(text "/* The sources of ${target} compiled as one (cmake/UnityBatches.cmake). */\n")
    foreach(path IN LISTS batch)
      file(RELATIVE_PATH from_root "${PROJECT_SOURCE_DIR}" "${path}")
      if(before)
        string(APPEND text "${before}\n")
      endif()
      string(APPEND text "#include \"${from_root}\"\n")
      if(after)
        string(APPEND text "${after}\n")
      endif()
    endforeach()
    set(file "${dir}/unity_${n}.cxx")
    pelvar_unity_write_if_changed("${file}" "${text}")
    list(APPEND batches "${file}")
    list(APPEND compiled "${file}")
    math(EXPR n "${n} + 1")
  endwhile()

  # Batches of an earlier configuration that has more of them.
  file(GLOB old_batches "${dir}/unity_*.cxx")
  foreach(old IN LISTS old_batches)
    if(NOT old IN_LIST batches)
      file(REMOVE "${old}")
    endif()
  endforeach()

  set_property(TARGET ${target} PROPERTY UNITY_BUILD OFF)
  # Last batch first, then the sources compiled alone: the order CMake's own batches link in, so
  # that a test program registers, and runs, its cases in the order it did.
  list(REVERSE compiled)
  set_property(TARGET ${target} PROPERTY SOURCES ${compiled} ${kept})
  # Where the batches' includes are found. The target's precompiled header still applies: the
  # option changes no definition and no code.
  if(batches)
    set_source_files_properties(${batches} TARGET_DIRECTORY ${target} PROPERTIES
      COMPILE_OPTIONS "-iquote;${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# The targets of <dir> and of every folder below it.
function(pelvar_unity_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    pelvar_unity_targets("${sub}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Writes the batches of every target marked for a unity build. Called once, deferred to the end
# of the top folder's configuration.
function(pelvar_write_unity_batches)
  pelvar_unity_targets("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    pelvar_unity_batch_target(${target})
  endforeach()
endfunction()
