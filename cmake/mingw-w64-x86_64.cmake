# Cross-compiling for 64-bit Windows with mingw-w64. The -posix compilers carry
# the standard library's threads (std::mutex, std::thread); everything is linked
# statically so the program needs no DLL beside it. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUELLIVAX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELLIVAX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELLIVAX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELLIVAX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELLIVAX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs are run through Wine when it is there; without it they are
# built but not run.
find_program(QUELLIVAX_WINE NAMES wine)
if(QUELLIVAX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
endif()
