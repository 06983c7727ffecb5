# Writes kalvo.pc at install time (install(SCRIPT)), so that it names the programs under
# the prefix the installation goes to (cmake --install --prefix, a package's staging root
# behind DESTDIR), with
#   KALVO_PC_VERSION     the version
#   KALVO_PC_LIBDIR      the library folder, relative to the prefix or absolute
#   KALVO_PC_BINDIR      the program folder, likewise
#   KALVO_PC_DATADIR     the data folder, likewise
#   KALVO_PC_PROGRAMS    the programs installed, of kalvo, kalvo-check and kalvo-lsp
# There are no flags: the package holds programs, which builds find by the variables
# kalvo, kalvo_check, kalvo_lsp and kalvo_build (the script that runs them for Meson).
foreach(folder IN ITEMS LIBDIR BINDIR DATADIR)
  set(path "${KALVO_PC_${folder}}")
  if(NOT IS_ABSOLUTE "${path}")
    set(path "\${prefix}/${path}")
  endif()
  set(pc_${folder} "${path}")
endforeach()
set(variables "")
foreach(program IN LISTS KALVO_PC_PROGRAMS)
  string(REPLACE "-" "_" variable "${program}")
  string(APPEND variables "${variable}=\${bindir}/${program}\n")
endforeach()
set(pc_dir "${KALVO_PC_LIBDIR}")
if(NOT IS_ABSOLUTE "${pc_dir}")
  set(pc_dir "${CMAKE_INSTALL_PREFIX}/${pc_dir}")
endif()
set(pc_file "$ENV{DESTDIR}${pc_dir}/pkgconfig/kalvo.pc")
message(STATUS "Installing: ${pc_file}")
file(WRITE "${pc_file}" "prefix=${CMAKE_INSTALL_PREFIX}
bindir=${pc_BINDIR}
datadir=${pc_DATADIR}
${variables}kalvo_build=\${datadir}/kalvo/meson/kalvo_build.py

Name: Kalvo
Description: preprocessor for FORTRAN 77 sources in the .kvx dialect (programs only)
Version: ${KALVO_PC_VERSION}
")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${pc_file}")
