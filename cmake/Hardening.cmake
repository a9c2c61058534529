# Release builds get the flags a distribution builds its packages with: fortified libc calls,
# stack protection, a read-only relocation table resolved at start, and position-independent
# executables. The sanitizer and fuzzing builds keep their own instrumentation instead.
option(KELVORA_HARDEN "Build with hardening flags (Release builds)" ON)

if(NOT KELVORA_HARDEN OR KELVORA_SANITIZE OR KELVORA_FUZZ)
    return()
endif()
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
endif()

include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE kelvora_pie_message LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(WARNING "Position-independent executables are not supported: ${kelvora_pie_message}")
endif()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# _FORTIFY_SOURCE needs optimisation, which Release has; undefine first so a compiler that
# already sets it does not warn about the redefinition.
add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
                    -fstack-protector-strong -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    add_compile_options(-fcf-protection)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
