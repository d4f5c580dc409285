# Writes FOLDER/SHA256SUMS in the sha256sum format for every file under FOLDER, paths relative to it with "/".
# Usage: cmake -DFOLDER=<folder> -P Sha256Sums.cmake
if(NOT IS_DIRECTORY "${FOLDER}")
  message(FATAL_ERROR "Sha256Sums.cmake: FOLDER '${FOLDER}' is not a folder")
endif()
file(GLOB_RECURSE listed RELATIVE "${FOLDER}" LIST_DIRECTORIES false "${FOLDER}/*")
list(REMOVE_ITEM listed SHA256SUMS)
list(SORT listed)
execute_process(COMMAND "${CMAKE_COMMAND}" -E sha256sum ${listed}
                WORKING_DIRECTORY "${FOLDER}" OUTPUT_VARIABLE sums RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Sha256Sums.cmake: cmake -E sha256sum failed in ${FOLDER}")
endif()
# Rewritten only when it changes, so an unchanged pack keeps its file's time.
set(existing "")
if(EXISTS "${FOLDER}/SHA256SUMS")
  file(READ "${FOLDER}/SHA256SUMS" existing)
endif()
if(NOT existing STREQUAL sums)
  file(WRITE "${FOLDER}/SHA256SUMS" "${sums}")
endif()
