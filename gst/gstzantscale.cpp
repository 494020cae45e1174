// SPDX-License-Identifier: BSD-2-Clause
// zantscale: a GStreamer video filter around the scaling library. It is an
// ordinary host: it knows the library only through its public header and the
// shared library's exported functions.
//
// Negotiation decides everything once per caps: the output size is what
// downstream fixes (the input's where left open, square pixels where the
// pixel aspect ratio is open), both display aspect ratios come from the caps,
// and set_info configures the processor and asks Initialize whether it serves
// the plan. Caps the library cannot serve fail negotiation with a message
// saying why; a frame is never scaled under a refused plan. Interlaced frames
// (interlace-mode interleaved, and the buffers of mixed video flagged
// interlaced) are scaled field by field (frame_scaler.h).
#include "gstzantscale.h"

#include <cinttypes>
#include <cstdint>
#include <new>

#include <gst/video/video.h>

#include "frame_scaler.h"
#include "zantvideoscaling.h"

GST_DEBUG_CATEGORY_STATIC(gst_zant_scale_debug);
#define GST_CAT_DEFAULT gst_zant_scale_debug

namespace {

// The library's ranges: percentages of 0..100, and no border can be wider
// than its widest output frame, 4000 pixels.
constexpr guint kMaxPercent = 100;
constexpr guint kMaxBorder = 4000;
// Aspect terms up to this bound keep every product of the planner exact.
constexpr guint64 kMaxAspectTerm = 65535;

enum ZantScaleMethod { METHOD_LINEAR, METHOD_CUBIC };

constexpr ZantScaleMethod kDefaultMethod = METHOD_LINEAR;
constexpr guint kDefaultStretch = 0;
constexpr guint kDefaultLinearPercent = 100;
constexpr guint kDefaultMaxBorder = 0;

enum { PROP_0, PROP_METHOD, PROP_STRETCH, PROP_LINEAR_PERCENT, PROP_MAX_BORDER };

GType zant_scale_method_get_type()
{
    static GType type = 0;
    static const GEnumValue values[] = {
        {METHOD_LINEAR, "Bilinear (two taps); equal caps pass through untouched", "linear"},
        {METHOD_CUBIC, "Cubic B-spline (four taps), on two threads; always scales", "cubic"},
        {0, nullptr, nullptr},
    };
    if (g_once_init_enter(&type)) g_once_init_leave(&type, g_enum_register_static("GstZantScaleMethod", values));
    return type;
}

// YUY2 only, any size: sizes the library cannot serve are refused in
// set_info with a message, not silently by an empty caps intersection.
GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE("YUY2")));
GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE("YUY2")));

struct DisplayAspect {
    guint x;
    guint y;
};

// The display aspect ratio of one side's frames, W * parN : H * parD in
// lowest terms. Null when the planner can use it, else why not (for the
// caller to free).
gchar* DisplayAspectOf(const char* side, const GstVideoInfo* info, DisplayAspect* aspect)
{
    guint64 x = guint64(GST_VIDEO_INFO_WIDTH(info)) * guint64(GST_VIDEO_INFO_PAR_N(info));
    guint64 y = guint64(GST_VIDEO_INFO_HEIGHT(info)) * guint64(GST_VIDEO_INFO_PAR_D(info));
    gchar* fault = nullptr;
    if (x == 0 || y == 0) {
        fault = g_strdup("a term is 0");
    } else {
        guint64 a = x, b = y;
        while (b != 0) {
            const guint64 r = a % b;
            a = b;
            b = r;
        }
        x /= a;
        y /= a;
        if (x > kMaxAspectTerm || y > kMaxAspectTerm)
            fault = g_strdup_printf("in lowest terms a term exceeds %" G_GUINT64_FORMAT, kMaxAspectTerm);
    }
    if (fault) {
        gchar* why = g_strdup_printf(
            "zantscale cannot use the display aspect ratio of the %s, %dx%d at pixel-aspect-ratio %d/%d: %s.", side,
            GST_VIDEO_INFO_WIDTH(info), GST_VIDEO_INFO_HEIGHT(info), GST_VIDEO_INFO_PAR_N(info),
            GST_VIDEO_INFO_PAR_D(info), fault);
        g_free(fault);
        return why;
    }
    aspect->x = guint(x);
    aspect->y = guint(y);
    return nullptr;
}

