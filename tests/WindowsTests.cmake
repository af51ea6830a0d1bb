# Tests of the Windows build. The programs are Windows executables: ctest runs each one under
# wine through scripts/wine-run.sh (its own wine prefix, virtual X display and wineserver).
#
# Under wine run the host test of the VST3 bundle and the unit tests that touch files and
# folders, where Windows differs from Linux (paths, drive letters, user folders, temporary
# files, file replacement, every audio format built); the rest of the unit tests exercise
# portable code the Linux build already checks.

set(DUVAK_WINE_RUN "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh")
set(DUVAK_WINE_PREFIXES "${CMAKE_BINARY_DIR}/wine")

# Wine shows the Linux file system as drive Z:, so a build path becomes a Windows path there.
set(DUVAK_WINE_TESTS_DIR "Z:${CMAKE_CURRENT_SOURCE_DIR}")

set(duvak_windows_unit_tests
    AudioExportTests DocumentTests MidiExportTests NonAsciiPathsTests PlatformTests SafeFileWriteTests
    SampleLoaderTests StateTests UserFilesTests)
list(TRANSFORM duvak_windows_unit_tests PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/unit/")
list(TRANSFORM duvak_windows_unit_tests APPEND ".cpp")

add_executable(duvak_file_tests ${duvak_windows_unit_tests} TestMain.cpp)
target_link_libraries(duvak_file_tests PRIVATE duvak_link GTest::gtest GTest::gmock)
target_compile_options(duvak_file_tests PRIVATE ${DUVAK_WARNING_FLAGS})
target_compile_definitions(duvak_file_tests PRIVATE DUVAK_TESTS_DIR="${DUVAK_WINE_TESTS_DIR}")
add_test(NAME windows_file_tests
    COMMAND ${DUVAK_WINE_RUN} "${DUVAK_WINE_PREFIXES}/file-tests" $<TARGET_FILE:duvak_file_tests>)
set_tests_properties(windows_file_tests PROPERTIES TIMEOUT 900)

# JUCE 7's Windows host opens the module file, not the bundle folder: hand it the module at
# the place Windows hosts look for it, so that a wrong bundle layout fails the test too.
set(duvak_vst3_module
    "Z:$<GENEX_EVAL:$<TARGET_PROPERTY:DuvaK_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>/Contents/x86_64-win/DUVA-K.vst3")

add_executable(duvak_host_tests host/VstHostTests.cpp TestMain.cpp)
target_link_libraries(duvak_host_tests PRIVATE
    juce::juce_audio_processors juce::juce_audio_formats juce::juce_gui_basics
    juce::juce_recommended_config_flags
    PkgConfig::DUVAK_SYSTEM_LIBS GTest::gtest Threads::Threads)
target_include_directories(duvak_host_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(duvak_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    DUVAK_VST3_BUNDLE="${duvak_vst3_module}")
add_dependencies(duvak_host_tests DuvaK_VST3)
add_test(NAME windows_host_tests
    COMMAND ${DUVAK_WINE_RUN} "${DUVAK_WINE_PREFIXES}/host-tests" $<TARGET_FILE:duvak_host_tests>)
set_tests_properties(windows_host_tests PROPERTIES TIMEOUT 900)

# A host machine has none of GCC's run-time DLLs: the plug-in must import only Windows' own.
add_test(NAME vst3_imports_only_windows_dlls
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:DuvaK_VST3> -DOBJDUMP=${CMAKE_OBJDUMP}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/CheckWindowsImports.cmake)
add_test(NAME standalone_imports_only_windows_dlls
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:DuvaK_Standalone> -DOBJDUMP=${CMAKE_OBJDUMP}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/CheckWindowsImports.cmake)

# The Standalone app starts (opening its window and, where there is one, an audio device) and
# is still running ten seconds later.
add_test(NAME windows_standalone_starts
    COMMAND ${CMAKE_COMMAND} -E env DUVAK_WINE_RUN_SECONDS=10
        ${DUVAK_WINE_RUN} "${DUVAK_WINE_PREFIXES}/standalone" $<TARGET_FILE:DuvaK_Standalone>)
set_tests_properties(windows_standalone_starts PROPERTIES TIMEOUT 300)
