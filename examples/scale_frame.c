/* SPDX-License-Identifier: BSD-2-Clause */

/* scale_frame.c: a C host of the library. It scales one 720x480 frame of 4:3
 * video into a 16:9 1280x720 frame (pillarbox) and prints the first pixels of
 * the middle row: the black border, then the picture. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zantvideoscaling.h>

int main(void)
{
    enum { IN_W = 720, IN_H = 480, OUT_W = 1280, OUT_H = 720 };
    /* Output width and height, source aspect 4:3, output aspect 16:9. */
    const int32_t frame[6] = {OUT_W, OUT_H, 4, 3, 16, 9};
    /* Algorithm, stretch %, linear %, maximum border, three reserved words. */
    const int32_t mode[7] = {SCALING_CUBIC, 0, 100, 0, 0, 0, 0};
    uint8_t* src = malloc((size_t)IN_W * 2 * IN_H);
    uint8_t* dst = malloc((size_t)OUT_W * 2 * OUT_H);
    CZantBaseVideoProcessor* p = ZantCreateVideoScalingProcessor();
    const uint8_t* row;
    int32_t result;
    int x;

    if (!src || !dst || !p) {
        fprintf(stderr, "out of memory\n");
        return 1;
    }
    /* A grey picture: Y = 128, U = V = 128 (packed YUY2: Y0 U Y1 V). */
    memset(src, 128, (size_t)IN_W * 2 * IN_H);

    p->lpVtbl->SetInputSize(p, IN_W, IN_H);
    p->lpVtbl->SetProperty(p, PROPERTY_OUTPUT_FRAME, frame);
    p->lpVtbl->SetProperty(p, PROPERTY_SCALING_MODE, mode);
    /* S_FALSE: the library does not serve this geometry, frames would stay untouched. */
    if (p->lpVtbl->Initialize(p) != S_OK) {
        fprintf(stderr, "the processor refused %dx%d -> %dx%d\n", IN_W, IN_H, OUT_W, OUT_H);
        ZantDeleteVideoScalingProcessor(p);
        return 1;
    }

    /* Strides are in bytes: two per pixel here, as the rows are packed. */
    result = p->lpVtbl->ProcessFrame(p, src, dst, IN_W * 2, OUT_W * 2);
    if (result != S_OK) {
        fprintf(stderr, "ProcessFrame failed: %d\n", (int)result);
        ZantDeleteVideoScalingProcessor(p);
        return 1;
    }

    row = dst + (size_t)(OUT_H / 2) * OUT_W * 2;
    printf("zantvideoscaling %d.%d.%d, C: middle row, pixels 152..167 (Y values):",
           ZANT_VERSION_MAJOR, ZANT_VERSION_MINOR, ZANT_VERSION_PATCH);
    for (x = 152; x < 168; ++x) printf(" %d", row[2 * x]);
    printf("\n");

    ZantDeleteVideoScalingProcessor(p);
    free(src);
    free(dst);
    return 0;
}
