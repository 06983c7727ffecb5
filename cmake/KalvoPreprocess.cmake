# kalvo_preprocess(<out_var> [SYNONYMS <file>] [OUTPUT_DIRECTORY <dir>]
#                  [CHECK] [CHECK_OPTIONS <option>...] [BASELINE <file>]
#                  [LINE_MARKERS] [LINE_MARKERS_RELATIVE] SOURCES <file>...)
#
# Adds one custom command per .kvx source that writes <name>.for into OUTPUT_DIRECTORY
# (default: the current binary directory) and sets <out_var> to the list of those files,
# ready for add_executable() or add_library(). The SYNONYMS file is the kalvo.syn of every
# run, whatever its own name; without it the runs have no synonyms.
#
# CHECK adds one more command, run before all the others: one kalvo-check run (the
# imported executable Kalvo::kalvo-check) over all SOURCES of the call, with the same
# synonyms and CHECK_OPTIONS (say -Wall or --line-length=132; CHECK_OPTIONS alone implies
# CHECK). The options of the .kalvo-checkrc that holds for the sources (see kalvo-check(1))
# come first, CHECK_OPTIONS after them; the sources are checked where they are, so the
# .kalvo-checkrc is the one a run by hand finds, and its own --synonyms gives way to the
# SYNONYMS that kalvo reads. BASELINE (which implies CHECK) leaves out the findings that
# kalvo-check --write-baseline recorded in that file. CHECK_OPTIONS refuses --format,
# --translate, --line-markers, --help and --version, as the build reads one line a
# finding, --synonyms, as the check must read the SYNONYMS file that kalvo reads,
# --baseline, which is BASELINE, and --write-baseline, as a build writes nothing into the
# sources. Its findings name the source and the synonym file where they are, in the form
# of compiler warnings, so that IDEs and editors take them up. As the sources are checked
# together, a finding about the synonym file shows once, and -Wunused-synonym names the
# synonyms that none of them uses. A finding of severity error fails the build before
# kalvo runs on any of them. The command writes a stamp file when the check passes; the
# kalvo commands depend on it, so a change of any source or of the synonym file checks
# all of them again.
#
# kalvo reads kalvo.syn from its working directory and writes the .for file beside the
# .kvx file, so each source gets a working folder of its own in the build tree holding a
# copy of both. The .for file is moved into place only when kalvo exits with status 0: a
# failing run fails the build, shows its console, and leaves no .for file behind that a
# later build could take as up to date.
#
# LINE_MARKERS: each command also runs kalvo-check --line-markers once kalvo has succeeded,
# and <out_var> lists the <name>.marked.for files it writes beside the .for files: kalvo's
# text with line markers, so that compiler messages, the debug line tables (gdb) and
# gcov name the .kvx source and its lines. The markers carry the source's absolute path,
# or with LINE_MARKERS_RELATIVE (which implies LINE_MARKERS) its path relative to the
# top source directory, for builds that must not hold the source tree's path.
#
# The program run is the imported executable Kalvo::kalvo (inside Kalvo's own build, an
# alias of the kalvo target). As for every custom command, give the files in <out_var> to
# one target only, or to targets that depend on each other: with the Makefile generators
# two independent targets would each run the command, at the same time.
include_guard(GLOBAL)

