# SPDX-License-Identifier: BSD-2-Clause
# find_package(ZantVideoScaling CONFIG): the imported target
# ZantVideoScaling::zantvideoscaling (the shared library and its header).
# ZantVideoScaling_LICENSE is the library's licence as an SPDX identifier
# (its text is installed as share/doc/zantvideoscaling/LICENSE).
set(ZantVideoScaling_LICENSE "BSD-2-Clause")
include(${CMAKE_CURRENT_LIST_DIR}/ZantVideoScalingTargets.cmake)
