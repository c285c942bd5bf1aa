# Every folder is one static library of all the sources in it, so adding a
# class never means editing a build file.
#
#   brevint_library(NAME <target> [DIRS <subdir>...] [LINK <targets>...])
#
# A folder without sources yet becomes an interface library.
function(brevint_library)
  cmake_parse_arguments(ARG "" "NAME" "DIRS;LINK" ${ARGN})
  set(patterns "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(dir IN LISTS ARG_DIRS)
    list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
    target_include_directories(${ARG_NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_options(${ARG_NAME} PRIVATE -Wall -Wextra)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINK})
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# One GoogleTest binary per test folder: tests/<folder>/*.cpp, and one more per
# sub-folder, so a large class can have its own binary. The tests of a
# sub-folder named "threaded" (threaded, in real time) run serially.
function(brevint_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LINK;SKIP" ${ARGN})
  set(base "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
  file(GLOB sources CONFIGURE_DEPENDS "${base}/*.cpp")
  string(REPLACE "/" "_" target "${folder}")
  if(sources)
    _brevint_test_binary(${target}_tests "${sources}" "${ARG_LINK}")
  endif()
  file(GLOB children LIST_DIRECTORIES true "${base}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}")
      file(GLOB subsources CONFIGURE_DEPENDS "${child}/*.cpp")
      get_filename_component(sub "${child}" NAME)
      if(subsources AND NOT sub IN_LIST ARG_SKIP)
        _brevint_test_binary(${target}_${sub}_tests "${subsources}" "${ARG_LINK}")
      endif()
    endif()
  endforeach()
endfunction()

# A binary that defines its own main (for a QApplication) keeps it: gtest_main is
# a static library and is only linked in when main is missing.
function(_brevint_test_binary target sources links)
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Tests may declare their own QObject helpers (slots for signal recorders).
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE ${links} brevint_test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set(serial FALSE)
  # Also binaries that run the program itself on its real timers.
  if(target MATCHES "_threaded_tests$" OR target IN_LIST BREVINT_SERIAL_TEST_BINARIES)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 RUN_SERIAL ${serial})
  # Each case above runs in a process of its own, which hides what one case
  # leaves behind for the next; so the whole binary runs once more, all its
  # cases in one process in an order of the time's seed (printed first).
  if(BREVINT_SHUFFLED_RUNS AND NOT target IN_LIST BREVINT_UNSHUFFLED_TEST_BINARIES)
    add_test(NAME ${target}.shuffled COMMAND ${target} --gtest_shuffle)
    set_tests_properties(${target}.shuffled PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 RUN_SERIAL ${serial})
  endif()
endfunction()
