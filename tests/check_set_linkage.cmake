# SPDX-License-Identifier: BSD-2-Clause
# No object compiled with an instruction set's flags defines a symbol of vague
# linkage (nm types W, w, V, v, u: an inline function or variable of a shared
# header emitted out of line, a template instance, a class's inline member).
# The linker keeps one copy of each for the whole library, and where that is
# the copy compiled for the set, the scalar forms and the other sets run it:
# an illegal instruction on a CPU without the set. The build at -O0 is where
# such copies show (nothing is inlined); the optimized builds emit the ones
# their inliner leaves. Run as
#   cmake -DNM=<nm> -DFORMAT=<CMAKE_EXECUTABLE_FORMAT> -DOBJECTS=<objects>
#         -DSOURCES=<the set-flagged sources> -DOBJECT_SUFFIX=<.o> -P check_set_linkage.cmake
# with OBJECTS (the library's objects, absolute) and SOURCES (relative to the
# project) separated by '|'.
cmake_minimum_required(VERSION 3.25)

# Weak data that is the same in every object whatever its flags (no code):
#   DW.ref.__gxx_personality_v0  the pointer to the C++ runtime's exception personality routine
#   _ZTIF..., _ZTSF...           the type descriptors of function types, which Clang's
#                                -fsanitize=function emits
set(allowed_data "^(DW\\.ref\\.__gxx_personality_v0|_ZT[IS]F.+)$")

if(NOT FORMAT STREQUAL "ELF")
  message("skipped: nm's symbol types are judged for ELF objects; this target's object format is ${FORMAT}")
  return()
endif()
string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" objects "${OBJECTS}")
if(NOT sources)
  message("skipped: no instruction set of this build compiles its files with flags of its own")
  return()
endif()
# A toolchain file may name the target's nm without its directory.
if(NM AND NOT IS_ABSOLUTE "${NM}")
  find_program(nm_path "${NM}")
else()
  set(nm_path "${NM}")
endif()
if(NOT nm_path OR NOT EXISTS "${nm_path}")
  message("skipped: no nm for this target (CMAKE_NM is '${NM}')")
  return()
endif()
set(NM "${nm_path}")

set(faults "")
foreach(source IN LISTS sources)
  # The object whose path ends with /<source><suffix>.
  set(object "")
  set(tail "/${source}${OBJECT_SUFFIX}")
  string(LENGTH "${tail}" tail_length)
  foreach(candidate IN LISTS objects)
    string(FIND "${candidate}" "${tail}" at REVERSE)
    string(LENGTH "${candidate}" length)
    math(EXPR end "${at} + ${tail_length}")
    if(at GREATER_EQUAL 0 AND end EQUAL length)
      set(object "${candidate}")
    endif()
  endforeach()
  if(NOT object)
    message(FATAL_ERROR "no object of the library is compiled from ${source}")
  endif()
  if(NOT EXISTS "${object}")
    message(FATAL_ERROR "${object} does not exist: build the library first")
  endif()
  # The same table twice, in the file's order: mangled to judge, demangled to report.
  execute_process(COMMAND ${NM} -P -p --defined-only ${object} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
  execute_process(COMMAND ${NM} -P -p -C --defined-only ${object} OUTPUT_VARIABLE readable
                  RESULT_VARIABLE failed_readable)
  if(failed OR failed_readable)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX REPLACE "\n$" "" table "${table}")
  string(REGEX REPLACE "\n$" "" readable "${readable}")
  string(REPLACE "\n" ";" rows "${table}")
  string(REPLACE "\n" ";" readable_rows "${readable}")
  list(LENGTH rows count)
  list(LENGTH readable_rows readable_count)
  if(NOT count EQUAL readable_count)
    message(FATAL_ERROR "${NM} listed ${object} with ${count} symbols, demangled with ${readable_count}")
  endif()
  set(index 0)
  foreach(row IN LISTS rows)
    if(row MATCHES "^([^ ]+) ([WwVvu]) ")
      set(name "${CMAKE_MATCH_1}")
      set(type "${CMAKE_MATCH_2}")
      if(NOT (type MATCHES "^[Vv]$" AND name MATCHES "${allowed_data}"))
        list(GET readable_rows ${index} shown)
        string(REGEX REPLACE " [0-9a-fA-F]+( [0-9a-fA-F]+)?$" "" shown "${shown}")
        list(APPEND faults "${source}: ${shown}")
      endif()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
endforeach()

list(LENGTH sources checked)
if(faults)
  list(JOIN faults "\n  " listing)
  message(FATAL_ERROR "symbols of vague linkage in files compiled with an instruction set's flags (give them "
                      "internal linkage, or stop using them there):\n  ${listing}")
endif()
message(STATUS "${checked} set-flagged objects define nothing of vague linkage")
