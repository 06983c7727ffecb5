# kalvo_preprocess(<out_var> [SYNONYMS <file>] [OUTPUT_DIRECTORY <dir>]
#                  [CHECK] [CHECK_OPTIONS <option>...] SOURCES <file>...)
#
# Adds one custom command per .kvx source that writes <name>.for into OUTPUT_DIRECTORY
# (default: the current binary directory) and sets <out_var> to the list of those files,
# ready for add_executable() or add_library(). The SYNONYMS file is the kalvo.syn of every
# run, whatever its own name; without it the runs have no synonyms.
#
# CHECK runs kalvo-check (the imported executable Kalvo::kalvo-check) on each source
# before kalvo, with the same synonyms and CHECK_OPTIONS (say -Wall or --line-length=132;
# CHECK_OPTIONS alone implies CHECK). Its findings name the source and the synonym file
# where they are, in the form of compiler warnings, so that IDEs and editors take them
# up; a finding of severity error fails the build, before kalvo runs. Each source is
# checked on its own: findings about the synonym file show once for each source, and
# -Wunused-synonym names the synonyms that this one source does not use.
#
# kalvo reads kalvo.syn from its working directory and writes the .for file beside the
# .kvx file, so each source gets a working folder of its own in the build tree holding a
# copy of both. The .for file is moved into place only when kalvo exits with status 0: a
# failing run fails the build, shows its console, and leaves no .for file behind that a
# later build could take as up to date.
#
# The program run is the imported executable Kalvo::kalvo (inside Kalvo's own build, an
# alias of the kalvo target). As for every custom command, give the files in <out_var> to
# one target only, or to targets that depend on each other: with the Makefile generators
# two independent targets would each run the command, at the same time.
include_guard(GLOBAL)

# A global property, not a variable: the function may be called from any directory, also
# from one that never included this file itself.
set_property(GLOBAL PROPERTY KALVO_RUN_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KalvoRun.cmake")

function(kalvo_preprocess out_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CHECK" "SYNONYMS;OUTPUT_DIRECTORY"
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
  set(check_command "")
  set(check_dependencies "")
  if(arg_CHECK OR DEFINED arg_CHECK_OPTIONS)
    if(NOT TARGET Kalvo::kalvo-check)
      message(FATAL_ERROR "kalvo_preprocess: CHECK needs the target Kalvo::kalvo-check, "
                          "which this Kalvo package lacks")
    endif()
    # The list reaches the run script as one argument.
    string(REPLACE ";" "$<SEMICOLON>" check_options "${arg_CHECK_OPTIONS}")
    set(check_command "-DKALVO_CHECK_EXECUTABLE=$<TARGET_FILE:Kalvo::kalvo-check>"
                      "-DKALVO_CHECK_OPTIONS=${check_options}")
    set(check_dependencies Kalvo::kalvo-check "$<TARGET_FILE:Kalvo::kalvo-check>")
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

  set(outputs "")
  set(names "")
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

    set(output "${output_dir}/${name}.for")
    set(work_dir "${CMAKE_CURRENT_BINARY_DIR}/kalvo.dir/${out_var}/${name}")
    file(MAKE_DIRECTORY "${work_dir}")
    cmake_path(RELATIVE_PATH output BASE_DIRECTORY "${CMAKE_BINARY_DIR}"
               OUTPUT_VARIABLE shown_output)
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}"
              "-DKALVO_EXECUTABLE=$<TARGET_FILE:Kalvo::kalvo>"
              "-DKALVO_SOURCE=${source_path}"
              "-DKALVO_SYNONYMS=${synonyms}"
              "-DKALVO_WORK_DIR=${work_dir}"
              "-DKALVO_NAME=${name}"
              "-DKALVO_OUTPUT=${output}"
              ${check_command}
              -P "${run_script}"
      DEPENDS "${source_path}" ${synonyms_dependency} Kalvo::kalvo
              "$<TARGET_FILE:Kalvo::kalvo>" ${check_dependencies} "${run_script}"
      WORKING_DIRECTORY "${work_dir}"
      COMMENT "Preprocessing ${source} into ${shown_output}"
      VERBATIM)
    set_source_files_properties("${output}" PROPERTIES GENERATED TRUE Fortran_FORMAT FIXED)
    list(APPEND outputs "${output}")
  endforeach()
  set(${out_var} "${outputs}" PARENT_SCOPE)
endfunction()
