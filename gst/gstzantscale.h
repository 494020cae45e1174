// SPDX-License-Identifier: BSD-2-Clause
// The zantscale element: a GstVideoFilter that scales packed YUY2 frames
// with the scaling library.
#pragma once

#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>

G_BEGIN_DECLS

#define GST_TYPE_ZANT_SCALE (gst_zant_scale_get_type())
G_DECLARE_FINAL_TYPE(GstZantScale, gst_zant_scale, GST, ZANT_SCALE, GstVideoFilter)

G_END_DECLS
