# Shared CMake helpers: libraries, tests and translations.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# gold (binutils) links the build's two hundred programs, most of them tests with full debug
# information, four to five times faster than the default linker.
option(HALVARD_GOLD_LINKER "Link with GNU gold" ON)
if(HALVARD_GOLD_LINKER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-fuse-ld=gold)
endif()

option(HALVARD_WERROR "Treat the project's own warnings as errors" ON)
set(HALVARD_WARNING_FLAGS -Wall -Wextra)
if(HALVARD_WERROR)
  list(APPEND HALVARD_WARNING_FLAGS -Werror)
endif()
list(APPEND HALVARD_WARNING_FLAGS -Wno-deprecated-declarations)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # maybe-uninitialized only fires in optimised builds, where GCC 12 reports false positives around std::optional.
  list(APPEND HALVARD_WARNING_FLAGS -Wno-maybe-uninitialized)
endif()

# Sanitizers for everything the build compiles (`make sanitize`, `make fuzz`), e.g. "address;undefined".
set(HALVARD_SANITIZE "" CACHE STRING "Sanitizers for the whole build, separated by semicolons")
if(HALVARD_SANITIZE)
  list(JOIN HALVARD_SANITIZE "," _halvard_sanitizers)
  add_compile_options(-fsanitize=${_halvard_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # GCC links every listed library when sanitizing; --as-needed keeps the programs' needs as in a
  # normal build, so what a sanitized program loads is what the shipped one loads.
  add_link_options(-fsanitize=${_halvard_sanitizers} -Wl,--as-needed)
  # Sanitized programs start, run and check their memory at exit several times slower: the main
  # window's test, alone on a quiet machine, takes four and a half times as long. The factor
  # widens the hang guards (the tests' limits and their scaled waits) by that much and a little.
  set(HALVARD_TEST_TIME_FACTOR 5)
  set(HALVARD_SANITIZED_BUILD 1)
else()
  set(HALVARD_TEST_TIME_FACTOR 1)
  set(HALVARD_SANITIZED_BUILD 0)
endif()

# halvard_add_library(<name> SOURCES ... [LIBS ...] [PUBLIC_LIBS ...] [UNITY])
# A static library of one folder. Its folder is on its users' include path as the project root,
# so headers are included as "folder/header.h". UNITY compiles its sources in batches, for folders
# whose files share no internal names: the Qt headers are parsed once for each batch. (Precompiled
# Qt headers did worse here: GCC's are 170-360 MB, and mapping one cost each file about as much
# time as the parsing it saved.)
function(halvard_add_library name)
  cmake_parse_arguments(ARG "UNITY" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/generated")
  target_compile_options(${name} PRIVATE ${HALVARD_WARNING_FLAGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
  if(ARG_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  endif()
endfunction()

option(HALVARD_FULL_TEST_DEBUG_INFO "Full debug information (locals, types) in the test programs" OFF)

# halvard_add_test(NAME <name> SOURCES ... [LIBS ...] [WEBENGINE] [DISPLAY] [TIMEOUT <s>] [LABELS ...])
# A Qt Test executable run by ctest. Tests that need a real display or Qt WebEngine run under
# their own Xvfb server (tests/support/run-with-display).
function(halvard_add_test)
  cmake_parse_arguments(ARG "WEBENGINE;DISPLAY" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${HALVARD_TEST_TIME_FACTOR}")
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE ${HALVARD_WARNING_FLAGS})
  if(NOT HALVARD_FULL_TEST_DEBUG_INFO AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Line tables are enough for a failing test's backtrace; full debug information made each of
    # the two hundred test programs a fifth slower to compile.
    target_compile_options(${ARG_NAME} PRIVATE -g1)
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE halvard_testsupport Qt6::Test ${ARG_LIBS})
  # Tests have no forms or resource files of their own: moc is the only generator they need.
  set_target_properties(${ARG_NAME} PROPERTIES AUTOUIC OFF AUTORCC OFF)
  set(labels ${ARG_LABELS})
  if(ARG_WEBENGINE OR ARG_DISPLAY)
    add_test(NAME ${ARG_NAME}
      COMMAND "${PROJECT_SOURCE_DIR}/tests/support/run-with-display" $<TARGET_FILE:${ARG_NAME}>)
    list(APPEND labels display)
    if(ARG_WEBENGINE)
      list(APPEND labels webengine)
    endif()
    set(platform xcb)
  else()
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set(platform offscreen)
  endif()
  set_tests_properties(${ARG_NAME} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${labels}"
    ENVIRONMENT "QT_QPA_PLATFORM=${platform};HALVARD_SOURCE_DIR=${PROJECT_SOURCE_DIR};HALVARD_BINARY_DIR=${PROJECT_BINARY_DIR}")
  halvard_test_watchdog_follows_timeout(${ARG_NAME})
  halvard_set_test_cost(${ARG_NAME})
endfunction()

# halvard_test_watchdog_follows_timeout(<test> ...)
# Qt Test ends a test function on its own after 5 minutes (and Qt 6.4 does not always restart that
# clock for each function), whatever limit ctest gives the test. Every Qt Test program that ctest
# runs gets its own limit, already widened by the time factor, as that watchdog's limit, so that the
# test's limit and its scaled waits are what end it. Call it once the test's TIMEOUT and ENVIRONMENT
# are set; the test_watchdogs check (tests/support/check-watchdogs.cmake) finds a test without it.
function(halvard_test_watchdog_follows_timeout)
  foreach(test IN LISTS ARGN)
    get_test_property(${test} TIMEOUT seconds)
    if(NOT seconds)
      message(FATAL_ERROR "${test} has no TIMEOUT for Qt Test's watchdog to follow")
    endif()
    math(EXPR milliseconds "${seconds} * 1000")
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${milliseconds}")
  endforeach()
endfunction()

# halvard_set_test_cost(<test>)
# ctest starts the tests with the highest COST first, so that a long test does not begin last and
# run alone while the other cores idle. A fresh clone has no timing history for ctest to go by: a
# test's cost is its measured duration where tests/CMakeLists.txt lists one; the tests not listed
# take a few seconds and come after them.
function(halvard_set_test_cost test)
  list(FIND HALVARD_TEST_SECONDS ${test} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET HALVARD_TEST_SECONDS ${at} cost)
  else()
    set(cost 1)
  endif()
  set_tests_properties(${test} PROPERTIES COST ${cost})
endfunction()

set(HALVARD_LANGUAGES de_DE es_ES fr_FR it_IT pt_BR)

# Every folder keeps its own translation sources in resources/translations/<folder>/strings_<lang>.ts
# (scripts/update-translations refreshes them); the files of one language are merged into the one
# compiled file ":/Localization/GeneratedFiles/strings_<lang>.qm" that the console loads.
function(halvard_finalize_translations)
  set(qm_files)
  foreach(lang IN LISTS HALVARD_LANGUAGES)
    file(GLOB ts_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/translations/*/strings_${lang}.ts")
    list(SORT ts_files)
    set(qm "${PROJECT_BINARY_DIR}/translations/strings_${lang}.qm")
    if(ts_files)
      add_custom_command(OUTPUT "${qm}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/translations"
        COMMAND Qt6::lrelease -silent ${ts_files} -qm "${qm}"
        DEPENDS ${ts_files}
        COMMENT "Compiling the ${lang} translation"
        VERBATIM)
      list(APPEND qm_files "${qm}")
    endif()
  endforeach()
  add_library(halvard_translations STATIC "${PROJECT_SOURCE_DIR}/cmake/translations_anchor.cpp")
  if(qm_files)
    set_source_files_properties(${qm_files} PROPERTIES GENERATED TRUE)
    qt_add_resources(halvard_translations "halvard_translations"
      PREFIX "/Localization/GeneratedFiles"
      BASE "${PROJECT_BINARY_DIR}/translations"
      FILES ${qm_files})
  endif()
endfunction()

# halvard_keep_drivers_loaded(<directory>)
# Sanitized builds: every program below <directory> gets scripts/sanitizer/keepdrivers.c, so GL drivers
# stay loaded until the program ends and LeakSanitizer can still see and name what they hold.
function(halvard_keep_drivers_loaded dir)
  set(source "${PROJECT_SOURCE_DIR}/scripts/sanitizer/keepdrivers.c")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE "${source}")
      set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      # The libraries' calls reach the program's dlclose only if the program exports it.
      target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=dlclose")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    halvard_keep_drivers_loaded("${subdirectory}")
  endforeach()
endfunction()
