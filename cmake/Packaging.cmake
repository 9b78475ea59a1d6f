# What an install puts where, and the Debian package (`cpack`), for the POSIX
# terminal build.
#
#   games/quellivax                                   the program
#   share/man/man6/quellivax.6.gz                     its manual page
#   share/doc/quellivax/copyright, changelog.gz       its licence and changes
#   share/applications/quellivax.desktop              the menu entry: the game in a terminal window
#   share/icons/hicolor/scalable/apps/quellivax.svg   its icon

set(QUELLIVAX_MAINTAINER "The Quellivax authors <quellivax@example.org>" CACHE STRING
  "The package's maintainer: a name and an address in angle brackets")

# The manual page and the changelog gzipped at the highest level and without
# a time stamp, as man reads them and Debian's policy wants them.
find_program(QUELLIVAX_GZIP gzip REQUIRED)
mark_as_advanced(QUELLIVAX_GZIP)
set(gzipped)
foreach(file doc/quellivax.6 packaging/changelog)
  get_filename_component(name ${file} NAME)
  set(copy ${CMAKE_BINARY_DIR}/gzipped/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${QUELLIVAX_ROOT}/${file} ${copy}
    COMMAND ${QUELLIVAX_GZIP} -9nf ${copy}
    DEPENDS ${QUELLIVAX_ROOT}/${file} VERBATIM)
  list(APPEND gzipped ${copy}.gz)
endforeach()
add_custom_target(quellivax_gzipped ALL DEPENDS ${gzipped})

install(TARGETS quellivax RUNTIME DESTINATION games)
install(FILES ${CMAKE_BINARY_DIR}/gzipped/quellivax.6.gz DESTINATION share/man/man6)
install(FILES LICENSE DESTINATION share/doc/quellivax RENAME copyright)
install(FILES ${CMAKE_BINARY_DIR}/gzipped/changelog.gz DESTINATION share/doc/quellivax)
install(FILES packaging/quellivax.desktop DESTINATION share/applications)
install(FILES packaging/quellivax.svg DESTINATION share/icons/hicolor/scalable/apps)

# `cpack` in the build dir makes quellivax_<version>_<architecture>.deb, installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quellivax)
set(CPACK_PACKAGE_CONTACT "${QUELLIVAX_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's synopsis has no article, and the lines below it fit 80 columns.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cookie factory management game for the text console")
set(CPACK_PACKAGE_DESCRIPTION "Run a cookie factory staffed by four robots: set its speed, start and
stop it, pay for the spare parts of robots that break down, and make more
than 499 cookies within the hour.")
include(CPack)
