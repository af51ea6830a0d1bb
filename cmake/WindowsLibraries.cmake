# The third-party libraries of the Windows build: static mingw-w64 builds that
# scripts/build-windows-deps.sh puts under DUVAK_WINDOWS_DEPS, plus zlib from Debian's
# libz-mingw-w64-dev. They are offered under the same target names the Linux build gets
# from pkg-config, so the rest of the build does not tell the two apart.
#
# Static archives are searched once, in order, so each library comes before the ones it
# uses (vorbisfile and FLAC before ogg, png before zlib).

if(NOT DUVAK_WINDOWS_DEPS OR NOT EXISTS "${DUVAK_WINDOWS_DEPS}/lib")
    message(FATAL_ERROR "DUVAK_WINDOWS_DEPS must name the prefix built by scripts/build-windows-deps.sh")
endif()

function(duvak_static_library out name)
    find_library(${out} NAMES lib${name}.a PATHS "${DUVAK_WINDOWS_DEPS}/lib" /usr/x86_64-w64-mingw32/lib
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
endfunction()

set(duvak_system_archives)
foreach(lib vorbisfile vorbisenc vorbis FLAC ogg png16 z jpeg mpg123 samplerate)
    duvak_static_library(DUVAK_WIN_${lib}_LIBRARY ${lib})
    list(APPEND duvak_system_archives "${DUVAK_WIN_${lib}_LIBRARY}")
endforeach()

add_library(PkgConfig::DUVAK_SYSTEM_LIBS INTERFACE IMPORTED)
set_target_properties(PkgConfig::DUVAK_SYSTEM_LIBS PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${DUVAK_WINDOWS_DEPS}/include"
    # The FLAC headers mark every call as a DLL import unless told the library is static.
    INTERFACE_COMPILE_DEFINITIONS "FLAC__NO_DLL"
    INTERFACE_LINK_LIBRARIES "${duvak_system_archives};shlwapi")

duvak_static_library(DUVAK_WIN_fftw3f_LIBRARY fftw3f)
add_library(PkgConfig::FFTW3F INTERFACE IMPORTED)
set_target_properties(PkgConfig::FFTW3F PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${DUVAK_WINDOWS_DEPS}/include"
    INTERFACE_LINK_LIBRARIES "${DUVAK_WIN_fftw3f_LIBRARY}")
# Listed after FFTW3F on the link line, so it would come after the library it extends:
# tie the threads archive to the core archive instead.
duvak_static_library(FFTW3F_THREADS_LIBRARY fftw3f_threads)
set_property(TARGET PkgConfig::FFTW3F PROPERTY
    INTERFACE_LINK_LIBRARIES "${FFTW3F_THREADS_LIBRARY};${DUVAK_WIN_fftw3f_LIBRARY}")
