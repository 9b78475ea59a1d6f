# Writes include-rules.txt in the build folder: for every library and program
# of the tree's own, its sources, the public headers it names and the
# libraries it links, one fact a line, tab-separated:
#   target <name> <folder>      source <name> <file>      public <name> <header>
#   links <name> <library>      passes <name> <library>
# (passes: what it hands on to whatever links it). Paths are from the top of
# the tree. tools/check-includes reads it.

function(quellivax_targets_below directory result)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    quellivax_targets_below(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Appends to `lines` a line `<kind> <target> <value>` for each value of the
# target's `property` (none when it is not set).
macro(quellivax_rule_lines kind target property)
  get_target_property(values ${target} ${property})
  if(values)
    foreach(value ${values})
      string(APPEND lines "${kind}\t${target}\t${value}\n")
    endforeach()
  endif()
endmacro()

function(quellivax_write_include_rules file)
  quellivax_targets_below(${QUELLIVAX_ROOT} targets)
  set(lines "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${QUELLIVAX_ROOT} ${folder})
    # Not ours (GoogleTest from its sources), or nothing compiled.
    if(folder MATCHES "^\\.\\." OR NOT type MATCHES "^(STATIC_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    string(APPEND lines "target\t${target}\t${folder}\n")
    if(NOT type STREQUAL INTERFACE_LIBRARY)
      get_target_property(sources ${target} SOURCES)
      foreach(source ${sources})
        if(NOT IS_ABSOLUTE ${source})
          set(source ${QUELLIVAX_ROOT}/${folder}/${source})
        endif()
        file(RELATIVE_PATH source ${QUELLIVAX_ROOT} ${source})
        string(APPEND lines "source\t${target}\t${source}\n")
      endforeach()
      quellivax_rule_lines(links ${target} LINK_LIBRARIES)
    endif()
    quellivax_rule_lines(public ${target} QUELLIVAX_PUBLIC_HEADERS)
    quellivax_rule_lines(passes ${target} INTERFACE_LINK_LIBRARIES)
  endforeach()
  file(WRITE ${file} "${lines}")
endfunction()

quellivax_write_include_rules(${CMAKE_BINARY_DIR}/include-rules.txt)
