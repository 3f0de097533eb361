# Run by CTest (an include file of each test program, after GoogleTest's own that
# registers the cases): labels every case with the program its file had when each test
# file was a program of its own (t_<folder>_<file>), and lets the cases of the files named
# in SERIAL run alone. Which file holds a case the program itself says (GoogleTest's list
# in JSON names each case's file); the result is kept beside the program until it is
# built again.
function(zel_label_tests)
  cmake_parse_arguments(ARG "" "EXECUTABLE;WORKING_DIRECTORY;TESTS_FILE;LABELS_FILE;PROGRAM;PREFIX"
                        "FILES;SERIAL" ${ARGN})
  if(NOT EXISTS "${ARG_TESTS_FILE}" OR NOT EXISTS "${ARG_EXECUTABLE}")
    return()
  endif()
  if(NOT EXISTS "${ARG_LABELS_FILE}" OR NOT "${ARG_LABELS_FILE}" IS_NEWER_THAN "${ARG_TESTS_FILE}"
     OR NOT "${ARG_LABELS_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    zel_write_labels()
  endif()
  include("${ARG_LABELS_FILE}")
endfunction()

macro(zel_write_labels)
  set(json "${ARG_LABELS_FILE}.json")
  file(REMOVE "${json}")
  execute_process(
    COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests "--gtest_output=json:${json}"
    WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
    TIMEOUT 60
    OUTPUT_QUIET
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT EXISTS "${json}")
    message(FATAL_ERROR "${ARG_EXECUTABLE} does not list its tests (${result})")
  endif()
  file(READ "${json}" list)
  # The file of every case, by the case's full name as GoogleTest filters it.
  string(JSON suites LENGTH "${list}" testsuites)
  if(suites GREATER 0)
    math(EXPR last_suite "${suites} - 1")
    foreach(s RANGE ${last_suite})
      string(JSON suite_name GET "${list}" testsuites ${s} name)
      string(JSON cases LENGTH "${list}" testsuites ${s} testsuite)
      math(EXPR last_case "${cases} - 1")
      foreach(c RANGE ${last_case})
        string(JSON case_name GET "${list}" testsuites ${s} testsuite ${c} name)
        string(JSON case_file GET "${list}" testsuites ${s} testsuite ${c} file)
        get_filename_component(case_file "${case_file}" NAME_WE)
        set("file_of_${suite_name}.${case_name}" "${case_file}")
      endforeach()
    endforeach()
  endif()
  # The cases as CTest knows them, each with the filter that runs it.
  file(STRINGS "${ARG_TESTS_FILE}" adds REGEX "^add_test\\(")
  set(script "")
  foreach(add IN LISTS adds)
    if(NOT add MATCHES "^add_test\\((\\[=*\\[)")
      continue()
    endif()
    set(open "${CMAKE_MATCH_1}")
    string(LENGTH "${open}" open_length)
    string(REPLACE "[" "]" close "${open}")
    string(SUBSTRING "${add}" 9 -1 rest)
    string(SUBSTRING "${rest}" ${open_length} -1 rest)
    string(FIND "${rest}" "${close}" end)
    string(SUBSTRING "${rest}" 0 ${end} test_name)
    if(NOT rest MATCHES "--gtest_filter=([^] ]+)")
      continue()
    endif()
    set(full "${CMAKE_MATCH_1}")
    set(file "${file_of_${full}}")
    # A case whose file is not one of the program's own (a case written in a header)
    # keeps the program's name.
    if(file AND file IN_LIST ARG_FILES)
      set(label "${ARG_PREFIX}${file}")
    else()
      set(label "${ARG_PROGRAM}")
    endif()
    set(serial FALSE)
    if(label IN_LIST ARG_SERIAL)
      set(serial TRUE)
    endif()
    string(APPEND script "set_tests_properties(${open}${test_name}${close} PROPERTIES LABELS ${label} RUN_SERIAL ${serial})\n")
  endforeach()
  file(WRITE "${ARG_LABELS_FILE}" "${script}")
endmacro()
