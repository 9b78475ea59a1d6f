# What an install puts where, the Debian package (`cpack`) and the static
# tarball (`make dist`), for the POSIX terminal build (its
# quellivax_platform_program, platform/terminal/CMakeLists.txt).
#
#   games/quellivax                                   the program
#   share/man/man6/quellivax.6.gz                     its manual page
#   share/doc/quellivax/copyright, changelog.gz,      its licence, changes and README
#     README.md
#   share/applications/quellivax.desktop              the menu entry: the game in a terminal window
#   share/icons/hicolor/scalable/apps/quellivax.svg   its icon

# The one place of the maintainer: the package's control file, its changelog
# and its copyright file take it from here.
set(QUELLIVAX_MAINTAINER "The Quellivax authors <quellivax@example.org>" CACHE STRING
  "The package's maintainer: a name and an address in angle brackets")
option(QUELLIVAX_STATIC "Link the program statically, for the tarball of `make dist`" OFF)
if(QUELLIVAX_STATIC)
  target_link_options(quellivax PRIVATE -static)
endif()

# The changelog and the copyright file with the maintainer filled in.
configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(packaging/copyright ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)

# The manual page and the changelog gzipped at the highest level and without
# a time stamp, as man reads them and Debian's policy wants them.
find_program(QUELLIVAX_GZIP gzip REQUIRED)
mark_as_advanced(QUELLIVAX_GZIP)
set(gzipped)
foreach(file ${QUELLIVAX_ROOT}/doc/quellivax.6 ${CMAKE_BINARY_DIR}/packaging/changelog)
  get_filename_component(name ${file} NAME)
  set(copy ${CMAKE_BINARY_DIR}/gzipped/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${copy}
    COMMAND ${QUELLIVAX_GZIP} -9nf ${copy}
    DEPENDS ${file} VERBATIM)
  list(APPEND gzipped ${copy}.gz)
endforeach()
add_custom_target(quellivax_gzipped ALL DEPENDS ${gzipped})

install(TARGETS quellivax RUNTIME DESTINATION games)
install(FILES ${CMAKE_BINARY_DIR}/gzipped/quellivax.6.gz DESTINATION share/man/man6)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/gzipped/changelog.gz README.md
  DESTINATION share/doc/quellivax)
install(FILES packaging/quellivax.desktop DESTINATION share/applications)
install(FILES packaging/quellivax.svg DESTINATION share/icons/hicolor/scalable/apps)

# The package's own name and words; the rest is every package's.
set(CPACK_PACKAGE_NAME quellivax)
# Debian's synopsis has no article, and the lines below it fit 80 columns.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cookie factory management game for the text console")
set(CPACK_PACKAGE_DESCRIPTION "Run a cookie factory staffed by four robots: set its speed, start and
stop it, pay for the spare parts of robots that break down, and make more
than 499 cookies within the hour.")
include(${QUELLIVAX_ROOT}/cmake/DebianPackage.cmake)

# `make dist`: quellivax-<version>-<system>-<processor>.tar.gz in the build
# dir, one folder of that name holding the program, stripped, its manual
# page, the README and the licence, the same bytes from every build of a
# commit (cmake/DistTarball.cmake).
if(QUELLIVAX_STATIC)
  string(TOLOWER "quellivax-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" dist)
  set(folder ${CMAKE_BINARY_DIR}/dist/${dist})
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_STRIP} -o ${folder}/quellivax $<TARGET_FILE:quellivax>
    COMMAND ${CMAKE_COMMAND} -E copy ${QUELLIVAX_ROOT}/doc/quellivax.6 ${QUELLIVAX_ROOT}/README.md
      ${QUELLIVAX_ROOT}/LICENSE ${folder}
    COMMAND ${CMAKE_COMMAND} -DROOT=${QUELLIVAX_ROOT} -DDIR=${CMAKE_BINARY_DIR}/dist -DNAME=${dist}
      -P ${QUELLIVAX_ROOT}/cmake/DistTarball.cmake
    COMMAND ${CMAKE_COMMAND} -E rename ${CMAKE_BINARY_DIR}/dist/${dist}.tar.gz ${CMAKE_BINARY_DIR}/${dist}.tar.gz
    COMMAND ${CMAKE_COMMAND} -E echo "${CMAKE_BINARY_DIR}/${dist}.tar.gz"
    DEPENDS quellivax VERBATIM)
endif()