struct Settings {
    ZantScaleMethod method;
    guint stretch;
    guint linearPercent;
    guint maxBorder;
};

}  // namespace

struct _GstZantScale {
    GstVideoFilter parent;

    // Properties, under the object lock.
    Settings settings;

    // A property changed since the processor was configured; under the
    // object lock.
    gboolean replan;

    // Used by the streaming thread only: negotiation, and a property change
    // before the next frame, configure them; frames only run them, and only
    // while `served` says the current caps and settings have a plan. `whole`
    // scales progressive frames, `fields` interlaced ones; mixed video has
    // both configured.
    zant_host::FrameScaler* whole;
    zant_host::FrameScaler* fields;
    gboolean served;
    // The reason last posted for refusing the caps: basetransform retries
    // refused caps on every event and buffer, and the application should
    // hear it once, not once a try.
    gchar* refusal;
};

G_DEFINE_TYPE(GstZantScale, gst_zant_scale, GST_TYPE_VIDEO_FILTER)

namespace {

Settings CurrentSettings(GstZantScale* self)
{
    GST_OBJECT_LOCK(self);
    const Settings settings = self->settings;
    self->replan = FALSE;
    GST_OBJECT_UNLOCK(self);
    return settings;
}

void gst_zant_scale_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    GstZantScale* self = GST_ZANT_SCALE(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PROP_METHOD: self->settings.method = ZantScaleMethod(g_value_get_enum(value)); break;
    case PROP_STRETCH: self->settings.stretch = g_value_get_uint(value); break;
    case PROP_LINEAR_PERCENT: self->settings.linearPercent = g_value_get_uint(value); break;
    case PROP_MAX_BORDER: self->settings.maxBorder = g_value_get_uint(value); break;
    default:
        GST_OBJECT_UNLOCK(self);
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        return;
    }
    // The plan, and whether equal caps may pass through, change with the
    // caps unchanged: the processor is configured again before the next
    // frame.
    self->replan = TRUE;
    GST_OBJECT_UNLOCK(self);
}

void gst_zant_scale_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    GstZantScale* self = GST_ZANT_SCALE(object);
    GST_OBJECT_LOCK(self);
    const Settings settings = self->settings;
    GST_OBJECT_UNLOCK(self);
    switch (id) {
    case PROP_METHOD: g_value_set_enum(value, settings.method); break;
    case PROP_STRETCH: g_value_set_uint(value, settings.stretch); break;
    case PROP_LINEAR_PERCENT: g_value_set_uint(value, settings.linearPercent); break;
    case PROP_MAX_BORDER: g_value_set_uint(value, settings.maxBorder); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

void ReleaseProcessor(GstZantScale* self)
{
    delete self->whole;
    delete self->fields;
    self->whole = nullptr;
    self->fields = nullptr;
    self->served = FALSE;
    g_clear_pointer(&self->refusal, g_free);
}

void gst_zant_scale_finalize(GObject* object)
{
    ReleaseProcessor(GST_ZANT_SCALE(object));
    G_OBJECT_CLASS(gst_zant_scale_parent_class)->finalize(object);
}

gboolean gst_zant_scale_start(GstBaseTransform* trans)
{
    GstZantScale* self = GST_ZANT_SCALE(trans);
    for (zant_host::FrameScaler** scaler : {&self->whole, &self->fields})
        if (!*scaler) *scaler = new (std::nothrow) zant_host::FrameScaler;
    if (!self->whole || !self->whole->HasProcessor() || !self->fields || !self->fields->HasProcessor()) {
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("The scaling library could not create a processor."), (nullptr));
        return FALSE;
    }
    return TRUE;
}

gboolean gst_zant_scale_stop(GstBaseTransform* trans)
{
    ReleaseProcessor(GST_ZANT_SCALE(trans));
    return TRUE;
}

