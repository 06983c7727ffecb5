# The kalvo-check run of one kalvo_preprocess() call, in script mode (cmake -P), with
#   KALVO_CHECK_EXECUTABLE  kalvo-check
#   KALVO_CHECK_OPTIONS     its options, a list
#   KALVO_SOURCES           the sources of the call (absolute paths), a list
#   KALVO_SYNONYMS          the synonym file, or empty for none
#   KALVO_OUTPUTS           the .for files of the call, a list
#   KALVO_STAMP             the file written when the check passes
# run in a working folder that holds no kalvo.syn.
#
# All sources are checked in one run, so that a finding about the synonym file shows once
# and unused-synonym sees every use. A check that fails removes the stamp and the .for
# files of the call: none of them can pass for the result of the sources as they are now,
# and each is written again once the check passes.
cmake_minimum_required(VERSION 3.20)

foreach(variable IN ITEMS KALVO_CHECK_EXECUTABLE KALVO_SOURCES KALVO_OUTPUTS KALVO_STAMP)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "KalvoCheck.cmake: ${variable} is not set")
  endif()
endforeach()

file(REMOVE "${KALVO_STAMP}")
# kalvo-check, like kalvo, takes a name up to its first ".kvx" and adds ".kvx": a source
# named isquar.f77 or prog.KVX, or one in a folder whose name holds ".kvx", would be read
# from a file that is not there. So the check reads copies, as kalvo's runs do: source k as
# k/NAME.kvx, named relative to the check's folder, where no ".kvx" comes before it.
cmake_path(GET KALVO_STAMP PARENT_PATH check_dir)
set(copies "")
set(index 0)
foreach(source IN LISTS KALVO_SOURCES)
  math(EXPR index "${index} + 1")
  cmake_path(GET source STEM LAST_ONLY name)
  set(copy "${index}/${name}.kvx")
  file(REMOVE_RECURSE "${check_dir}/${index}")
  file(MAKE_DIRECTORY "${check_dir}/${index}")
  file(COPY_FILE "${source}" "${check_dir}/${copy}")
  list(APPEND copies "${copy}")
endforeach()
# The synonym file by its own path, so that each finding points at the file the user
# edits; without a synonym file the working folder has no kalvo.syn, and the check, like
# the runs, has no synonyms.
set(synonyms_option "")
if(NOT KALVO_SYNONYMS STREQUAL "")
  set(synonyms_option --synonyms "${KALVO_SYNONYMS}")
endif()
execute_process(
  COMMAND "${KALVO_CHECK_EXECUTABLE}" ${KALVO_CHECK_OPTIONS} ${synonyms_option} -- ${copies}
  WORKING_DIRECTORY "${check_dir}"
  RESULT_VARIABLE check_status
  OUTPUT_VARIABLE findings
  ERROR_VARIABLE check_errors)
# Each finding and message names the source the user edits, not its copy.
set(findings "\n${findings}")
set(check_errors "\n${check_errors}")
set(index 0)
foreach(source IN LISTS KALVO_SOURCES)
  list(GET copies ${index} copy)
  math(EXPR index "${index} + 1")
  string(REPLACE "\n${copy}:" "\n${source}:" findings "${findings}")
  string(REPLACE "\nkalvo-check: ${copy}:" "\nkalvo-check: ${source}:" check_errors
                 "${check_errors}")
endforeach()
# Findings go to the build output as they are: one "file:line:column: severity: text" line
# each, which IDEs read as compiler diagnostics.
string(STRIP "${findings}" findings)
if(NOT findings STREQUAL "")
  message("${findings}")
endif()
if(check_status STREQUAL "1" AND findings MATCHES "(^|\n)[^\n]*:[0-9]+:[0-9]+: error: ")
  file(REMOVE ${KALVO_OUTPUTS})
  message(FATAL_ERROR "kalvo-check found errors in the sources")
elseif(NOT check_status MATCHES "^[01]$")
  file(REMOVE ${KALVO_OUTPUTS})
  message(FATAL_ERROR "kalvo-check failed (exit status ${check_status}):\n${check_errors}")
endif()
file(TOUCH "${KALVO_STAMP}")
