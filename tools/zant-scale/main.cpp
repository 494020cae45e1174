// SPDX-License-Identifier: BSD-2-Clause
// zant-scale: scales raw YUY2 frames with the zantvideoscaling library.
#include "cli.h"

int main(int argc, char** argv) { return zscale::Main(argc, argv); }