// Size and pixel aspect ratio are free in both directions; everything else
// (format, frame rate, interlacing, colorimetry, chroma siting) passes
// through unchanged, because the library converts no colours.
GstCaps* gst_zant_scale_transform_caps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                                       GstCaps* filter)
{
    GstCaps* result = gst_caps_new_empty();
    const guint n = gst_caps_get_size(caps);
    for (guint i = 0; i < n; ++i) {
        GstStructure* s = gst_structure_copy(gst_caps_get_structure(caps, i));
        gst_structure_set(s, "width", GST_TYPE_INT_RANGE, 1, G_MAXINT, "height", GST_TYPE_INT_RANGE, 1, G_MAXINT,
                          "pixel-aspect-ratio", GST_TYPE_FRACTION_RANGE, 1, G_MAXINT, G_MAXINT, 1, nullptr);
        GstCapsFeatures* features = gst_caps_get_features(caps, i);
        result = gst_caps_merge_structure_full(result, s, features ? gst_caps_features_copy(features) : nullptr);
    }
    if (filter) {
        GstCaps* both = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(result);
        result = both;
    }
    GST_DEBUG_OBJECT(trans, "%s %" GST_PTR_FORMAT " -> %" GST_PTR_FORMAT,
                     direction == GST_PAD_SINK ? "sink" : "src", caps, result);
    return result;
}

// Sets a string field to value where the caps leave it open.
void FixateString(GstStructure* s, const char* field, const gchar* value)
{
    if (!value) return;
    if (!gst_structure_has_field(s, field))
        gst_structure_set(s, field, G_TYPE_STRING, value, nullptr);
    else
        gst_structure_fixate_field_string(s, field, value);
}

// The other side takes this side's size where its caps leave the size open,
// and square pixels where they leave the pixel aspect ratio open; no size is
// derived from an aspect ratio, since the processor does the boxing itself.
GstCaps* gst_zant_scale_fixate_caps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                                    GstCaps* othercaps)
{
    othercaps = gst_caps_make_writable(gst_caps_truncate(othercaps));
    GstStructure* out = gst_caps_get_structure(othercaps, 0);
    const GstStructure* in = gst_caps_get_structure(caps, 0);

    gint width = 0, height = 0;
    if (gst_structure_get_int(in, "width", &width)) gst_structure_fixate_field_nearest_int(out, "width", width);
    if (gst_structure_get_int(in, "height", &height)) gst_structure_fixate_field_nearest_int(out, "height", height);
    if (gst_structure_has_field(out, "pixel-aspect-ratio"))
        gst_structure_fixate_field_nearest_fraction(out, "pixel-aspect-ratio", 1, 1);
    else
        gst_structure_set(out, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);

    // Where this side's caps carry no colorimetry it has a default that
    // depends on its size; the other side is tagged with it explicitly, so
    // that a 480-line BT.601 input does not come out as 1080-line BT.709.
    GstVideoInfo info;
    if (gst_video_info_from_caps(&info, caps)) {
        gchar* colorimetry = gst_video_colorimetry_to_string(&GST_VIDEO_INFO_COLORIMETRY(&info));
        FixateString(out, "colorimetry", colorimetry);
        g_free(colorimetry);
        gchar* site = gst_video_chroma_site_to_string(GST_VIDEO_INFO_CHROMA_SITE(&info));
        FixateString(out, "chroma-site", site);
        g_free(site);
    }

    othercaps = gst_caps_fixate(othercaps);
    GST_DEBUG_OBJECT(trans, "fixated %s caps to %" GST_PTR_FORMAT, direction == GST_PAD_SINK ? "src" : "sink",
                     othercaps);
    return othercaps;
}

