# Writes the size and MD5 digest of each file the installation ships and the program checks at
# start (core/base/ShippedFiles.h): "Dat/Sys2.daf" and the skin packs "Skin/*.skn".
#   cmake -DPROGRAM_DIR=<program folder> -DOUTPUT=<list file> -P ShippedDigests.cmake
# One line a file: "<md5> <size> <path below the program folder, '/' separated>". The list is
# rewritten only when a line changes.
file(GLOB packs RELATIVE ${PROGRAM_DIR} ${PROGRAM_DIR}/Skin/*.skn)
list(SORT packs)
set(text "")
foreach(name Dat/Sys2.daf ${packs})
  if(NOT EXISTS ${PROGRAM_DIR}/${name})
    message(FATAL_ERROR "shipped file ${PROGRAM_DIR}/${name} is missing")
  endif()
  file(MD5 ${PROGRAM_DIR}/${name} digest)
  file(SIZE ${PROGRAM_DIR}/${name} size)
  string(APPEND text "${digest} ${size} ${name}\n")
endforeach()
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
