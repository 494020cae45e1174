# SPDX-License-Identifier: BSD-2-Clause
# The DLL's export table names exactly the three entry points, undecorated,
# two of them one function (two names, two distinct addresses); its import
# table names nothing but KERNEL32.dll and msvcrt.dll. Which two names share
# the address is checked at run time by the Microsoft-ABI host.
include(${CMAKE_CURRENT_LIST_DIR}/export_checks.cmake)
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump -p failed on ${LIBRARY}")
endif()

zant_fields(imports "${dump}" "DLL Name: [^\r\n]+" "^DLL Name: *(.*)$")
list(SORT imports)
if(NOT imports STREQUAL "KERNEL32.dll;msvcrt.dll")
  message(FATAL_ERROR "imports: ${imports}\nexpected: KERNEL32.dll;msvcrt.dll")
endif()

string(FIND "${dump}" "[Ordinal/Name Pointer] Table" names_at)
if(names_at EQUAL -1)
  message(FATAL_ERROR "no export name table in ${LIBRARY}")
endif()
string(SUBSTRING "${dump}" ${names_at} -1 names_part)
string(REGEX REPLACE "\n[\r]?\n.*" "" names_part "${names_part}")  # up to the next blank line
zant_fields(exports "${names_part}" "\\[ *[0-9]+\\][^\r\n]*" "^.* ([^ ]+)$")
list(SORT exports)
if(NOT exports STREQUAL ZANT_EXPORTS)
  message(FATAL_ERROR "exported: ${exports}\nexpected: ${ZANT_EXPORTS}")
endif()

zant_fields(addresses "${dump}" "\\+base\\[ *[0-9]+\\] +[0-9a-fA-F]+ Export RVA"
            "^.*\\] +([0-9a-fA-F]+) Export RVA$")
list(LENGTH addresses entries)
list(REMOVE_DUPLICATES addresses)
list(LENGTH addresses distinct)
if(NOT entries EQUAL 3 OR NOT distinct EQUAL 2)
  message(FATAL_ERROR "export address table: ${entries} entries at ${distinct} addresses, expected 3 at 2")
endif()
message(STATUS "exports: ${exports}; imports: ${imports}")
