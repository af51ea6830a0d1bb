# Reads the import table of a Windows binary (objdump -p) and fails on any DLL that is not
# part of Windows itself, such as GCC's libstdc++-6.dll, libgcc_s_seh-1.dll or
# libwinpthread-1.dll, which a user's machine does not have.
execute_process(COMMAND "${OBJDUMP}" -p "${LIB}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${LIB} failed:\n${err}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${out}")
if(NOT lines)
    message(FATAL_ERROR "no import table found in ${LIB}")
endif()

# Windows' own libraries: the kernel, user interface, graphics, shell, COM, multimedia,
# networking and the C run-time that ships with every Windows (msvcrt, api-ms-win-*).
set(system_dlls
    kernel32 user32 gdi32 gdiplus advapi32 shell32 shlwapi ole32 oleaut32 comdlg32 comctl32
    winmm imm32 version ws2_32 wsock32 wininet winhttp iphlpapi dwmapi d2d1 dwrite dxgi d3d11
    opengl32 rpcrt4 setupapi crypt32 uxtheme msimg32 usp10 dbghelp bcrypt userenv
    msvcrt ntdll)

set(foreign)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" name)
    string(REGEX REPLACE "\\.dll$" "" name "${name}")
    if(name MATCHES "^api-ms-win-")
        continue()
    endif()
    list(FIND system_dlls "${name}" found)
    if(found EQUAL -1)
        list(APPEND foreign "${dll}")
    endif()
endforeach()

string(REPLACE "DLL Name: " "" imported "${lines}")
if(foreign)
    message(FATAL_ERROR "${LIB} imports DLLs that are not part of Windows: ${foreign}\n(all imports: ${imported})")
endif()
message(STATUS "${LIB} imports only Windows DLLs: ${imported}")
