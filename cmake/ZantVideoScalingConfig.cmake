# SPDX-License-Identifier: BSD-2-Clause
# find_package(ZantVideoScaling CONFIG): the imported target
# ZantVideoScaling::zantvideoscaling (the shared library and its header).
include(${CMAKE_CURRENT_LIST_DIR}/ZantVideoScalingTargets.cmake)
