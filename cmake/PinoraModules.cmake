# Helpers every module uses to declare its library, tests and benchmarks.

# pinora_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>]
#                 [NEEDS_X] [NEEDS_WM] [NEEDS_DBUS] [TIMEOUT <seconds>])
#
# Every test runs through scripts/test-env.sh: private HOME and XDG directories,
# QT_QPA_PLATFORM=offscreen, and on request its own Xvfb server (with a window manager)
# and session bus.
function(pinora_add_test name)
  cmake_parse_arguments(T "NEEDS_X;NEEDS_WM;NEEDS_DBUS" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "pinora_add_test(${name}) needs a LABEL")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/testing/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} PinoraTestSupport GTest::gtest GTest::gmock)
  # Exported symbols name the frames of the stacks the GUI-thread guards print.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  # Tests read the shipped string tables from beside the executables.
  add_dependencies(${name} l10n_tables)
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
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-env.sh ${env_flags} -- $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT})
endfunction()

# pinora_add_bench(<name> SOURCES <files...> [LIBS <targets...>])
function(pinora_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
