# SPDX-License-Identifier: BSD-2-Clause
# What the export checks share: the names the library exports, and a way to
# pull one field out of every row of a tool's listing.
set(ZANT_EXPORTS CreateVideoProcessor ZantCreateVideoScalingProcessor ZantDeleteVideoScalingProcessor)

# zant_fields(OUT TEXT ROW FIELD): for every match of the regex ROW in TEXT,
# what the first group of the regex FIELD captures in it, in order.
function(zant_fields out text row field)
  string(REGEX MATCHALL "${row}" rows "${text}")
  set(fields "")
  foreach(match IN LISTS rows)
    string(REGEX REPLACE "${field}" "\\1" value "${match}")
    list(APPEND fields "${value}")
  endforeach()
  set(${out} "${fields}" PARENT_SCOPE)
endfunction()
