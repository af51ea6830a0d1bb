# Runs `ldd -r` on the VST3 shared object and fails on any "undefined symbol" line.
execute_process(COMMAND ldd -r "${LIB}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(FIND "${out}${err}" "undefined symbol" pos)
if(NOT rc EQUAL 0 OR NOT pos EQUAL -1)
    message(FATAL_ERROR "ldd -r ${LIB} reports problems:\n${out}${err}")
endif()
message(STATUS "no undefined symbols in ${LIB}")
