# Library targets are one per folder; their sources are the folder's files.
function(brevanox_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES_GLOB" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} ${BREVANOX_LIBRARY_TYPE} ${_src})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  brevanox_warnings(${target})
endfunction()

# One test executable per test file, so a failing suite names itself and
# CTest can run them in parallel. SUBDIR: the tests of a subfolder (one room)
# instead of the current folder's.
function(brevanox_tests_from_folder prefix)
  # FOCUS: test files whose tests need the window to be active; each of their
  # tests runs on a display of its own, as windows on one display take the
  # focus from each other.
  # LOCKS: file=resource pairs; the tests of that file hold the CTest
  # resource lock (a fixed port, say), so no two of them run at once.
  cmake_parse_arguments(ARG "" "SUBDIR" "LIBS;LABELS;FOCUS;LOCKS" ${ARGN})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_SUBDIR)
    set(_dir ${_dir}/${ARG_SUBDIR})
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${_dir}/test_*.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${_dir}/support_*.cpp)
  foreach(_file IN LISTS _tests)
    get_filename_component(_name ${_file} NAME_WE)
    set(_exe ${prefix}_${_name})
    add_executable(${_exe} ${_file} ${_support})
    target_link_libraries(${_exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${_exe} PRIVATE ${PROJECT_SOURCE_DIR} ${_dir} ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${_exe} PRIVATE
      BREVANOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      BREVANOX_ASSET_ROOT="${BREVANOX_ASSET_ROOT}")
    brevanox_warnings(${_exe})
    if(_name IN_LIST ARG_FOCUS)
      # Runs the test (and its listing) through the wrapper.
      set_target_properties(${_exe} PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/own_display.sh")
    endif()
    set(_lock "")
    foreach(_pair IN LISTS ARG_LOCKS)
      if(_pair MATCHES "^${_name}=(.+)$")
        set(_lock RESOURCE_LOCK ${CMAKE_MATCH_1})
      endif()
    endforeach()
    gtest_discover_tests(${_exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABELS}" ${_lock})
  endforeach()
endfunction()

# The rules and the platform core must stay free of Qt. Checked when the
# project is configured, and by a test that compiles a Qt include with the
# target's flags and expects that to fail.
function(brevanox_forbid_qt target)
  set_property(GLOBAL APPEND PROPERTY BREVANOX_QT_FREE_TARGETS ${target})
endfunction()

function(brevanox_check_qt_free)
  get_property(_targets GLOBAL PROPERTY BREVANOX_QT_FREE_TARGETS)
  foreach(_t IN LISTS _targets)
    set(_queue ${_t})
    set(_seen "")
    while(_queue)
      list(POP_FRONT _queue _cur)
      if(_cur IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_cur})
      if(_cur MATCHES "^Qt[0-9]*::" OR _cur MATCHES "(^|[^A-Za-z])Qt6?(Core|Gui|Quick)")
        message(FATAL_ERROR "${_t} must not depend on Qt, but reaches ${_cur}")
      endif()
      if(TARGET ${_cur})
        get_target_property(_libs ${_cur} LINK_LIBRARIES)
        get_target_property(_ilibs ${_cur} INTERFACE_LINK_LIBRARIES)
        foreach(_l IN LISTS _libs _ilibs)
          if(_l AND NOT _l MATCHES "NOTFOUND$")
            list(APPEND _queue ${_l})
          endif()
        endforeach()
      endif()
    endwhile()
  endforeach()
endfunction()
