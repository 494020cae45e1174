# SPDX-License-Identifier: BSD-2-Clause
# The test set_files_linkage, in the suite and in the fuzzer's build (the
# Clang build): the kernel files compiled with an instruction set's flags
# define nothing the linker keeps one copy of for the whole library
# (check_set_linkage.cmake; skipped where nm cannot tell).
set(zant_flagged_kernels "")
foreach(set IN LISTS ZANT_INSTRUCTION_SETS)
  if(ZANT_${set} AND ZANT_${set}_FLAGS)
    list(APPEND zant_flagged_kernels ${ZANT_${set}_KERNELS})
  endif()
endforeach()
list(JOIN zant_flagged_kernels "|" zant_flagged_kernels)
add_test(NAME set_files_linkage
         COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DFORMAT=${CMAKE_EXECUTABLE_FORMAT}
                 "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:zant_core>,|>" -DSOURCES=${zant_flagged_kernels}
                 -DOBJECT_SUFFIX=${CMAKE_CXX_OUTPUT_EXTENSION} -P ${CMAKE_CURRENT_LIST_DIR}/check_set_linkage.cmake)
set_tests_properties(set_files_linkage PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
