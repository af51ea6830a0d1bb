# Cross-compiles for 64-bit Windows with Debian's mingw-w64 compilers (the posix-threads
# flavour, so that std::thread and std::mutex work). Used for the project itself and for
# the static third-party libraries that scripts/build-windows-deps.sh builds.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/Mingw64Toolchain.cmake \
#         -DDUVAK_WINDOWS_DEPS=<prefix of the static libraries>

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DUVAK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DUVAK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DUVAK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DUVAK_MINGW_TRIPLE}-windres)

# try_compile projects re-read this file; hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DUVAK_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${DUVAK_MINGW_TRIPLE})
if(DUVAK_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH "${DUVAK_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A host loads the plug-in into a process that ships none of GCC's run-time DLLs: the C++
# library, libgcc and winpthread are linked in, so only Windows' own DLLs are imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# JUCE's CMake support is the build machine's (its helper juceaide runs natively here); the
# module sources it points at are plain C++ and compile for Windows like ours.
if(NOT JUCE_DIR)
    file(GLOB duvak_juce_config_dirs /usr/lib/*/cmake/JUCE-* /usr/lib/cmake/JUCE-*)
    if(duvak_juce_config_dirs)
        list(GET duvak_juce_config_dirs 0 duvak_juce_config_dir)
        set(JUCE_DIR "${duvak_juce_config_dir}" CACHE PATH "JUCE's CMake package folder")
    endif()
endif()
