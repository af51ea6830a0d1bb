# Compiler launcher, sanitizer switches and the warning set for the project's own files.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# DUVAK_SANITIZE: empty, "address,undefined" or "thread". Applied to every target,
# JUCE's module code included, so that the runtime sees one consistent world.
set(DUVAK_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined | thread)")
if(DUVAK_SANITIZE)
    add_compile_options(-fsanitize=${DUVAK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${DUVAK_SANITIZE})
endif()

# libFuzzer targets need clang; DUVAK_FUZZ turns them on.
option(DUVAK_FUZZ "Build the libFuzzer targets (clang only)" OFF)

set(DUVAK_WARNING_FLAGS -Wall -Wextra)

# Adds a folder's .cpp files to the shared-code library with the project's warning flags
# (JUCE's module sources, compiled into the same library, keep JUCE's own settings).
function(duvak_add_folder_sources)
    file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(files)
        target_sources(DuvaK PRIVATE ${files})
        set_source_files_properties(${files} TARGET_DIRECTORY DuvaK
            PROPERTIES COMPILE_OPTIONS "${DUVAK_WARNING_FLAGS}")
    endif()
endfunction()
