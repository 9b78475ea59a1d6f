# Cross-compiling for Windows with mingw-w64, for the processor's toolchain
# file (mingw-w64-x86_64.cmake, mingw-w64-i686.cmake), which sets
# QUELLIVAX_MINGW_PREFIX and CMAKE_SYSTEM_PROCESSOR first. The -posix
# compilers carry the standard library's threads (std::mutex, std::thread);
# everything is linked statically so the program needs no DLL beside it.
# Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QUELLIVAX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELLIVAX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELLIVAX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELLIVAX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows Vista (6.0), the oldest the program runs on: the threads under the
# standard library (winpthreads) call GetTickCount64, which came with Vista.
# The headers then declare nothing later, and the program says 6.0 in its
# header, so that an older Windows refuses it as made for a later version
# rather than failing on an entry point it lacks.
set(CMAKE_SYSTEM_VERSION 6.0)
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0600 -DWINVER=0x0600")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0600 -DWINVER=0x0600")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-static -Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,6,--minor-subsystem-version,0")

# Test programs are run through Wine when it is there; without it they are
# built but not run.
find_program(QUELLIVAX_WINE NAMES wine)
if(QUELLIVAX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
endif()