// Decides passthrough and configures the processor for these caps and the
// current properties. Returns null when they are served, else why not (for
// the caller to free).
gchar* ConfigureProcessor(GstZantScale* self, const GstVideoInfo* in_info, const GstVideoInfo* out_info)
{
    const gint inW = GST_VIDEO_INFO_WIDTH(in_info), inH = GST_VIDEO_INFO_HEIGHT(in_info);
    const gint outW = GST_VIDEO_INFO_WIDTH(out_info), outH = GST_VIDEO_INFO_HEIGHT(out_info);
    const GstVideoInterlaceMode interlacing = GST_VIDEO_INFO_INTERLACE_MODE(in_info);
    if (interlacing != GST_VIDEO_INTERLACE_MODE_PROGRESSIVE && interlacing != GST_VIDEO_INTERLACE_MODE_INTERLEAVED &&
        interlacing != GST_VIDEO_INTERLACE_MODE_MIXED)
        return g_strdup_printf(
            "zantscale scales interlaced frames whose fields are interleaved (interlace-mode=interleaved or "
            "mixed): interlace-mode=%s, fields in buffers or planes of their own, is refused.",
            gst_video_interlace_mode_to_string(interlacing));
    if (GST_VIDEO_INFO_INTERLACE_MODE(out_info) != interlacing ||
        GST_VIDEO_INFO_FIELD_ORDER(out_info) != GST_VIDEO_INFO_FIELD_ORDER(in_info))
        return g_strdup("zantscale keeps the interlacing: the output's interlace-mode and field-order must be the "
                        "input's.");
    if (!gst_video_colorimetry_is_equal(&GST_VIDEO_INFO_COLORIMETRY(in_info), &GST_VIDEO_INFO_COLORIMETRY(out_info)) ||
        GST_VIDEO_INFO_CHROMA_SITE(in_info) != GST_VIDEO_INFO_CHROMA_SITE(out_info))
        return g_strdup(
            "zantscale converts no colours: the output's colorimetry and chroma-site must be the input's.");
    // The library would round an odd width down and leave a column unwritten.
    if (outW % 2 != 0)
        return g_strdup_printf("zantscale needs an even output width (YUY2 stores pixel pairs), got %dx%d.", outW,
                               outH);

    const Settings settings = CurrentSettings(self);
    // The linear scaler copies an unchanged frame exactly; the cubic filter
    // is no identity, so it scales even then.
    const gboolean passthrough = settings.method == METHOD_LINEAR && gst_video_info_is_equal(in_info, out_info);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), passthrough);
    if (passthrough) return nullptr;

    DisplayAspect source{}, output{};
    if (gchar* why = DisplayAspectOf("input", in_info, &source)) return why;
    if (gchar* why = DisplayAspectOf("output", out_info, &output)) return why;
    if (!self->whole || !self->fields) return g_strdup("zantscale has no processor (the element is not started).");

    const zant_host::FramePlan plan{
        inW,
        inH,
        {outW, outH, int32_t(source.x), int32_t(source.y), int32_t(output.x), int32_t(output.y)},
        {settings.method == METHOD_CUBIC ? SCALING_CUBIC : SCALING_LINEAR, int32_t(settings.stretch),
         int32_t(settings.linearPercent), int32_t(settings.maxBorder), 0, 0, 0},
    };
    // Each kind of frame the caps allow, by its own scaler.
    const bool progressive = interlacing != GST_VIDEO_INTERLACE_MODE_INTERLEAVED;
    const bool interlaced = interlacing != GST_VIDEO_INTERLACE_MODE_PROGRESSIVE;
    for (const bool byFields : {false, true}) {
        if (!(byFields ? interlaced : progressive)) continue;
        zant_host::FrameScaler* scaler = byFields ? self->fields : self->whole;
        switch (scaler->Configure(plan, byFields)) {
        case zant_host::Configured::kServed: continue;
        case zant_host::Configured::kNoProcessor: return g_strdup("zantscale has no processor.");
        case zant_host::Configured::kFieldHeights:
            return g_strdup_printf(
                "zantscale scales interlaced video (interlace-mode=%s) field by field, which needs an even input "
                "height and an even output height of at least %d: cannot scale %dx%d into %dx%d.",
                gst_video_interlace_mode_to_string(interlacing), zant_host::kMinFieldOutputHeight, inW, inH, outW,
                outH);
        case zant_host::Configured::kOutputFrame:
            return g_strdup_printf(
                "the scaling library cannot write %dx%d frames: it takes output widths and heights of 16..4000.",
                outW, outH);
        case zant_host::Configured::kNoMemory:
            return g_strdup_printf("zantscale cannot allocate %" G_GSIZE_FORMAT " bytes for an output field.",
                                   scaler->FieldBufferBytes());
        case zant_host::Configured::kRefused:
            return g_strdup_printf(
                "the scaling library cannot scale %dx%d (display %u:%u) into %dx%d (display %u:%u)%s with these "
                "settings; it takes inputs of even width 4..32768 and height 4..32768%s.",
                inW, inH, source.x, source.y, outW, outH, output.x, output.y, byFields ? " by fields" : "",
                byFields ? " in each field" : "");
        }
    }
    GST_INFO_OBJECT(self,
                    "%dx%d (display %u:%u) into %dx%d (display %u:%u), %s, %s, stretch %u, linear %u, border %u",
                    inW, inH, source.x, source.y, outW, outH, output.x, output.y,
                    gst_video_interlace_mode_to_string(interlacing),
                    settings.method == METHOD_CUBIC ? "cubic" : "linear", settings.stretch, settings.linearPercent,
                    settings.maxBorder);
    self->served = TRUE;
    return nullptr;
}

