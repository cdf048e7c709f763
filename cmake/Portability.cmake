# What the C library offers, found by trying it rather than by naming systems,
# so that the POSIX code picks the right call wherever it builds.

include(CheckSymbolExists)
include(CheckCSourceCompiles)

set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
check_symbol_exists(pipe2 "fcntl.h;unistd.h" CAPLUMINA_HAVE_PIPE2)
check_symbol_exists(posix_spawn_file_actions_addclosefrom_np "spawn.h"
  CAPLUMINA_HAVE_SPAWN_CLOSEFROM)
# pthread_setname_np names the calling thread (one argument) or any thread (two).
check_c_source_compiles("
#include <pthread.h>
int main(void) { return pthread_setname_np(\"x\"); }" CAPLUMINA_PTHREAD_SETNAME_SELF)
unset(CMAKE_REQUIRED_DEFINITIONS)

# Adds the results to `target` as 0/1 macros.
function(caplumina_portability target)
  foreach(feature CAPLUMINA_HAVE_PIPE2 CAPLUMINA_HAVE_SPAWN_CLOSEFROM
      CAPLUMINA_PTHREAD_SETNAME_SELF)
    if(${feature})
      target_compile_definitions(${target} PRIVATE ${feature}=1)
    else()
      target_compile_definitions(${target} PRIVATE ${feature}=0)
    endif()
  endforeach()
endfunction()

# Tests read and write numbers in a locale with a decimal comma. Where the
# system lacks one, a copy is compiled into the build tree once and the tests
# find it through LOCPATH (see caplumina_test_comma_locale).
set(CAPLUMINA_TEST_LOCPATH "")
find_program(CAPLUMINA_LOCALEDEF localedef)
if(CAPLUMINA_LOCALEDEF)
  set(locales ${CMAKE_BINARY_DIR}/locales)
  if(NOT EXISTS ${locales}/de_DE.UTF-8/LC_NUMERIC)
    file(MAKE_DIRECTORY ${locales})
    execute_process(COMMAND ${CAPLUMINA_LOCALEDEF} -i de_DE -f UTF-8 ${locales}/de_DE.UTF-8
      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(EXISTS ${locales}/de_DE.UTF-8/LC_NUMERIC)
    set(CAPLUMINA_TEST_LOCPATH ${locales})
  endif()
endif()

# Lets the test find that locale; only these tests get LOCPATH, which also
# hides the system's other locales.
function(caplumina_test_comma_locale test)
  if(CAPLUMINA_TEST_LOCPATH AND TEST ${test})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "LOCPATH=${CAPLUMINA_TEST_LOCPATH}")
  endif()
endfunction()
