# The date the release files carry, so that two builds of one commit give
# the same bytes: SOURCE_DATE_EPOCH when the caller sets it, else the date
# of the tree's last commit, else (sources without git) that of the last
# entry of packaging/changelog. CPack and `cmake -E tar` stamp every file
# with it. Included by cpack (the project's CPack config) and by the
# tarball's script, at packaging time, so that a new commit gives its date
# without a new configure.

# Sets ENV{SOURCE_DATE_EPOCH} unless it is set; `root` is the top of the tree.
function(quellivax_source_date root)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
  endif()
  execute_process(COMMAND git -C "${root}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    file(STRINGS "${root}/packaging/changelog" trailers REGEX "^ -- .*  ")
    list(GET trailers 0 trailer)
    string(REGEX REPLACE "^ -- .*  " "" date "${trailer}")
    execute_process(COMMAND date -u -d "${date}" +%s
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "No date for the release files: set SOURCE_DATE_EPOCH")
    endif()
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endfunction()