// False, with the reason posted, when the caps cannot be served; no frame is
// then written, not even passed through.
gboolean Configure(GstZantScale* self, const GstVideoInfo* in_info, const GstVideoInfo* out_info)
{
    self->served = FALSE;
    gchar* why = ConfigureProcessor(self, in_info, out_info);
    if (!why) {
        g_clear_pointer(&self->refusal, g_free);
        return TRUE;
    }
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), FALSE);
    if (g_strcmp0(why, self->refusal) != 0) GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("%s", why), (nullptr));
    else GST_DEBUG_OBJECT(self, "still refused: %s", why);
    g_free(self->refusal);
    self->refusal = why;
    return FALSE;
}

gboolean gst_zant_scale_set_info(GstVideoFilter* filter, GstCaps* /*incaps*/, GstVideoInfo* in_info,
                                 GstCaps* /*outcaps*/, GstVideoInfo* out_info)
{
    return Configure(GST_ZANT_SCALE(filter), in_info, out_info);
}

// Equal caps renegotiate nothing, so a property change is applied here, once,
// before the first frame after it.
void gst_zant_scale_before_transform(GstBaseTransform* trans, GstBuffer* /*buffer*/)
{
    GstZantScale* self = GST_ZANT_SCALE(trans);
    GstVideoFilter* filter = GST_VIDEO_FILTER(trans);
    GST_OBJECT_LOCK(self);
    const gboolean replan = self->replan;
    GST_OBJECT_UNLOCK(self);
    if (replan && filter->negotiated) Configure(self, &filter->in_info, &filter->out_info);
}

// Whether a mapped frame's plane lies inside the memory mapped for it. A
// buffer's video meta may declare any offset and stride, and the library
// reads and writes wherever they point: the source up to its last row's
// 2 * width bytes, the output for height whole strides (a bordered frame is
// painted stride by stride). In 64 bits, so that no product wraps. Null when
// the frame fits, else why not (for the caller to free).
gchar* PlaneMisfit(const char* side, const GstVideoFrame* frame, gboolean wholeLastRow)
{
    const gint width = GST_VIDEO_FRAME_WIDTH(frame), height = GST_VIDEO_FRAME_HEIGHT(frame);
    const gint stride = GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0);
    const guint64 row = 2 * guint64(width);
    if (stride <= 0 || guint64(stride) < row)
        return g_strdup_printf("zantscale cannot use this %s buffer: its video meta gives a stride of %d bytes, and "
                               "a row of %d pixels takes %" G_GUINT64_FORMAT ".",
                               side, stride, width, row);
    const auto* plane = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0));
    const guint64 offset = guint64(plane - frame->map[0].data);
    const guint64 end = wholeLastRow ? offset + guint64(stride) * guint64(height)
                                     : offset + guint64(stride) * guint64(height - 1) + row;
    if (end > frame->map[0].size)
        return g_strdup_printf("zantscale cannot use this %s buffer: its video meta places %dx%d frame rows at offset "
                               "%" G_GUINT64_FORMAT ", stride %d, up to byte %" G_GUINT64_FORMAT
                               ", past the %" G_GSIZE_FORMAT " bytes it holds.",
                               side, width, height, offset, stride, end, frame->map[0].size);
    return nullptr;
}

GstFlowReturn gst_zant_scale_transform_frame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out)
{
    GstZantScale* self = GST_ZANT_SCALE(filter);
    if (!self->served) return GST_FLOW_NOT_NEGOTIATED;
    gchar* misfit = PlaneMisfit("input", in, FALSE);
    if (!misfit) misfit = PlaneMisfit("output", out, TRUE);
    if (misfit) {
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("%s", misfit), (nullptr));
        g_free(misfit);
        return GST_FLOW_ERROR;
    }
    const auto* src = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(in, 0));
    auto* dst = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(out, 0));
    // Interleaved video is interlaced throughout; mixed video frame by frame,
    // by the buffer's flag.
    zant_host::FrameScaler* scaler = GST_VIDEO_FRAME_IS_INTERLACED(in) ? self->fields : self->whole;
    if (scaler->Scale(src, dst, GST_VIDEO_FRAME_PLANE_STRIDE(in, 0), GST_VIDEO_FRAME_PLANE_STRIDE(out, 0)) != S_OK) {
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("The scaling library refused a frame."),
                          ("source stride %d, output stride %d", GST_VIDEO_FRAME_PLANE_STRIDE(in, 0),
                           GST_VIDEO_FRAME_PLANE_STRIDE(out, 0)));
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

}  // namespace

