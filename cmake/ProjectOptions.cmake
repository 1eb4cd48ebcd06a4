# Warnings, sanitizers and platform link settings shared by every target of ours.

option(QINGHE_SANITIZE "Build native code with AddressSanitizer and UBSan" OFF)

add_library(qinghe_options INTERFACE)
target_compile_options(qinghe_options INTERFACE -Wall -Wextra -Werror)
# GCC 12's optimiser reports -Wrestrict falsely inside std::string's own copies (GCC bug 105329):
# any concatenation can set it off in an optimised build, so it stays a warning there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(qinghe_options INTERFACE -Wno-error=restrict)
endif()

# The product's own code is also held to silent narrowing and to names that hide others; tests and
# benchmarks, which spell many literals and mirror product names on purpose, are not.
add_library(qinghe_product_warnings INTERFACE)
target_compile_options(qinghe_product_warnings INTERFACE -Wconversion -Wshadow)

if(WIN32)
    # Unicode Win32 throughout; target Windows 7 APIs so the build also runs on older systems.
    target_compile_definitions(qinghe_options INTERFACE
        UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
    # One self-contained .exe each: no MinGW runtime DLLs to ship beside it.
    target_link_options(qinghe_options INTERFACE -static)
    # The client ships as built here: checked buffer functions, stack protector, and an image that
    # loads at a random address with non-executable data.
    target_compile_definitions(qinghe_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    # MinGW's checks live in libssp, which the compiler links when the link also names the flag.
    target_compile_options(qinghe_options INTERFACE -fstack-protector-strong)
    target_link_options(qinghe_options INTERFACE -fstack-protector-strong
        LINKER:--dynamicbase LINKER:--nxcompat LINKER:--high-entropy-va)
elseif(QINGHE_SANITIZE)
    target_compile_options(qinghe_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(qinghe_options INTERFACE -fsanitize=address,undefined)
else()
    # What ships (the service's Debian package) is built as Debian builds its own packages
    # (dpkg-buildflags with hardening=+all): checked buffer functions where the optimiser can see
    # the sizes, stack protector, position-independent executables, and the relocations made
    # read-only after every symbol is bound at start.
    target_compile_definitions(qinghe_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    target_compile_options(qinghe_options INTERFACE
        -fstack-protector-strong -Wformat -Werror=format-security)
    target_link_options(qinghe_options INTERFACE LINKER:-z,relro LINKER:-z,now)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
endif()

# qinghe_target(<target> [TEST]) gives a target of ours the shared options and the repository root
# as include directory, so headers are included by their folder ("util/gbk.h"). A TEST target (a
# test, a benchmark, a test's helper program) leaves out the product's extra warnings.
function(qinghe_target target)
    cmake_parse_arguments(Q "TEST" "" "" ${ARGN})
    target_link_libraries(${target} PRIVATE qinghe_options)
    if(NOT Q_TEST)
        target_link_libraries(${target} PRIVATE qinghe_product_warnings)
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
endfunction()
