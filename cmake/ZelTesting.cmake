# How many test files of one program compile as one (0 or 1: each file on its own, as a
# developer working on one test file may prefer).
set(ZEL_TEST_UNITY_BATCH 8 CACHE STRING "Test files of one test program compiled together as one unit (0: each alone)")

# Target zel_selected_tests builds the test programs that are registered with CTest.
if(NOT TARGET zel_selected_tests)
  add_custom_target(zel_selected_tests)
endif()

# zel_add_test_folder(LIBS <targets...> [SOURCES <files...>] [APART <test files...>]
#                     [ALONE <test files...>])
# Every *_test.cpp of the calling folder goes into one test program of the folder,
# t_<folder> (tests/zel/trough: t_zel_trough), linked once with GoogleTest and the given
# targets: the libraries are linked once per folder, not once per file. A test file named
# in APART (without its folder, e.g. SenderThread_test.cpp) gets a program of its own,
# t_<folder>_<file>, where its suites cannot share one program with another file's (two
# fixtures of one suite name).
# Every case is registered with CTest under its own name and labelled with the name its
# file's program had when each file was a program of its own (t_<folder>_<file>), so a
# label expression selects the same tests as before; it runs on Qt's offscreen platform
# with the program folder as working folder.
# The files of a program compile in batches (ZEL_TEST_UNITY_BATCH); a file named in ALONE
# compiles on its own, where its file-local names would clash with another file's.
# ZEL_TEST_FOLDERS (a list of folders under tests/, or of single test files of a folder
# named without "_test") limits which tests are built and registered, as the
# thread-checker build does: a folder's program then holds only the files chosen.
# ZEL_TIMING_TESTS names files (by their t_<folder>_<file> name) whose cases run alone.
function(zel_add_test_folder)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;APART;ALONE" ${ARGN})
  foreach(file ${ARG_ALONE})
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(SORT tests)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  set(together)
  set(together_wanted)
  set(apart)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(file ${src} NAME)
    # An entry names a folder or one test file of it ("platform/ui/Messages").
    set(wanted TRUE)
    if(ZEL_TEST_FOLDERS)
      set(wanted FALSE)
      string(REGEX REPLACE "_test$" "" module "${name}")
      foreach(folder ${ZEL_TEST_FOLDERS})
        if(rel STREQUAL folder OR rel MATCHES "^${folder}/" OR "${rel}/${module}" STREQUAL folder)
          set(wanted TRUE)
        endif()
      endforeach()
    endif()
    if(file IN_LIST ARG_APART OR name IN_LIST ARG_APART)
      list(APPEND apart ${src})
      zel_make_test_program(t_${prefix}_${name} ${wanted} "${src}")
    else()
      list(APPEND together ${src})
      if(wanted)
        list(APPEND together_wanted ${src})
      endif()
    endif()
  endforeach()
  if(together)
    # A folder none of whose files is chosen still has its program, outside the default
    # build, so the folder's own build file can name it.
    if(together_wanted)
      zel_make_test_program(t_${prefix} TRUE "${together_wanted}")
    else()
      zel_make_test_program(t_${prefix} FALSE "${together}")
    endif()
  endif()
endfunction()

# zel_make_test_program(<target> <registered> <test files>): one program of the calling
# folder (arguments LIBS and SOURCES of zel_add_test_folder in the caller's scope).
macro(zel_make_test_program target registered files)
  add_executable(${target} ${files} ${ARG_SOURCES})
  # CTest starts a test program once for each of its cases: a program at fixed addresses
  # has no relocations of its own to apply at each start.
  target_link_options(${target} PRIVATE -no-pie)
  # The test files of one program compile in batches, one translation unit a batch: they
  # include the same GoogleTest, Qt and own headers and instantiate the same templates, which
  # the compiler then parses and generates once a batch instead of once a file. Each case
  # still names its own file (GoogleTest takes it from the file's own __FILE__), so the
  # labels stay the same.
  if(ZEL_TEST_UNITY_BATCH GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZEL_TEST_UNITY_BATCH})
    # A fixture in a file's anonymous namespace is the file's own; in a batch its file is no
    # longer the main file, which the compiler would take for a header's type.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # The program's own code keeps every check of the sanitized build, the dynamic-type check
  # among them, wherever a test calls it. In the test files themselves that check, which
  # instruments every call on a class with virtual functions (all of GoogleTest's and
  # Qt's), finds nothing of the program's and is a third of their compile time.
  if(ZEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock testsupport)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_property(DIRECTORY APPEND PROPERTY ZEL_TEST_PROGRAMS ${target})
  if(${registered})
    zel_register_test(${target} "${prefix}" "${files}")
    add_dependencies(zel_selected_tests ${target})
  else()
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endmacro()

# zel_test_folder_needs(<targets...>): the test programs of the calling folder start or
# load these targets at run time, where no link step names them: each is built before
# them.
function(zel_test_folder_needs)
  get_property(programs DIRECTORY PROPERTY ZEL_TEST_PROGRAMS)
  foreach(program ${programs})
    foreach(peer ${ARGN})
      if(TARGET ${peer})
        add_dependencies(${program} ${peer})
      endif()
    endforeach()
  endforeach()
endfunction()

# zel_register_test(<target> <folder prefix> <test files>)
function(zel_register_test target prefix files)
  # CTest starts the costliest tests first (COST): the operator session's parts (their own
  # build file), then the cases that play runs against the emulator, seconds each; the many
  # short cases come last and fill the cores to the end, where a few long ones would trail
  # on a core or two.
  set(cost 0)
  if(prefix MATCHES "(^|_)emulator$")
    set(cost 10)
  endif()
  # Sanitizer options and the folders tests need come from the test support itself;
  # CTest sets only the display platform.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" COST ${cost}
    DISCOVERY_TIMEOUT 60)
  # After the cases are registered (the include file above), each gets the label of its
  # file, and the cases of the files that measure time on the wire run alone, so that a
  # loaded machine does not stretch what they measure.
  set(names)
  foreach(src ${files})
    get_filename_component(name ${src} NAME_WE)
    list(APPEND names ${name})
  endforeach()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  file(GENERATE OUTPUT "${base}_labels_include.cmake" CONTENT
"include([==[${ZEL_TESTING_LABELS_SCRIPT}]==])
zel_label_tests(
  EXECUTABLE [==[$<TARGET_FILE:${target}>]==]
  WORKING_DIRECTORY [==[${CMAKE_BINARY_DIR}/tests]==]
  TESTS_FILE [==[${base}[1]_tests.cmake]==]
  LABELS_FILE [==[${base}_labels.cmake]==]
  PROGRAM ${target}
  PREFIX t_${prefix}_
  FILES ${names}
  SERIAL ${ZEL_TIMING_TESTS})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_labels_include.cmake")
endfunction()

set(ZEL_TESTING_LABELS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ZelTestLabels.cmake)
