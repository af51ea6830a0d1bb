# The plug-in. juce_add_plugin makes the static shared-code library "DuvaK" plus the
# VST3 and Standalone wrappers around it. The folders add their sources to DuvaK, and
# the tests, benchmarks and tools link DuvaK too, so they exercise the shipped code.

juce_add_plugin(DuvaK
    PRODUCT_NAME "DUVA-K"
    COMPANY_NAME "Quillfern Audio"
    VERSION 1.0.1
    PLUGIN_MANUFACTURER_CODE QFAu
    PLUGIN_CODE DvaK
    FORMATS VST3 Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Instrument Synth Drum
    COPY_PLUGIN_AFTER_BUILD FALSE)

find_package(Threads REQUIRED)

target_compile_definitions(DuvaK
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_include_directories(DuvaK PUBLIC ${CMAKE_SOURCE_DIR})

target_link_libraries(DuvaK
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::DUVAK_SYSTEM_LIBS
        PkgConfig::FFTW3F
        ${FFTW3F_THREADS_LIBRARY}
        Threads::Threads)

# Targets outside the plug-in (tests, benchmarks, tools) compile against our headers and
# JUCE's module headers with exactly the plug-in's definitions.
add_library(duvak_link INTERFACE)
target_link_libraries(duvak_link INTERFACE DuvaK)
target_include_directories(duvak_link INTERFACE $<TARGET_PROPERTY:DuvaK,INCLUDE_DIRECTORIES>)
target_compile_definitions(duvak_link INTERFACE $<TARGET_PROPERTY:DuvaK,COMPILE_DEFINITIONS>)

# JUCE's codecs scale decoded samples by shifting negative values left, which every compiler
# defines (and C++20 does too). The undefined-behaviour sanitizer leaves that one check out of
# JUCE's audio-format code, so that a FLAC file with negative samples can be read in tests.
if(DUVAK_SANITIZE MATCHES "undefined")
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp"
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
endif()
