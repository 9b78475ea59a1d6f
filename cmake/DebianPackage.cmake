# What every Debian package of the game shares; included last, once the
# package's name, synopsis and description (CPACK_PACKAGE_NAME,
# CPACK_PACKAGE_DESCRIPTION_SUMMARY, CPACK_PACKAGE_DESCRIPTION) are set.
# `cpack` in the build dir then makes <name>_<version>_<architecture>.deb,
# installing under /usr, its dependencies computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "${QUELLIVAX_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every file stamped with the release date, whenever cpack runs.
file(WRITE ${CMAKE_BINARY_DIR}/CPackProject.cmake
  "include(\"${QUELLIVAX_ROOT}/cmake/SourceDate.cmake\")\nquellivax_source_date(\"${QUELLIVAX_ROOT}\")\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProject.cmake)
include(CPack)
