# What an install puts where and the Debian package (`cpack`) for the desktop
# window's build (its quellivax_platform_program, platform/window/CMakeLists.txt).
# The static tarball is the terminal's alone: the window needs the system's SDL.
#
#   games/quellivax-window                                   the program
#   share/man/man6/quellivax-window.6.gz                     its manual page
#   share/doc/quellivax-window/copyright, changelog.gz,      its licence and the font's,
#     README.md                                                changes and README
#   share/applications/quellivax-window.desktop              the menu entry: no terminal
#   share/icons/hicolor/scalable/apps/quellivax-window.svg   its icon, drawn from the glyphs

set(QUELLIVAX_MAINTAINER "The Quellivax authors <quellivax@example.org>" CACHE STRING
  "The package's maintainer: a name and an address in angle brackets")

# The copyright file: the program's, with the maintainer filled in, then the
# glyphs' paragraph from the font's notice (packaging/window-font-notice):
# its words before the copyright line as the comment, the permission after
# it as the licence, each line indented as the format wants.
configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(packaging/copyright ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
file(READ ${CMAKE_BINARY_DIR}/packaging/copyright copyright)
file(READ packaging/window-font-notice notice)
string(FIND "${notice}" "\nCopyright " at)
string(SUBSTRING "${notice}" 0 ${at} comment)
string(SUBSTRING "${notice}" ${at} -1 licence)
string(REGEX MATCH "^\nCopyright [^ ]+ ([0-9, ]+) by ([^\n]+)\\.  All Rights Reserved\\.\n\n" header "${licence}")
if(NOT header)
  message(FATAL_ERROR "packaging/window-font-notice: no copyright line where one was expected")
endif()
set(holder "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
string(LENGTH "${header}" length)
string(SUBSTRING "${licence}" ${length} -1 licence)
foreach(part comment licence)
  string(STRIP "${${part}}" ${part})
  string(REGEX REPLACE "\n\n" "\n.\n" ${part} "${${part}}")
  string(REGEX REPLACE "\n" "\n " ${part} "${${part}}")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/packaging/window-copyright "${copyright}
Files: platform/window/Vga16Glyphs.cpp
Copyright: ${holder}
Comment: ${comment}
License: X11-Bolkhovityanov
 ${licence}
")

# The manual page and the changelog gzipped at the highest level and without
# a time stamp, as man reads them and Debian's policy wants them.
find_program(QUELLIVAX_GZIP gzip REQUIRED)
mark_as_advanced(QUELLIVAX_GZIP)
set(gzipped)
foreach(file ${QUELLIVAX_ROOT}/doc/quellivax-window.6 ${CMAKE_BINARY_DIR}/packaging/changelog)
  get_filename_component(name ${file} NAME)
  set(copy ${CMAKE_BINARY_DIR}/gzipped/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${copy}
    COMMAND ${QUELLIVAX_GZIP} -9nf ${copy}
    DEPENDS ${file} VERBATIM)
  list(APPEND gzipped ${copy}.gz)
endforeach()
# The icon, written by the glyphs' own code.
set(icon ${CMAKE_BINARY_DIR}/packaging/quellivax-window.svg)
add_custom_command(OUTPUT ${icon}
  COMMAND quellivax_window_make_icon ${icon}
  DEPENDS quellivax_window_make_icon VERBATIM)
add_custom_target(quellivax_window_package_files ALL DEPENDS ${gzipped} ${icon})

install(TARGETS ${target} RUNTIME DESTINATION games)
install(FILES ${CMAKE_BINARY_DIR}/gzipped/quellivax-window.6.gz DESTINATION share/man/man6)
install(FILES ${CMAKE_BINARY_DIR}/packaging/window-copyright DESTINATION share/doc/quellivax-window
  RENAME copyright)
install(FILES ${CMAKE_BINARY_DIR}/gzipped/changelog.gz README.md DESTINATION share/doc/quellivax-window)
install(FILES packaging/quellivax-window.desktop DESTINATION share/applications)
install(FILES ${icon} DESTINATION share/icons/hicolor/scalable/apps)

# `cpack` in the build dir makes quellivax-window_<version>_<architecture>.deb,
# installing under /usr, its dependency on SDL's library computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quellivax-window)
set(CPACK_PACKAGE_CONTACT "${QUELLIVAX_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
file(WRITE ${CMAKE_BINARY_DIR}/CPackProject.cmake
  "include(\"${QUELLIVAX_ROOT}/cmake/SourceDate.cmake\")\nquellivax_source_date(\"${QUELLIVAX_ROOT}\")\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProject.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cookie factory management game in a window of its own")
set(CPACK_PACKAGE_DESCRIPTION "Run a cookie factory staffed by four robots: set its speed, start and
stop it, pay for the spare parts of robots that break down, and make more
than 499 cookies within the hour.
.
This is the game in a desktop window of its own, as the classic PC console
showed it: 80x25 cells of code page 437's VGA glyphs, the beep as a real
tone. The package quellivax has the game for the text terminal.")
include(CPack)
