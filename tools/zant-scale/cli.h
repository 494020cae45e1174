// SPDX-License-Identifier: BSD-2-Clause
// zant-scale as a whole: the command line in, an exit status out.
#pragma once

namespace zscale {

int Main(int argc, char** argv);

}  // namespace zscale
