# The kalvo-check run of one kalvo_preprocess() call, in script mode (cmake -P), with
#   KALVO_CHECK_EXECUTABLE  kalvo-check
#   KALVO_CHECK_OPTIONS     its options, a list
#   KALVO_SOURCES           the sources of the call (absolute paths), a list
#   KALVO_SYNONYMS          the synonym file, or empty for none
#   KALVO_BASELINE          the baseline whose findings are left out, or empty for none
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
# The sources by their own paths (kalvo's runs read copies of them named NAME.kvx, and
# kalvo-check would make prog.f77.kvx of prog.f77), so that each finding names the file
# the user edits, and the .kalvo-checkrc above them and a baseline's names hold as for a
# run by hand.
# Without a synonym file kalvo's runs have none: an empty one keeps the check from taking
# the one a .kalvo-checkrc may name.
cmake_path(GET KALVO_STAMP PARENT_PATH check_dir)
if(KALVO_SYNONYMS STREQUAL "")
  set(KALVO_SYNONYMS "${check_dir}/no-synonyms.syn")
  file(WRITE "${KALVO_SYNONYMS}" "")
endif()
set(baseline_option "")
if(DEFINED KALVO_BASELINE AND NOT KALVO_BASELINE STREQUAL "")
  set(baseline_option --baseline "${KALVO_BASELINE}")
endif()
execute_process(
  COMMAND "${KALVO_CHECK_EXECUTABLE}" --names-are-files ${KALVO_CHECK_OPTIONS}
          --synonyms "${KALVO_SYNONYMS}" ${baseline_option} -- ${KALVO_SOURCES}
  WORKING_DIRECTORY "${check_dir}"
  RESULT_VARIABLE check_status
  OUTPUT_VARIABLE findings
  ERROR_VARIABLE check_errors)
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
  # kalvo-check's messages as they are, one "file:line: text" line each: the text of a
  # FATAL_ERROR is wrapped at blanks to fit 80 columns.
  string(STRIP "${check_errors}" check_errors)
  if(NOT check_errors STREQUAL "")
    message("${check_errors}")
  endif()
  message(FATAL_ERROR "kalvo-check failed (exit status ${check_status})")
endif()
# What a baseline left out, for the build log.
string(STRIP "${check_errors}" check_errors)
if(NOT check_errors STREQUAL "")
  message("${check_errors}")
endif()
file(TOUCH "${KALVO_STAMP}")
