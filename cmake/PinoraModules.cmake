# Helpers every module uses to declare its library, tests and benchmarks.

# pinora_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>]
#                 [NEEDS_X] [NEEDS_WM] [NEEDS_DBUS] [TIMEOUT <seconds>])
#
# One test program, run by CTest as one test. Every test runs through scripts/test-env.sh:
# private HOME and XDG directories, QT_QPA_PLATFORM=offscreen, and on request its own Xvfb
# server (with a window manager) and session bus.
function(pinora_add_test name)
  cmake_parse_arguments(T "NEEDS_X;NEEDS_WM;NEEDS_DBUS" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  pinora_add_test_program(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS})
  pinora_collect_run_options(options)
  pinora_add_test_run(${name} PROGRAM ${name} LABEL ${T_LABEL} ${options})
endfunction()

# Sets <out> to the NEEDS_* flags and TIMEOUT that the calling function parsed with prefix T.
macro(pinora_collect_run_options out)
  set(${out})
  foreach(run_flag NEEDS_X NEEDS_WM NEEDS_DBUS)
    if(T_${run_flag})
      list(APPEND ${out} ${run_flag})
    endif()
  endforeach()
  if(T_TIMEOUT)
    list(APPEND ${out} TIMEOUT ${T_TIMEOUT})
  endif()
endmacro()

# pinora_add_test_program(<target> SOURCES <files...> [LIBS <targets...>])
#
# A test program of several test files. Linking one program per module instead of one
# per file keeps the build within reach of a two-core machine; pinora_add_test_run with
# FILE still lets CTest run each file's tests as a test of its own, in parallel.
function(pinora_add_test_program target)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${P_SOURCES} ${PROJECT_SOURCE_DIR}/testing/TestMain.cpp)
  target_link_libraries(${target} PRIVATE ${P_LIBS} PinoraTestSupport GTest::gtest GTest::gmock)
  # Test files are compiled one by one and unoptimised: the code under test is in the
  # libraries, built optimised; optimising the tests' own code took a quarter of the build.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  if(NOT PINORA_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  # Exported symbols name the frames of the stacks the GUI-thread guards print.
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  # Tests read the shipped string tables from beside the executables.
  add_dependencies(${target} l10n_tables)
endfunction()

# pinora_add_test_run(<name> PROGRAM <target> LABEL <label> [FILE <stem>]
#                     [NEEDS_X] [NEEDS_WM] [NEEDS_DBUS] [TIMEOUT <seconds>])
#
# Runs a test program as the CTest test <name>; with FILE, only the tests that source file
# <stem>.cpp defines.
function(pinora_add_test_run name)
  cmake_parse_arguments(T "NEEDS_X;NEEDS_WM;NEEDS_DBUS" "PROGRAM;LABEL;FILE;TIMEOUT" "" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "pinora_add_test_run(${name}) needs a LABEL")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env_flags)
  if(T_NEEDS_WM)
    list(APPEND env_flags --wm)
  elseif(T_NEEDS_X)
    list(APPEND env_flags --x11)
  endif()
  if(T_NEEDS_DBUS)
    list(APPEND env_flags --dbus)
  endif()
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-env.sh ${env_flags} -- $<TARGET_FILE:${T_PROGRAM}>)
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT})
  if(T_FILE)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT PINORA_TEST_FILE=${T_FILE})
  endif()
endfunction()

# pinora_add_test_files(<prefix> PROGRAM <target> LABEL <label> SOURCES <files...>
#                       [NEEDS_X] [NEEDS_WM] [NEEDS_DBUS] [TIMEOUT <seconds>])
#
# One CTest test <prefix>_<stem> for each test file <stem>.cpp of a program.
function(pinora_add_test_files prefix)
  cmake_parse_arguments(T "NEEDS_X;NEEDS_WM;NEEDS_DBUS" "PROGRAM;LABEL;TIMEOUT" "SOURCES" ${ARGN})
  pinora_collect_run_options(options)
  foreach(source ${T_SOURCES})
    get_filename_component(stem ${source} NAME_WE)
    pinora_add_test_run(${prefix}_${stem} PROGRAM ${T_PROGRAM} LABEL ${T_LABEL} FILE ${stem}
      ${options})
  endforeach()
endfunction()


# pinora_add_bench(<name> SOURCES <files...> [LIBS <targets...>])
#
# Benchmarks are built by `make bench` (the target "benchmarks"), not by `make build`.
function(pinora_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  add_dependencies(benchmarks ${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# pinora_add_gallery(<target>): a program that renders views to PNG files for a look, built
# with the target "galleries" rather than by `make build`.
function(pinora_add_gallery target)
  set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  add_dependencies(galleries ${target})
endfunction()
