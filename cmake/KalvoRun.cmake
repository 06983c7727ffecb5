# One kalvo run of kalvo_preprocess(), in script mode (cmake -P), with
#   KALVO_EXECUTABLE  the program
#   KALVO_SOURCE      the .kvx file
#   KALVO_SYNONYMS    the synonym file, or empty for none
#   KALVO_WORK_DIR    the working folder of this source
#   KALVO_NAME        the base name, the source's file name without .kvx
#   KALVO_OUTPUT      where the .for file goes
# (kalvo-check runs before, in KalvoCheck.cmake, on all sources of the call at once), and
# for line markers
#   KALVO_MARKERS_EXECUTABLE  kalvo-check, or unset for none
#   KALVO_MARKED_OUTPUT       where the marked text goes
#   KALVO_MARKER_PATH         the path the markers name
#
# The program keeps what it wrote when it stops on an error, so it writes into the
# working folder and only a run that exits with status 0 has its file moved into place.
# A failed run removes the old output too, so nothing can pass for the result of the
# sources as they are now.
cmake_minimum_required(VERSION 3.20)

foreach(variable IN ITEMS KALVO_EXECUTABLE KALVO_SOURCE KALVO_WORK_DIR KALVO_NAME KALVO_OUTPUT)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "KalvoRun.cmake: ${variable} is not set")
  endif()
endforeach()

set(work_source "${KALVO_WORK_DIR}/${KALVO_NAME}.kvx")
set(work_output "${KALVO_WORK_DIR}/${KALVO_NAME}.for")
set(work_synonyms "${KALVO_WORK_DIR}/kalvo.syn")

cmake_path(GET KALVO_OUTPUT PARENT_PATH output_dir)
file(MAKE_DIRECTORY "${KALVO_WORK_DIR}" "${output_dir}")
file(REMOVE "${work_output}" "${KALVO_OUTPUT}")
set(markers OFF)
if(DEFINED KALVO_MARKERS_EXECUTABLE AND NOT KALVO_MARKERS_EXECUTABLE STREQUAL "")
  set(markers ON)
  set(work_marked "${KALVO_WORK_DIR}/${KALVO_NAME}.marked.for")
  file(REMOVE "${work_marked}" "${KALVO_MARKED_OUTPUT}")
endif()
file(COPY_FILE "${KALVO_SOURCE}" "${work_source}")
if(KALVO_SYNONYMS STREQUAL "")
  file(REMOVE "${work_synonyms}")
else()
  file(COPY_FILE "${KALVO_SYNONYMS}" "${work_synonyms}")
endif()

execute_process(
  COMMAND "${KALVO_EXECUTABLE}" "${KALVO_NAME}"
  WORKING_DIRECTORY "${KALVO_WORK_DIR}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE console
  ERROR_VARIABLE errors)

# The console rewrites its progress line in place with CR; a log shows every record on a
# line of its own, without the progress lines and the blank ones.
string(REPLACE "\r" "\n" console "${console}")
string(REGEX REPLACE "\n *Reading line +[0-9]+\\.\\.\\." "\n" console "\n${console}")
string(REGEX REPLACE "\n[ \n]*" "\n" console "${console}")
string(STRIP "${console}" console)
file(WRITE "${KALVO_WORK_DIR}/console.txt" "${console}\n")
# Indented lines are shown as they stand, inner blanks and all.
string(REPLACE "\n" "\n  " shown "  ${console}")

if(NOT status STREQUAL "0")
  file(REMOVE "${KALVO_OUTPUT}")
  if(markers)
    file(REMOVE "${KALVO_MARKED_OUTPUT}")
  endif()
  message(FATAL_ERROR "kalvo ${KALVO_NAME} failed (exit status ${status}) in ${KALVO_WORK_DIR}:\n"
                      "${shown}\n${errors}")
endif()
# A rejected synonym definition does not stop the run, but it must not go unseen.
if(console MATCHES "(^|\n)Error in")
  message(WARNING "kalvo ${KALVO_NAME}: a synonym definition was rejected:\n${shown}")
endif()

if(markers)
  # The same input and synonyms as kalvo's run: the text is kalvo's .for plus markers.
  execute_process(
    COMMAND "${KALVO_MARKERS_EXECUTABLE}" --line-markers "${KALVO_NAME}"
            --marker-path "${KALVO_MARKER_PATH}"
    WORKING_DIRECTORY "${KALVO_WORK_DIR}"
    RESULT_VARIABLE marker_status
    OUTPUT_FILE "${work_marked}"
    ERROR_VARIABLE marker_errors)
  if(NOT marker_status STREQUAL "0")
    file(REMOVE "${KALVO_OUTPUT}" "${KALVO_MARKED_OUTPUT}" "${work_marked}")
    message(FATAL_ERROR "kalvo-check --line-markers ${KALVO_NAME} failed (exit status "
                        "${marker_status}) in ${KALVO_WORK_DIR}:\n${marker_errors}")
  endif()
endif()

function(move_into_place from to)
  file(RENAME "${from}" "${to}" RESULT moved)
  if(NOT moved STREQUAL "0")
    # Another file system: copy under a temporary name, then rename there.
    file(COPY_FILE "${from}" "${to}.part")
    file(RENAME "${to}.part" "${to}")
    file(REMOVE "${from}")
  endif()
endfunction()
move_into_place("${work_output}" "${KALVO_OUTPUT}")
if(markers)
  move_into_place("${work_marked}" "${KALVO_MARKED_OUTPUT}")
endif()