# A global property, not a variable: the function may be called from any directory, also
# from one that never included this file itself.
set_property(GLOBAL PROPERTY KALVO_RUN_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KalvoRun.cmake")
set_property(GLOBAL PROPERTY KALVO_CHECK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KalvoCheck.cmake")

function(kalvo_preprocess out_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CHECK;LINE_MARKERS;LINE_MARKERS_RELATIVE"
                        "SYNONYMS;OUTPUT_DIRECTORY;BASELINE"
                        "SOURCES;CHECK_OPTIONS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kalvo_preprocess: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "kalvo_preprocess: no SOURCES given")
  endif()
  if(NOT TARGET Kalvo::kalvo)
    message(FATAL_ERROR "kalvo_preprocess: the target Kalvo::kalvo is missing; "
                        "call find_package(Kalvo) first")
  endif()
  set(check OFF)
  if(arg_CHECK OR DEFINED arg_CHECK_OPTIONS OR DEFINED arg_BASELINE)
    if(NOT TARGET Kalvo::kalvo-check)
      message(FATAL_ERROR "kalvo_preprocess: CHECK needs the target Kalvo::kalvo-check, "
                          "which this Kalvo package lacks")
    endif()
    # The build reads the report as compiler diagnostics, one line a finding.
    foreach(option IN LISTS arg_CHECK_OPTIONS)
      if(option MATCHES "^--(format|translate|line-markers|help|version)")
        message(FATAL_ERROR "kalvo_preprocess: CHECK_OPTIONS cannot hold ${option}: the "
                            "build reads kalvo-check's findings one line each")
      endif()
      # The check must read the synonyms that kalvo's runs read.
      if(option MATCHES "^--synonyms")
        message(FATAL_ERROR "kalvo_preprocess: CHECK_OPTIONS cannot hold ${option}: name the "
                            "synonym file with SYNONYMS, which kalvo's runs read too")
      endif()
      if(option MATCHES "^--baseline")
        message(FATAL_ERROR "kalvo_preprocess: CHECK_OPTIONS cannot hold ${option}: name the "
                            "baseline with BASELINE, so that a change of it checks again")
      endif()
      if(option MATCHES "^--write-baseline")
        message(FATAL_ERROR "kalvo_preprocess: CHECK_OPTIONS cannot hold ${option}: a build "
                            "writes nothing into the sources; run kalvo-check by hand")
      endif()
    endforeach()
    set(check ON)
  endif()
  set(markers OFF)
  if(arg_LINE_MARKERS OR arg_LINE_MARKERS_RELATIVE)
    if(NOT TARGET Kalvo::kalvo-check)
      message(FATAL_ERROR "kalvo_preprocess: LINE_MARKERS needs the target Kalvo::kalvo-check, "
                          "which this Kalvo package lacks")
    endif()
    set(markers ON)
  endif()

  get_property(run_script GLOBAL PROPERTY KALVO_RUN_SCRIPT)
  set(output_dir "${CMAKE_CURRENT_BINARY_DIR}")
  if(DEFINED arg_OUTPUT_DIRECTORY)
    cmake_path(ABSOLUTE_PATH arg_OUTPUT_DIRECTORY BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
               OUTPUT_VARIABLE output_dir)
  endif()
  set(synonyms "")
  set(synonyms_dependency "")
  if(DEFINED arg_SYNONYMS)
    cmake_path(ABSOLUTE_PATH arg_SYNONYMS BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               OUTPUT_VARIABLE synonyms)
    set(synonyms_dependency "${synonyms}")
  endif()

  # A source's working folder is named after it, and no source name holds ".kvx": the
  # check's folder cannot be one of them.
  set(check_dir "${CMAKE_CURRENT_BINARY_DIR}/kalvo.dir/${out_var}/.kvx-check")
  set(check_stamp "${check_dir}/stamp")
  set(check_dependency "")
  if(check)
    set(check_dependency "${check_stamp}")
  endif()

  set(outputs "")
  # Every file the commands write, for the check to remove when it fails.
  set(written "")
  set(names "")
  set(source_paths "")
  foreach(source IN LISTS arg_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               OUTPUT_VARIABLE source_path)
    cmake_path(GET source_path STEM LAST_ONLY name)
    # kalvo ends the base name at the first ".kvx" in it.
    if(name MATCHES "\\.kvx")
      message(FATAL_ERROR "kalvo_preprocess: ${source}: a name holding .kvx before its end "
                          "cannot be preprocessed under its own name")
    endif()
    if(name IN_LIST names)
      message(FATAL_ERROR "kalvo_preprocess: two sources would both write ${name}.for")
    endif()
    list(APPEND names "${name}")
    list(APPEND source_paths "${source_path}")
    # Source x writes x.marked.for with LINE_MARKERS, which is the .for of x.marked.
    if(markers)
      set(other "${name}.marked")
      set(clash "${name}.marked.for")
      if(name MATCHES "^(.+)\\.marked$")
        set(other "${CMAKE_MATCH_1}")
        set(clash "${name}.for")
      endif()
      if(other IN_LIST names)
        message(FATAL_ERROR "kalvo_preprocess: two sources would both write ${clash}")
      endif()
    endif()

    set(output "${output_dir}/${name}.for")
    set(marker_command "")
    set(marker_dependencies "")
    set(marked "")
    set(shown_marked "")
    if(markers)
      set(marked "${output_dir}/${name}.marked.for")
      set(marker_path "${source_path}")
      if(arg_LINE_MARKERS_RELATIVE)
        cmake_path(RELATIVE_PATH source_path BASE_DIRECTORY "${CMAKE_SOURCE_DIR}"
                   OUTPUT_VARIABLE marker_path)
      endif()
      set(marker_command "-DKALVO_MARKERS_EXECUTABLE=$<TARGET_FILE:Kalvo::kalvo-check>"
                         "-DKALVO_MARKED_OUTPUT=${marked}" "-DKALVO_MARKER_PATH=${marker_path}")
      set(marker_dependencies Kalvo::kalvo-check "$<TARGET_FILE:Kalvo::kalvo-check>")
      cmake_path(RELATIVE_PATH marked BASE_DIRECTORY "${CMAKE_BINARY_DIR}"
                 OUTPUT_VARIABLE shown_marked)
      set(shown_marked " and ${shown_marked}")
    endif()
    set(work_dir "${CMAKE_CURRENT_BINARY_DIR}/kalvo.dir/${out_var}/${name}")
    file(MAKE_DIRECTORY "${work_dir}")
    cmake_path(RELATIVE_PATH output BASE_DIRECTORY "${CMAKE_BINARY_DIR}"
               OUTPUT_VARIABLE shown_output)
    add_custom_command(
      OUTPUT "${output}" ${marked}
      COMMAND "${CMAKE_COMMAND}"
              "-DKALVO_EXECUTABLE=$<TARGET_FILE:Kalvo::kalvo>"
              "-DKALVO_SOURCE=${source_path}"
              "-DKALVO_SYNONYMS=${synonyms}"
              "-DKALVO_WORK_DIR=${work_dir}"
              "-DKALVO_NAME=${name}"
              "-DKALVO_OUTPUT=${output}"
              ${marker_command}
              -P "${run_script}"
      DEPENDS "${source_path}" ${synonyms_dependency} Kalvo::kalvo
              "$<TARGET_FILE:Kalvo::kalvo>" ${check_dependency} ${marker_dependencies}
              "${run_script}"
      WORKING_DIRECTORY "${work_dir}"
      COMMENT "Preprocessing ${source} into ${shown_output}${shown_marked}"
      VERBATIM)
    set_source_files_properties("${output}" ${marked} PROPERTIES GENERATED TRUE
                                Fortran_FORMAT FIXED)
    list(APPEND written "${output}" ${marked})
    if(markers)
      list(APPEND outputs "${marked}")
    else()
      list(APPEND outputs "${output}")
    endif()
  endforeach()

  if(check)
    get_property(check_script GLOBAL PROPERTY KALVO_CHECK_SCRIPT)
    file(MAKE_DIRECTORY "${check_dir}")
    set(baseline "")
    if(DEFINED arg_BASELINE)
      cmake_path(ABSOLUTE_PATH arg_BASELINE BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
                 OUTPUT_VARIABLE baseline)
    endif()
    # The .kalvo-checkrc files that hold for the sources, as kalvo-check looks for them (in
    # the source's folder and each one above it, up to the one that holds .git), so that a
    # change of one checks again; kalvo-check itself reads it. One made after the configure
    # counts from the next configure on.
    set(rc_files "")
    foreach(source_path IN LISTS source_paths)
      cmake_path(GET source_path PARENT_PATH folder)
      while(TRUE)
        if(EXISTS "${folder}/.kalvo-checkrc" AND NOT IS_DIRECTORY "${folder}/.kalvo-checkrc")
          list(APPEND rc_files "${folder}/.kalvo-checkrc")
          break()
        endif()
        cmake_path(GET folder PARENT_PATH parent)
        if(EXISTS "${folder}/.git" OR parent STREQUAL folder)
          break()
        endif()
        set(folder "${parent}")
      endwhile()
    endforeach()
    list(REMOVE_DUPLICATES rc_files)
    # Each list reaches the script as one argument.
    string(REPLACE ";" "$<SEMICOLON>" check_options "${arg_CHECK_OPTIONS}")
    string(REPLACE ";" "$<SEMICOLON>" check_sources "${source_paths}")
    string(REPLACE ";" "$<SEMICOLON>" check_outputs "${written}")
    add_custom_command(
      OUTPUT "${check_stamp}"
      COMMAND "${CMAKE_COMMAND}"
              "-DKALVO_CHECK_EXECUTABLE=$<TARGET_FILE:Kalvo::kalvo-check>"
              "-DKALVO_CHECK_OPTIONS=${check_options}"
              "-DKALVO_SOURCES=${check_sources}"
              "-DKALVO_SYNONYMS=${synonyms}"
              "-DKALVO_BASELINE=${baseline}"
              "-DKALVO_OUTPUTS=${check_outputs}"
              "-DKALVO_STAMP=${check_stamp}"
              -P "${check_script}"
      DEPENDS ${source_paths} ${synonyms_dependency} ${baseline} ${rc_files}
              Kalvo::kalvo-check "$<TARGET_FILE:Kalvo::kalvo-check>" "${check_script}"
      WORKING_DIRECTORY "${check_dir}"
      COMMENT "Checking the sources of ${out_var} with kalvo-check"
      VERBATIM)
  endif()
  set(${out_var} "${outputs}" PARENT_SCOPE)
endfunction()
