# `make dist`'s archive, in script mode: the files of the folder NAME in DIR
# into DIR/NAME.tar.gz, in a fixed order and stamped with the release date
# (cmake/SourceDate.cmake), so that two builds of one commit give the same
# bytes. ROOT is the top of the tree.
include(${CMAKE_CURRENT_LIST_DIR}/SourceDate.cmake)
quellivax_source_date(${ROOT})
file(GLOB files LIST_DIRECTORIES false RELATIVE ${DIR} ${DIR}/${NAME}/*)
list(SORT files)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${NAME}.tar.gz ${files} WORKING_DIRECTORY ${DIR}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "The tarball ${NAME}.tar.gz could not be made")
endif()
