# The code a start runs, linked together at the front of the program's code.
#
# The kernel maps an executable's pages 64 KiB around each one first touched. Left where the
# compiler puts them, the few hundred kilobytes of functions a start runs lie scattered through
# all of the program's code, and a start maps more than half of it: megabytes resident that
# nothing uses. cmake/startup-functions.txt names those functions (scripts/startup-order writes
# it from a profiled start); each function gets a section of its own, and the linker places the
# named ones, with the static initialisers, in one run before the rest of the code. A name the
# program no longer has is skipped, and a function the list misses lies where it would anyway:
# a stale list costs memory, never correctness.
#
# Sets VARNU_STARTUP_ORDER_FILE (what an executable's link depends on) when the order is in use.

set(_varnu_functions ${CMAKE_SOURCE_DIR}/cmake/startup-functions.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_varnu_functions})
file(STRINGS ${_varnu_functions} _varnu_names REGEX "^[^#]")

if(VARNU_LINKER_CHOICE MATCHES "lld")
  # lld orders by symbol, constructors' aliases and cold parts included.
  set(_varnu_order ${CMAKE_BINARY_DIR}/startup-order.txt)
  list(JOIN _varnu_names "\n" _varnu_text)
  file(CONFIGURE OUTPUT ${_varnu_order} CONTENT "${_varnu_text}\n" @ONLY)
  set(_varnu_flags "-Wl,--symbol-ordering-file=${_varnu_order},--no-warn-symbol-ordering")
else()
  # GNU ld places sections: a script that the default one takes in before its .text. A
  # complete-object constructor or destructor (C1, D1) is an alias in its base variant's
  # section (C2, D2), and a function's cold part (".cold") has a section of its own.
  set(_varnu_order ${CMAKE_BINARY_DIR}/startup-order.ld)
  set(_varnu_sections "")
  foreach(_varnu_name IN LISTS _varnu_names)
    if(_varnu_name MATCHES "^(.*)\\.cold$")
      string(APPEND _varnu_sections "    *(.text.unlikely.${CMAKE_MATCH_1})\n")
      continue()
    endif()
    string(APPEND _varnu_sections "    *(.text.${_varnu_name})\n")
    string(REGEX REPLACE "([CD])1([EI])" "\\12\\2" _varnu_base "${_varnu_name}")
    if(NOT _varnu_base STREQUAL _varnu_name)
      string(APPEND _varnu_sections "    *(.text.${_varnu_base})\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${_varnu_order} CONTENT
"SECTIONS
{
  .text.varnu.start :
  {
    *(.text.startup .text.startup.*)
${_varnu_sections}  }
}
INSERT BEFORE .text;
" @ONLY)
  set(_varnu_flags "-Wl,-T,${_varnu_order}")
endif()

include(CheckLinkerFlag)
set(CMAKE_REQUIRED_FLAGS "${VARNU_LINKER_CHOICE} -Wl,--fatal-warnings")
check_linker_flag(CXX "${_varnu_flags}" VARNU_LINKER_ORDERS_STARTUP)
unset(CMAKE_REQUIRED_FLAGS)
if(VARNU_LINKER_ORDERS_STARTUP)
  target_compile_options(varnu_flags INTERFACE -ffunction-sections)
  add_link_options(${_varnu_flags})
  set(VARNU_STARTUP_ORDER_FILE ${_varnu_order})
else()
  message(STATUS "The linker cannot place the start-up functions together; linking as it will")
endif()