static void gst_zant_scale_class_init(GstZantScaleClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* trans_class = GST_BASE_TRANSFORM_CLASS(klass);
    GstVideoFilterClass* filter_class = GST_VIDEO_FILTER_CLASS(klass);

    object_class->set_property = gst_zant_scale_set_property;
    object_class->get_property = gst_zant_scale_get_property;
    object_class->finalize = gst_zant_scale_finalize;

    const auto flags =
        GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING);
    g_object_class_install_property(
        object_class, PROP_METHOD,
        g_param_spec_enum("method", "Method", "Scaling algorithm", zant_scale_method_get_type(), kDefaultMethod,
                          flags));
    g_object_class_install_property(
        object_class, PROP_STRETCH,
        g_param_spec_uint("stretch", "Stretch",
                          "How far a picture narrower than the output display is stretched toward the full width, "
                          "in percent (0: side borders that keep the aspect ratio, 100: full width)",
                          0, kMaxPercent, kDefaultStretch, flags));
    g_object_class_install_property(
        object_class, PROP_LINEAR_PERCENT,
        g_param_spec_uint("linear-percent", "Linear percent",
                          "Share of the picture's width kept undistorted in the middle when a panorama widening "
                          "replaces side borders wider than max-border (100: never widen)",
                          0, kMaxPercent, kDefaultLinearPercent, flags));
    g_object_class_install_property(
        object_class, PROP_MAX_BORDER,
        g_param_spec_uint("max-border", "Maximum border",
                          "Widest total of both side borders, in pixels, left before a panorama widening "
                          "(rounded to a multiple of 16; used only when linear-percent is below 100)",
                          0, kMaxBorder, kDefaultMaxBorder, flags));

    gst_element_class_set_static_metadata(
        element_class, "Zant video scaler", "Filter/Converter/Video/Scaler",
        "Scales packed YUY2 frames into the output frame by both display aspect ratios: side borders "
        "(pillarbox), a partial or full stretch, a panorama widening, or top and bottom borders (letterbox); "
        "interlaced frames field by field. Borders are Y=0, U=V=128.",
        "zantvideoscaling developers");
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);

    trans_class->start = gst_zant_scale_start;
    trans_class->stop = gst_zant_scale_stop;
    trans_class->transform_caps = gst_zant_scale_transform_caps;
    trans_class->fixate_caps = gst_zant_scale_fixate_caps;
    trans_class->before_transform = gst_zant_scale_before_transform;
    filter_class->set_info = gst_zant_scale_set_info;
    filter_class->transform_frame = gst_zant_scale_transform_frame;

    gst_type_mark_as_plugin_api(zant_scale_method_get_type(), GstPluginAPIFlags(0));
}

static void gst_zant_scale_init(GstZantScale* self)
{
    self->settings = Settings{kDefaultMethod, kDefaultStretch, kDefaultLinearPercent, kDefaultMaxBorder};
    self->replan = FALSE;
    self->whole = nullptr;
    self->fields = nullptr;
    self->served = FALSE;
    self->refusal = nullptr;
    gst_base_transform_set_qos_enabled(GST_BASE_TRANSFORM(self), TRUE);
}

static gboolean plugin_init(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(gst_zant_scale_debug, "zantscale", 0, "zantscale video scaler");
    return gst_element_register(plugin, "zantscale", GST_RANK_NONE, GST_TYPE_ZANT_SCALE);
}

#ifndef ZANT_GST_VERSION
#  define ZANT_GST_VERSION "unknown"
#endif

// "BSD" is GStreamer's name for the project's BSD 2-Clause licence (LICENSE).
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, zantscale,
                  "Scales packed YUY2 video by display aspect ratio with the zantvideoscaling library",
                  plugin_init, ZANT_GST_VERSION, "BSD", "zantvideoscaling", "zantvideoscaling")
