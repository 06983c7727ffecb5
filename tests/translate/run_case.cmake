# One --translate case against the built kalvo-check, in script mode (cmake -P), with
#   KALVO_CHECK  the binary under test; KALVO_CHECK_BINARY in the environment overrides it,
#                so that an installed or packaged kalvo-check runs the same cases
#   CASE_DIR     the case (see tests/translate/capture)
#   WORK_DIR     a scratch folder, emptied first
# KALVO_RUNNER in the environment (blank-separated words, such as "wine") is put in front
# of the binary; a case with a line "RUNNER: reason" in its `skip` file is skipped there.
#
# The case's files are laid out in WORK_DIR, where kalvo-check --translate reads the
# compiler's messages on standard input; its output must be the expected bytes. The folder
# the messages were captured in stands for WORK_DIR in both.
cmake_minimum_required(VERSION 3.20)

set(binary "${KALVO_CHECK}")
if(DEFINED ENV{KALVO_CHECK_BINARY})
  set(binary "$ENV{KALVO_CHECK_BINARY}")
endif()
set(runner "")
if(DEFINED ENV{KALVO_RUNNER})
  separate_arguments(runner UNIX_COMMAND "$ENV{KALVO_RUNNER}")
endif()

if(runner AND EXISTS "${CASE_DIR}/skip")
  list(GET runner 0 runner_program)
  cmake_path(GET runner_program FILENAME runner_name)
  file(STRINGS "${CASE_DIR}/skip" skip_lines)
  foreach(line IN LISTS skip_lines)
    if(line MATCHES "^([^:]+):[ ]*(.*)$" AND runner_name MATCHES "^${CMAKE_MATCH_1}")
      message("skipped under ${runner_name}: ${CMAKE_MATCH_2}")
      return()
    endif()
  endforeach()
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(GLOB case_files "${CASE_DIR}/*")
set(name "")
foreach(file IN LISTS case_files)
  cmake_path(GET file FILENAME file_name)
  if(file_name MATCHES "^(messages|expected|map|directory|compile|skip)$")
    continue()
  endif()
  file(COPY_FILE "${file}" "${WORK_DIR}/${file_name}")
  if(file_name MATCHES "^(.*)\\.kvx$")
    set(name "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(name STREQUAL "")
  message(FATAL_ERROR "${CASE_DIR} holds no .kvx file")
endif()

file(STRINGS "${CASE_DIR}/directory" captured_in LIMIT_COUNT 1)
file(READ "${CASE_DIR}/messages" messages)
file(READ "${CASE_DIR}/expected" expected)
string(REPLACE "${captured_in}" "${WORK_DIR}" messages "${messages}")
string(REPLACE "${captured_in}" "${WORK_DIR}" expected "${expected}")
file(WRITE "${WORK_DIR}/messages.in" "${messages}")
file(WRITE "${WORK_DIR}/expected.out" "${expected}")

execute_process(
  COMMAND ${runner} "${binary}" --translate "${name}"
  WORKING_DIRECTORY "${WORK_DIR}"
  INPUT_FILE "${WORK_DIR}/messages.in"
  OUTPUT_FILE "${WORK_DIR}/actual.out"
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "kalvo-check --translate ${name} exited with ${status}:\n${errors}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK_DIR}/expected.out" "${WORK_DIR}/actual.out"
  RESULT_VARIABLE different)
if(different)
  find_program(diff_program diff)
  set(difference "")
  if(diff_program)
    execute_process(COMMAND "${diff_program}" -u expected.out actual.out
                    WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE difference)
  endif()
  message(FATAL_ERROR "the translated messages differ from the expected ones "
                      "(in ${WORK_DIR}):\n${difference}")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "kalvo-check wrote to standard error:\n${errors}")
endif()
