# The files Debian wants in /usr/share/doc/kalvo/ of a package: the licence as a
# machine-readable copyright file, and the package's changelog, compressed with gzip -9n
# (no name or time stamp inside). Both are made from the sources at configure time, so
# they name the version and the maintainer of this build.

# LICENSE: a title, the copyright line, then the licence text.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE kalvo_license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
if(NOT kalvo_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
endif()
set(kalvo_copyright_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" kalvo_license_text)
# A field's continuation lines begin with a blank; an empty line is a lone point.
string(REPLACE "\n" "\n " kalvo_license_text " ${kalvo_license_text}")
string(REPLACE "\n \n" "\n .\n" kalvo_license_text "${kalvo_license_text}")
set(kalvo_doc_dir ${CMAKE_CURRENT_BINARY_DIR}/debian-docs)
file(CONFIGURE OUTPUT ${kalvo_doc_dir}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kalvo

Files: *
Copyright: ${kalvo_copyright_holders}
License: Expat

License: Expat
${kalvo_license_text}
")

# One entry, for the package this build makes. The date is the release's, so that the
# same sources give the same package.
set(KALVO_RELEASE_DATE "Wed, 23 Dec 2026 12:00:00 +0000")
file(CONFIGURE OUTPUT ${kalvo_doc_dir}/changelog.Debian CONTENT
"kalvo (${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium

  * Kalvo ${PROJECT_VERSION}, packaged with CPack.

 -- ${KALVO_PACKAGE_CONTACT}  ${KALVO_RELEASE_DATE}
")
# Its content is known at configure time, so it is compressed then, and every build and
# install finds it whatever targets it builds.
execute_process(COMMAND ${KALVO_GZIP} -9nc ${kalvo_doc_dir}/changelog.Debian
                OUTPUT_FILE ${kalvo_doc_dir}/changelog.Debian.gz
                COMMAND_ERROR_IS_FATAL ANY)

install(FILES ${kalvo_doc_dir}/copyright ${kalvo_doc_dir}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kalvo)
