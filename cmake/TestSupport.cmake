# GoogleTest for both builds, and qinghe_add_test() to declare one test program.
# Natively Debian's libgtest-dev is used; for Windows its sources (/usr/src/googletest) are built
# with the cross toolchain.

if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
    find_package(GTest REQUIRED)
endif()

# Under Wine the Linux file system is drive Z:, so paths compiled into Windows tests carry it.
if(CMAKE_CROSSCOMPILING)
    set(QINGHE_PATH_PREFIX "Z:")
endif()
# The test data lives in the repository. QINGHE_SHARED_DIR is its parent folder, for test
# definitions that spell the path as ${QINGHE_SHARED_DIR}/fixtures.
set(QINGHE_FIXTURES_DIR ${PROJECT_SOURCE_DIR}/tests/fixtures)
set(QINGHE_SHARED_DIR ${PROJECT_SOURCE_DIR}/tests)

# qinghe_add_test(<name> SOURCES <files…> LIBS <libraries…> [LABELS <labels…>] [TIMEOUT <s>]
#                  [LAUNCHER <command…>])
# One CTest test per program; on Windows it runs through Wine (the toolchain's emulator). A
# launcher runs the program as its last argument (e.g. beside a server it starts).
function(qinghe_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;LAUNCHER" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    qinghe_target(${name} TEST)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        QINGHE_SOURCE_DIR="${QINGHE_PATH_PREFIX}${PROJECT_SOURCE_DIR}"
        QINGHE_FIXTURES_DIR="${QINGHE_PATH_PREFIX}${QINGHE_FIXTURES_DIR}")
    if(T_LAUNCHER)
        add_test(NAME ${name} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
    if(CMAKE_CROSSCOMPILING)
        # The Windows tests share one Wine prefix and one display, where the windows of two test
        # programs take the activation and focus from each other; they run one at a time.
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_desktop)
    endif()
endfunction()

find_program(QINGHE_CLANGXX clang++)

# qinghe_add_fuzzer(<name> SOURCES <files…> [ARGS <libFuzzer options…>] [SEEDS <dirs…>]
#                   [LABELS <labels…>])
# A libFuzzer program built by clang beside the GCC build (libFuzzer needs clang), and a CTest
# test that runs it for 20 seconds from its corpus and seeds. Longer runs start the program by hand
# with -max_total_time. Native sanitizer builds only; the caller checks for QINGHE_CLANGXX.
function(qinghe_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;ARGS;SEEDS;LABELS" ${ARGN})
    set(program ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name})
    add_custom_command(OUTPUT ${program}
        COMMAND ${QINGHE_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -DQINGHE_STORE_CHECKS
                -I${PROJECT_SOURCE_DIR} -I${PROJECT_BINARY_DIR}/generated ${F_SOURCES} -o ${program}
        DEPENDS ${F_SOURCES}
        COMMENT "Building ${name} with clang")
    add_custom_target(${name} ALL DEPENDS ${program})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name}-corpus)
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${name}
        COMMAND ${program} -max_total_time=20 -timeout=10 -print_final_stats=1 ${F_ARGS}
                ${corpus} ${F_SEEDS})
    if(NOT F_LABELS)
        set(F_LABELS fuzz)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 120 LABELS "${F_LABELS}")
endfunction()

# qinghe_add_service_fixture(<fixture> <dir> <label> <tests…>)
# The vendor service of the native build, started by CTest around the given Windows tests (a Wine
# process cannot start the Linux service itself) on a free loopback port, with a fresh database in
# <dir>; the tests find its address in <dir>/service.url (tests/app/client_service.sh).
function(qinghe_add_service_fixture fixture dir label)
    set(service ${PROJECT_SOURCE_DIR}/build/native/service/qinghe-service)
    set(script ${PROJECT_SOURCE_DIR}/tests/app/client_service.sh)
    add_test(NAME ${fixture}_start COMMAND bash ${script} start ${service} ${dir})
    add_test(NAME ${fixture}_stop COMMAND bash ${script} stop ${dir})
    set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} LABELS ${label})
    set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} LABELS ${label})
    set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED ${fixture})
endfunction()
