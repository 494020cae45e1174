// SPDX-License-Identifier: BSD-2-Clause
// The zantscale element under GstHarness: negotiation, the properties, the
// refusals, passthrough, and frames equal byte for byte to zant-scale's for
// the same input.
#include <glib/gstdio.h>
#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// 4:3 NTSC-sized frames (720 * 8 : 480 * 9 = 4:3) and a 16:9 1080p frame.
const char* const kSd43 = "video/x-raw,format=YUY2,width=720,height=480,pixel-aspect-ratio=8/9,framerate=30000/1001";
// Names no framerate, so the 30000/1001 that the first negotiation test finds in the output caps
// has to come from the input.
const char* const k1080 = "video/x-raw,format=YUY2,width=1920,height=1080,pixel-aspect-ratio=1/1";

using Properties = std::vector<std::pair<const char*, const char*>>;

// Packed YUY2 noise with luma 16..235 and chroma 16..240: no scaled sample
// of the picture can be taken for a border byte (luma 0).
std::vector<uint8_t> NoiseFrame(int width, int height, uint32_t seed)
{
    // The same seed gives the same bytes on each run, so a failing comparison can be repeated.
    std::mt19937 random(seed);
    std::vector<uint8_t> frame(size_t(2) * width * height);
    // Even bytes are luma, 16 + 0..219 = 16..235, and odd bytes are chroma, 16 + 0..224 = 16..240.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(16 + random() % (i % 2 == 0 ? 220 : 225));
    return frame;
}

// Turns fixed caps into a video info. Ranges such as width=[16,640] cannot be parsed this way, so
// it serves the input caps and not the downstream ones. A parse failure is recorded against the
// running test, which then goes on.
GstVideoInfo InfoOf(const char* caps)
{
    GstCaps* c = gst_caps_from_string(caps);
    GstVideoInfo info;
    EXPECT_TRUE(gst_video_info_from_caps(&info, c)) << caps;
    gst_caps_unref(c);
    return info;
}

// Drives one zantscale element between a fake source and a fake sink. Properties and an output
// pool are set first, then Negotiate fixes the input caps and stores them in m_input, from which
// the push methods take the frame size. Each push runs the element in the calling thread, so its
// result can be read by Pull and Error directly afterwards. Caps stay in force from frame to
// frame, which lets a test change a property between two pushes.
class Harness {
public:
    explicit Harness(const Properties& properties = {})
        : m_h(gst_harness_new("zantscale")), m_bus(gst_bus_new())
    {
        // Without a bus the element's messages would be dropped, and Error could not tell a silent
        // refusal from an explained one.
        gst_element_set_bus(m_h->element, m_bus);
        // Set before any caps or frame arrive, so the first plan is already made with these
        // values.
        for (const auto& [name, value] : properties) Set(name, value);
    }
    ~Harness()
    {
        gst_harness_teardown(m_h);
        // The element holds a reference of its own to the bus, so this gives back the one from
        // gst_bus_new.
        gst_object_unref(m_bus);
    }
    // A copy would tear down the same GstHarness a second time.
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Parses the text into the property's own type, so enum values such as "cubic" and numbers
    // such as "50" can share one table of strings.
    void Set(const char* name, const char* value) { gst_util_set_object_arg(G_OBJECT(m_h->element), name, value); }

    // Sends `input` caps and answers caps queries downstream with
    // `downstream`; the element negotiates on the first frame.
    void Negotiate(const char* input, const char* downstream)
    {
        // Has to come before the input caps, because the element chooses its output caps from what
        // downstream answers.
        gst_harness_set_sink_caps_str(m_h, downstream);
        // GStreamer wants stream-start, caps and segment in this order ahead of the first buffer.
        // The events' results are not looked at: refused caps show up as GST_FLOW_NOT_NEGOTIATED
        // from the next push.
        gst_harness_push_event(m_h, gst_event_new_stream_start("zantscale-test"));
        // Kept for Push and PushPlaced, whose row length and row count come from here.
        m_input = InfoOf(input);
        gst_harness_push_event(m_h, gst_event_new_caps(gst_caps_from_string(input)));
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_harness_push_event(m_h, gst_event_new_segment(&segment));
    }

    // Pushes one frame with `padding` bytes after each row and the buffer
    // flags `flags`.
    GstFlowReturn Push(const std::vector<uint8_t>& frame, int padding = 0, guint flags = 0)
    {
        const int w = GST_VIDEO_INFO_WIDTH(&m_input), h = GST_VIDEO_INFO_HEIGHT(&m_input);
        // With a padding of 64, a 720 pixel row takes 1440 + 64 = 1504 bytes and the 480 rows take
        // 721920. Without padding the rows are packed and no video meta is attached, so the
        // element has to rely on the layout that the caps imply.
        const int stride = 2 * w + padding;
        return PushPlaced(frame, 0, stride, size_t(stride) * h, padding != 0, flags);
    }

    // Pushes one frame in a buffer of `size` bytes, its rows placed at
    // `offset` and `stride` (declared by a video meta when `meta`); rows that
    // would not lie inside the buffer are left out, as a producer whose meta
    // is wrong sends them.
    GstFlowReturn PushPlaced(const std::vector<uint8_t>& frame, gsize offset, gint stride, gsize size,
                             bool meta = true, guint flags = 0)
    {
        const int w = GST_VIDEO_INFO_WIDTH(&m_input), h = GST_VIDEO_INFO_HEIGHT(&m_input);
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        // 0xee is 238, above the noise's highest luma of 235. Padding or a left-out row that was
        // read as picture would therefore change the scaled frame and fail the comparison.
        std::fill_n(map.data, size, uint8_t(0xee));
        for (int y = 0; y < h; ++y) {
            // Computed in 64 bits because the tests pass strides that are negative or whose
            // product leaves 32 bits: 8966529 * 479 = 4294967391.
            const int64_t start = int64_t(offset) + int64_t(stride) * y;
            // A row is copied whole or not at all. With offset 2, stride 1440 and 691200 bytes,
            // row 479 would span 689762..691202 and is skipped, while the meta still declares it.
            if (start >= 0 && start + 2 * w <= int64_t(size))
                std::copy_n(frame.data() + size_t(2) * w * y, 2 * w, map.data + start);
        }
        gst_buffer_unmap(buffer, &map);
        GST_BUFFER_FLAG_SET(buffer, flags);
        if (meta) {
            // YUY2 has a single plane, so the first entry is the one that counts and the rest are
            // zero.
            gsize offsets[GST_VIDEO_MAX_PLANES] = {offset};
            gint strides[GST_VIDEO_MAX_PLANES] = {stride};
            gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_YUY2, w, h, 1, offsets,
                                           strides);
        }
        // gst_harness_push takes the buffer over, so the address is noted before the call.
        m_lastPushed = buffer;
        return gst_harness_push(m_h, buffer);
    }

    // Downstream offers `pool` for the output (before the first frame).
    void OfferOutputPool(GstBufferPool* pool, gsize size)
    {
        // Travels with the probe as its user data and holds one reference to the pool.
        struct Offer {
            GstBufferPool* pool;
            guint size;
        };
        GstPad* src = gst_element_get_static_pad(m_h->element, "src");
        // The element asks for buffers with an allocation query that leaves through its source
        // pad. The probe catches it there and adds the pool, as a real downstream element would do
        // in its answer.
        gst_pad_add_probe(
            src, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
            [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
                const auto* offer = static_cast<const Offer*>(data);
                // A query probe runs once as the query goes out and again when the answer comes
                // back. Testing for PUSH adds the pool on the way out alone, so it is offered
                // once. The last two arguments ask for at least 1 buffer and set no upper limit.
                if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION && (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_PUSH))
                    gst_query_add_allocation_pool(query, offer->pool, offer->size, 1, 0);
                return GST_PAD_PROBE_OK;
            },
            new Offer{GST_BUFFER_POOL(gst_object_ref(pool)), guint(size)},
            [](gpointer data) {
                // Runs when the probe goes away, at the latest with the pad, and gives back the
                // pool reference taken above. The caller may thus drop its own reference right
                // after OfferOutputPool.
                auto* offer = static_cast<Offer*>(data);
                gst_object_unref(offer->pool);
                delete offer;
            });
        gst_object_unref(src);
    }

    // The next output frame, rows packed; `same` tells whether it is the
    // buffer last pushed (passthrough), `flags` gives its buffer flags.
    std::vector<uint8_t> Pull(bool* same = nullptr, guint* flags = nullptr)
    {
        // Does not wait: a frame that the push produced is already queued, and a missing one is
        // reported at once.
        GstBuffer* buffer = gst_harness_try_pull(m_h);
        if (!buffer) {
            ADD_FAILURE() << "no output frame";
            return {};
        }
        if (same) *same = buffer == m_lastPushed;
        if (flags) *flags = GST_BUFFER_FLAGS(buffer);
        // The size comes from the caps that reached the sink pad, so a frame that does not fit its
        // negotiated caps fails to map below.
        const GstVideoInfo info = OutputInfo();
        std::vector<uint8_t> packed;
        GstVideoFrame frame;
        // Mapping honours a video meta on the buffer, so offset and stride are the ones the buffer
        // declares and not those derived from the caps.
        if (gst_video_frame_map(&frame, const_cast<GstVideoInfo*>(&info), buffer, GST_MAP_READ)) {
            const int rowBytes = 2 * GST_VIDEO_INFO_WIDTH(&info);
            const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            for (int y = 0; y < GST_VIDEO_INFO_HEIGHT(&info); ++y) {
                // Steps by the declared stride but copies the picture bytes alone. For a pool
                // stride of 3904, that takes 3840 bytes of each 1080p row and drops the other 64,
                // which makes frames of different layouts comparable.
                const uint8_t* row = data + size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0)) * y;
                packed.insert(packed.end(), row, row + rowBytes);
            }
            gst_video_frame_unmap(&frame);
        } else {
            ADD_FAILURE() << "the output frame does not match its caps";
        }
        gst_buffer_unref(buffer);
        return packed;
    }

    // The caller owns the returned reference. It is null as long as no caps have reached the sink
    // pad.
    GstCaps* OutputCaps() { return gst_pad_get_current_caps(m_h->sinkpad); }

    GstVideoInfo OutputInfo()
    {
        GstVideoInfo info;
        // Leaves a defined, empty info with width and height 0 for the case that there are no
        // output caps.
        gst_video_info_init(&info);
        if (GstCaps* caps = OutputCaps()) {
            EXPECT_TRUE(gst_video_info_from_caps(&info, caps));
            gst_caps_unref(caps);
        }
        return info;
    }

    // Asks the base class for its mode. Together with the `same` result of Pull, this tells both
    // that the element is set to pass frames on and that it really did.
    bool Passthrough() { return gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(m_h->element)); }

    // The text of the first error the element posted, or "".
    std::string Error()
    {
        // Takes the message off the bus and discards any other kind in front of it, without
        // waiting. A second call therefore gives the next error, or "" if there was just one,
        // which is how the tests check that a reason is posted once.
        GstMessage* message = gst_bus_pop_filtered(m_bus, GST_MESSAGE_ERROR);
        if (!message) return "";
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::string text = error->message;
        g_error_free(error);
        gst_message_unref(message);
        return text;
    }

private:
    GstHarness* m_h;
    GstBus* m_bus;
    // All zero until Negotiate fills it, so a frame can be pushed only after that call.
    GstVideoInfo m_input{};
    GstBuffer* m_lastPushed = nullptr;  // compared only, never dereferenced
};

// A downstream buffer pool whose buffers carry a video meta of a chosen
// offset and stride, in a chosen size, as any downstream pool may declare.
struct PlacedPool {
    // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
    // parent type, and the casts below rely on the two being equal.
    GstBufferPool parent;
    gsize offset;
    gint stride;
    gsize size;
    gint width;
    gint height;
};
// GObject needs a class structure that begins with the parent's. The pool adds nothing to it.
struct PlacedPoolClass {
    GstBufferPoolClass parent_class;
};
// Generates placed_pool_get_type and expects placed_pool_class_init and placed_pool_init under
// exactly these names, both defined below.
G_DEFINE_TYPE(PlacedPool, placed_pool, GST_TYPE_BUFFER_POOL)

GstFlowReturn PlacedPoolAlloc(GstBufferPool* pool, GstBuffer** buffer, GstBufferPoolAcquireParams*)
{
    // Valid because the GstBufferPool is the first member of PlacedPool.
    const auto* self = reinterpret_cast<const PlacedPool*>(pool);
    *buffer = gst_buffer_new_allocate(nullptr, self->size, nullptr);
    gsize offsets[GST_VIDEO_MAX_PLANES] = {self->offset};
    gint strides[GST_VIDEO_MAX_PLANES] = {self->stride};
    // A meta attached during allocation counts as part of the pooled buffer, so it remains when
    // the buffer is returned and handed out again. Nothing here checks that the placement fits
    // `size`; the tests need placements that do not.
    gst_buffer_add_video_meta_full(*buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_YUY2, self->width,
                                   self->height, 1, offsets, strides);
    return GST_FLOW_OK;
}

// Replaces the allocation alone. Configuration, activation and reuse of buffers stay with
// GstBufferPool.
void placed_pool_class_init(PlacedPoolClass* klass) { GST_BUFFER_POOL_CLASS(klass)->alloc_buffer = PlacedPoolAlloc; }
void placed_pool_init(PlacedPool*) {}

// Makes a pool whose buffers all declare the given placement. The fields have to be filled before
// the pool is activated, because PlacedPoolAlloc reads them for each buffer it makes.
GstBufferPool* NewPlacedPool(gint width, gint height, gsize offset, gint stride, gsize size)
{
    auto* pool = static_cast<PlacedPool*>(g_object_new(placed_pool_get_type(), nullptr));
    pool->offset = offset;
    pool->stride = stride;
    pool->size = size;
    pool->width = width;
    pool->height = height;
    return GST_BUFFER_POOL(pool);
}

// zant-scale's output for the same input frame, from the built binary.
std::vector<uint8_t> RunZantScale(const std::vector<uint8_t>& input, const std::vector<std::string>& args)
{
    std::vector<uint8_t> output;
    GError* error = nullptr;
    // A fresh directory for each call, so test runs side by side do not overwrite each other's
    // files.
    gchar* dir = g_dir_make_tmp("zantscale-test-XXXXXX", &error);
    if (!dir) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return output;
    }
    const std::string in = std::string(dir) + "/in.yuv", out = std::string(dir) + "/out.yuv";
    std::vector<std::string> argv = {ZANT_SCALE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"-o", out, in});
    // The pointers lead into the strings of `argv`, which must therefore stay unchanged until the
    // process has run. g_spawn_sync finds the end of the list by the null pointer.
    std::vector<gchar*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // Both start as null so that the message and the g_free calls below work whichever step fails.
    gchar* errors = nullptr;
    gchar* contents = nullptr;
    gsize length = 0;
    gint status = 0;
    // Four steps joined by ||: write the input, run the program, check its exit status, read the
    // result. The first that fails sets `error` and skips the rest. The exit status needs its own
    // step, since g_spawn_sync succeeds as soon as the program could be started and waited for.
    if (!g_file_set_contents(in.c_str(), reinterpret_cast<const gchar*>(input.data()), gssize(input.size()), &error) ||
        !g_spawn_sync(nullptr, cargv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &errors,
                      &status, &error) ||
        !g_spawn_check_wait_status(status, &error) || !g_file_get_contents(out.c_str(), &contents, &length, &error)) {
        // Adds what the program wrote to stderr, if it got as far as running. The function then
        // returns an empty vector, which equals no real frame.
        ADD_FAILURE() << "zant-scale: " << error->message << "\n" << (errors ? errors : "");
        g_error_free(error);
    } else {
        output.assign(contents, contents + length);
    }
    g_free(contents);
    g_free(errors);
    // Done after success and failure alike. The files go first because g_rmdir removes empty
    // directories only; out.yuv may not exist, so the results are ignored.
    g_remove(out.c_str());
    g_remove(in.c_str());
    g_rmdir(dir);
    g_free(dir);
    return output;
}

// The frame equals zant-scale's for the same input and settings; not
// checked in builds without zant-scale (ZANT_BUILD_TOOLS=OFF).
void ExpectSameAsZantScale(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& input,
                           const std::vector<std::string>& args)
{
    if (std::string(ZANT_SCALE_PATH).empty()) {
        std::printf("zant-scale is not built: the comparison with it is left out\n");
        return;
    }
    // Vectors compare by size as well as content, so a frame of the wrong dimensions fails here
    // too.
    EXPECT_TRUE(frame == RunZantScale(input, args)) << "the frame differs from zant-scale's";
}

// Checks that exactly `left` columns on each side and `top` lines above and
// below are border (Y = 0, U = V = 0x80) and that the picture starts there.
void ExpectBorders(const std::vector<uint8_t>& frame, int width, int height, int left, int top)
{
    // Guards the row arithmetic below against a short or empty frame. It ends this helper only;
    // the calling test continues.
    ASSERT_EQ(frame.size(), size_t(2) * width * height);
    // Wrong pixels are counted and reported in one message instead of one failure per pixel.
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = frame.data() + size_t(2) * width * y;
        const bool borderRow = y < top || y >= height - top;
        for (int x = 0; x < width; ++x) {
            const bool border = borderRow || x < left || x >= width - left;
            // The second byte of a pixel is U at even x and V at odd x. Black has 0x80 in both, so
            // one test covers either.
            const bool black = row[2 * x] == 0x00 && row[2 * x + 1] == 0x80;
            // A border pixel must be exactly black. A picture pixel is wrong if its luma is 0,
            // which the noise does not produce, so a border that is one column too wide is caught
            // as well as one too narrow.
            if (border ? !black : row[2 * x] == 0) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels that contradict side borders of " << left << " and top/bottom borders of " << top;
}

// Each size that downstream leaves open falls back to the input's: width=1280 alone gives
// 1280x480, and no size at all gives 720x480. With width=[16,640] the input's 720 does not fit,
// and 640, the closest value, is expected. The input's pixel aspect 8/9 lies within [1/2,2/1], yet
// 1/1 is expected there too.
TEST(ZantScaleNegotiation, OutputSizeFromDownstreamElseTheInputsWithSquarePixels)
{
    const struct {
        const char* input;
        const char* downstream;
        int width, height;
        const char* colorimetry;  // the input's, written out
        const char* chromaSite;   // nullptr: none given
    } cases[] = {
        {kSd43, k1080, 1920, 1080, "bt601", nullptr},
        {kSd43, "video/x-raw,format=YUY2", 720, 480, "bt601", nullptr},
        {kSd43, "video/x-raw,format=YUY2,width=1280", 1280, 480, "bt601", nullptr},
        {kSd43, "video/x-raw,format=YUY2,width=[16,640],pixel-aspect-ratio=[1/2,2/1]", 640, 480, "bt601", nullptr},
        {"video/x-raw,format=YUY2,width=720,height=480,pixel-aspect-ratio=8/9,framerate=30000/1001,"
         "colorimetry=bt709,chroma-site=jpeg",
         k1080, 1920, 1080, "bt709", "jpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " into " + c.downstream);
        Harness h;
        h.Negotiate(c.input, c.downstream);
        // All inputs in the table are 720x480, so one frame size serves them all.
        ASSERT_EQ(h.Push(NoiseFrame(720, 480, 1)), GST_FLOW_OK);
        EXPECT_EQ(h.Pull().size(), size_t(2) * c.width * c.height);

        GstCaps* caps = h.OutputCaps();
        ASSERT_NE(caps, nullptr);
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        int width = 0, height = 0, parN = 0, parD = 0, fpsN = 0, fpsD = 0;
        EXPECT_TRUE(gst_structure_get_int(s, "width", &width) && gst_structure_get_int(s, "height", &height));
        EXPECT_TRUE(gst_structure_get_fraction(s, "pixel-aspect-ratio", &parN, &parD));
        EXPECT_TRUE(gst_structure_get_fraction(s, "framerate", &fpsN, &fpsD));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Checks both terms in one comparison: 1/1 gives 1 * 1000 + 1 = 1001. The framerate below
        // is folded the same way, with a factor of 10000 to make room for 1001.
        EXPECT_EQ(parN * 1000 + parD, 1001) << "pixel-aspect-ratio " << parN << "/" << parD;
        EXPECT_EQ(fpsN * 10000 + fpsD, 30000 * 10000 + 1001) << "framerate " << fpsN << "/" << fpsD;
        // Written explicitly: a 1080-line frame without colorimetry would
        // read as BT.709, the samples are the input's BT.601.
        const char* colorimetry = gst_structure_get_string(s, "colorimetry");
        EXPECT_STREQ(colorimetry ? colorimetry : "(none)", c.colorimetry);
        const char* site = gst_structure_get_string(s, "chroma-site");
        // Checked only where the input names a site; otherwise the test leaves open what the
        // output caps say.
        if (c.chromaSite) {
            EXPECT_STREQ(site ? site : "(none)", c.chromaSite);
        }
        gst_caps_unref(caps);
        EXPECT_EQ(h.Error(), "");
    }
}

// Each case sets properties on the element and the matching options on zant-scale, then expects
// equal frames. The border check is separate and still tests the geometry when the comparison is
// left out.
TEST(ZantScaleFrames, EachPropertyScalesAsZantScaleDoes)
{
    // zant-scale is told display aspects, while the element has to work them out from the caps:
    // 720 * 8 : 480 * 9 = 5760 : 4320 = 4:3.
    const std::vector<std::string> sdInto1080 = {"--input-size", "720x480", "--output-size", "1920x1080",
                                                 "--source-aspect", "4:3", "--output-aspect", "16:9"};
    const struct {
        const char* name;
        Properties properties;
        std::vector<std::string> zantScaleArgs;
        // The natural border is (1920 - 1440) / 2 = 240. A stretch of 50 halves it to 120 and 100
        // removes it. max-border counts both sides together, so 480 allows the full 240 on each.
        int left;  // border columns on each side
        // Bytes after each source row. They must not affect the picture, so the padded case is
        // compared with the same zant-scale options as the unpadded one.
        int padding = 0;
    } cases[] = {
        // 4:3 in 16:9: 1440 active columns from x = 240.
        {"linear", {}, {}, 240},
        {"cubic", {{"method", "cubic"}}, {"--algorithm", "cubic"}, 240},
        {"padded source rows", {{"method", "cubic"}}, {"--algorithm", "cubic"}, 240, 64},
        {"stretch 50", {{"stretch", "50"}}, {"--stretch", "50"}, 120},
        {"cubic stretch 100", {{"method", "cubic"}, {"stretch", "100"}}, {"--algorithm", "cubic", "--stretch", "100"}, 0},
        // The panorama widening leaves the maximum border, rounded to 16: 96.
        {"panorama",
         {{"linear-percent", "50"}, {"max-border", "100"}},
         {"--linear-percent", "50", "--max-border", "100"},
         48},
        {"max border at the natural border",
         {{"linear-percent", "50"}, {"max-border", "480"}},
         {"--linear-percent", "50", "--max-border", "480"},
         240},
    };
    const std::vector<uint8_t> input = NoiseFrame(720, 480, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.properties);
        h.Negotiate(kSd43, k1080);
        ASSERT_EQ(h.Push(input, c.padding), GST_FLOW_OK);
        const std::vector<uint8_t> frame = h.Pull();
        ExpectBorders(frame, 1920, 1080, c.left, 0);
        std::vector<std::string> args = sdInto1080;
        args.insert(args.end(), c.zantScaleArgs.begin(), c.zantScaleArgs.end());
        ExpectSameAsZantScale(frame, input, args);
    }
}

// A 16:9 picture 720 wide needs 720 * 9 / 16 = 405 lines, which would leave 75 lines to split. The
// expected 406 leaves 74, or 37 above and 37 below.
TEST(ZantScaleFrames, WiderSourceIsLetterboxed)
{
    // 720 * 32 : 480 * 27 = 16:9 into a 3:2 frame: 406 lines from y = 37.
    const char* wide = "video/x-raw,format=YUY2,width=720,height=480,pixel-aspect-ratio=32/27,framerate=25/1";
    const std::vector<uint8_t> input = NoiseFrame(720, 480, 3);
    Harness h;
    h.Negotiate(wide, "video/x-raw,format=YUY2,pixel-aspect-ratio=1/1");
    ASSERT_EQ(h.Push(input), GST_FLOW_OK);
    const std::vector<uint8_t> frame = h.Pull();
    ExpectBorders(frame, 720, 480, 0, 37);
    ExpectSameAsZantScale(frame, input, {"--input-size", "720x480", "--source-aspect", "16:9"});
}

// One element goes from linear to cubic and back under unchanged caps, so passthrough has to be
// switched off and on again by the property alone.
TEST(ZantScaleFrames, EqualCapsPassThroughWithLinearOnlyAndPropertiesApplyMidStream)
{
    const std::vector<uint8_t> input = NoiseFrame(720, 480, 4);
    Harness h;
    h.Negotiate(kSd43, kSd43);
    bool same = false;

    ASSERT_EQ(h.Push(input), GST_FLOW_OK);
    EXPECT_TRUE(h.Pull(&same) == input);
    EXPECT_TRUE(same) << "linear with equal caps should pass the buffer through";
    EXPECT_TRUE(h.Passthrough());

    // The cubic filter is no identity: it scales even equal caps.
    h.Set("method", "cubic");
    ASSERT_EQ(h.Push(input), GST_FLOW_OK);
    const std::vector<uint8_t> cubic = h.Pull(&same);
    EXPECT_FALSE(same);
    EXPECT_FALSE(h.Passthrough());
    EXPECT_FALSE(cubic == input);
    // The output keeps the input's pixel aspect of 8/9, so the target is 4:3 as well and the frame
    // has no borders.
    ExpectSameAsZantScale(cubic, input,
                          {"--input-size", "720x480", "--source-aspect", "4:3", "--output-aspect", "4:3", "--algorithm",
                           "cubic"});

    h.Set("method", "linear");
    ASSERT_EQ(h.Push(input), GST_FLOW_OK);
    h.Pull(&same);
    EXPECT_TRUE(same);
    EXPECT_EQ(h.Error(), "");
}

// No new caps are sent between the two frames. The border going from 240 to 0 shows that the new
// value was taken up by the very next frame.
TEST(ZantScaleFrames, PropertyChangeReplansBeforeTheNextFrame)
{
    Harness h;
    h.Negotiate(kSd43, k1080);
    ASSERT_EQ(h.Push(NoiseFrame(720, 480, 5)), GST_FLOW_OK);
    ExpectBorders(h.Pull(), 1920, 1080, 240, 0);
    h.Set("stretch", "100");
    ASSERT_EQ(h.Push(NoiseFrame(720, 480, 6)), GST_FLOW_OK);
    ExpectBorders(h.Pull(), 1920, 1080, 0, 0);
}

TEST(ZantScaleFrames, PropertyChangeToAnUnservedPlanStopsTheStream)
{
    // Two-line frames pass through with linear; the library refuses to
    // scale them.
    const char* twoLines = "video/x-raw,format=YUY2,width=720,height=2,framerate=25/1";
    Harness h;
    h.Negotiate(twoLines, twoLines);
    ASSERT_EQ(h.Push(NoiseFrame(720, 2, 8)), GST_FLOW_OK);
    h.Pull();
    // Setting the property reports nothing by itself; the refusal comes with the next push, as its
    // return value and as a message on the bus.
    h.Set("method", "cubic");
    EXPECT_EQ(h.Push(NoiseFrame(720, 2, 9)), GST_FLOW_NOT_NEGOTIATED);
    const std::string error = h.Error();
    EXPECT_NE(error.find("cannot write 720x2 frames"), std::string::npos) << error;
}

TEST(ZantScaleFrames, BuffersWhoseVideoMetaDoesNotFitThemAreRefusedWithAMessage)
{
    // 720x480 in (rows of 1440 bytes) into 1080p (rows of 3840 bytes).
    constexpr gsize kIn = 1440 * 480, kOut = 3840 * 1080;
    const std::vector<uint8_t> input = NoiseFrame(720, 480, 10);
    // The result for a packed buffer without a meta. Where the rows lie in memory must not alter
    // the picture, so the accepted placements below have to give this same frame.
    std::vector<uint8_t> expected;
    {
        Harness h;
        h.Negotiate(kSd43, k1080);
        ASSERT_EQ(h.Push(input), GST_FLOW_OK);
        expected = h.Pull();
    }
    // The two directions have different limits. A source may end with its last picture byte: 32 +
    // 1504 * 479 + 1440 is accepted. An output must hold whole strides: 3904 * 1080 = 4216320
    // bytes are needed, so 3904 * 1079 + 3840 = 4216256 is refused although all picture bytes
    // would fit.
    const struct {
        const char* name;
        gsize inOffset;
        gint inStride;
        gsize inSize;
        gsize outOffset;  // with outStride 0, no pool is offered downstream
        gint outStride;
        gsize outSize;
        const char* message;  // part of the error text; nullptr: scaled as usual
    } cases[] = {
        {"source rows up to the buffer's end, the last without its padding", 32, 1504, 32 + 1504 * 479 + 1440, 0, 0, 0,
         nullptr},
        {"source stride past the buffer", 0, 1504, kIn, 0, 0, 0, "up to byte 721856, past the 691200 bytes"},
        {"source offset past the last row", 2, 1440, kIn, 0, 0, 0, "up to byte 691202, past the 691200 bytes"},
        // 8966529 * 479 is 2^32 + 95: a 32-bit product would fit.
        {"source stride whose product wraps 32 bits", 0, 8966529, kIn, 0, 0, 0, "past the 691200 bytes"},
        {"source stride shorter than a row", 0, 1438, kIn, 0, 0, 0, "input buffer: its video meta gives a stride of 1438"},
        {"source stride 0", 0, 0, kIn, 0, 0, 0, "a stride of 0 bytes"},
        {"source rows bottom up", 1440 * 479, -1440, kIn, 0, 0, 0, "a stride of -1440 bytes"},
        {"output rows up to the buffer's end", 0, 1440, kIn, 64, 3904, 64 + 3904 * 1080, nullptr},
        {"output rows whose last lacks its padding", 0, 1440, kIn, 0, 3904, 3904 * 1079 + 3840,
         "output buffer: its video meta places 1920x1080 frame rows at offset 0, stride 3904, up to byte 4216320"},
        {"output offset past the last row", 0, 1440, kIn, 16, 3840, kOut, "past the 4147200 bytes"},
        {"output stride shorter than a row", 0, 1440, kIn, 0, 3838, kOut, "output buffer: its video meta gives a stride of 3838"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // The pool has to be offered before the first frame, when the element asks downstream for
        // buffers.
        if (c.outStride != 0) {
            GstBufferPool* pool = NewPlacedPool(1920, 1080, c.outOffset, c.outStride, c.outSize);
            h.OfferOutputPool(pool, c.outSize);
            // The probe holds its own reference, so the pool lives on in the harness.
            gst_object_unref(pool);
        }
        h.Negotiate(kSd43, k1080);
        const GstFlowReturn flow = h.PushPlaced(input, c.inOffset, c.inStride, c.inSize);
        if (!c.message) {
            ASSERT_EQ(flow, GST_FLOW_OK);
            EXPECT_TRUE(h.Pull() == expected) << "the frame differs from the packed buffer's";
            EXPECT_EQ(h.Error(), "");
            continue;
        }
        // A wrong buffer gives GST_FLOW_ERROR, unlike the GST_FLOW_NOT_NEGOTIATED for caps or
        // settings that cannot be served.
        EXPECT_EQ(flow, GST_FLOW_ERROR);
        const std::string error = h.Error();
        EXPECT_NE(error.find(c.message), std::string::npos) << "error: \"" << error << "\"";
    }
}

// Interlaced video is scaled field by field, as zant-scale scales it with
// --interlace: interleaved video every frame, mixed video the buffers flagged
// interlaced. The interlacing and its flags are kept.
TEST(ZantScaleFrames, InterlacedFramesAreScaledByFields)
{
    const char* const interleaved = "video/x-raw,format=YUY2,width=720,height=480,pixel-aspect-ratio=8/9,"
                                    "framerate=30000/1001,interlace-mode=interleaved,field-order=bottom-field-first";
    const char* const mixed = "video/x-raw,format=YUY2,width=720,height=480,pixel-aspect-ratio=32/27,"
                              "framerate=30000/1001,interlace-mode=mixed";
    const std::vector<std::string> pillarbox = {"--input-size", "720x480", "--output-size", "1920x1080",
                                                "--source-aspect", "4:3", "--output-aspect", "16:9"};
    // 16:9 into 720x480 of square pixels (3:2): bars of 38 lines by fields.
    const std::vector<std::string> letterbox = {"--input-size", "720x480", "--source-aspect", "16:9"};
    // Both the flags set on the interlaced buffer and the mask applied to the output's flags, so
    // unrelated buffer flags do not disturb the comparison.
    const guint interlaced = GST_VIDEO_BUFFER_FLAG_INTERLACED | GST_VIDEO_BUFFER_FLAG_TFF;
    const struct {
        const char* name;
        const char* input;
        const char* downstream;
        Properties properties;
        guint flags;
        std::vector<std::string> zantScaleArgs;
        // The same letterbox has 38 lines by fields and 37 for a whole frame. By fields the border
        // is shared evenly, 19 lines in each field, which leaves 480 - 2 * 38 = 404 lines, or 202
        // per field.
        int left, top;
    } cases[] = {
        {"interleaved, pillarbox", interleaved, k1080, {}, 0, pillarbox, 240, 0},
        {"interleaved, pillarbox, cubic", interleaved, k1080, {{"method", "cubic"}}, 0, pillarbox, 240, 0},
        {"mixed, an interlaced frame", mixed, "video/x-raw,format=YUY2,pixel-aspect-ratio=1/1", {}, interlaced,
         letterbox, 0, 38},
        {"mixed, a progressive frame", mixed, "video/x-raw,format=YUY2,pixel-aspect-ratio=1/1", {}, 0, letterbox, 0,
         37},
    };
    const std::vector<uint8_t> input = NoiseFrame(720, 480, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.properties);
        h.Negotiate(c.input, c.downstream);
        ASSERT_EQ(h.Push(input, 0, c.flags), GST_FLOW_OK);
        guint flags = 0;
        const std::vector<uint8_t> frame = h.Pull(nullptr, &flags);
        // For the interleaved cases c.flags is 0, so the element must not add these flags either.
        EXPECT_EQ(flags & interlaced, c.flags);
        const GstVideoInfo in = InfoOf(c.input), out = h.OutputInfo();
        ExpectBorders(frame, GST_VIDEO_INFO_WIDTH(&out), GST_VIDEO_INFO_HEIGHT(&out), c.left, c.top);
        std::vector<std::string> args = c.zantScaleArgs;
        // Compares addresses, not text, which works because the table stores the very pointer
        // declared above. Interleaved caps mean fields for every buffer; with mixed caps the
        // buffer's flags decide.
        const bool byFields = c.input == interleaved || c.flags != 0;
        // The interleaved caps say bottom field first, yet tff is passed for them too. The test
        // thus expects the field order to have no influence on the scaled samples.
        if (byFields) args.insert(args.end(), {"--interlace", "tff"});
        // The one property used in this table is method=cubic, so a non-empty list stands for it.
        if (c.properties.size()) args.insert(args.end(), {"--algorithm", "cubic"});
        ExpectSameAsZantScale(frame, input, args);

        EXPECT_EQ(GST_VIDEO_INFO_INTERLACE_MODE(&out), GST_VIDEO_INFO_INTERLACE_MODE(&in));
        EXPECT_EQ(GST_VIDEO_INFO_FIELD_ORDER(&out), GST_VIDEO_INFO_FIELD_ORDER(&in));
        EXPECT_EQ(h.Error(), "");
    }
}

// Each case is meant to break one rule. For instance, the width 4002 is even, so it is the range
// that refuses it, and 65537/65536 makes the display aspect 196611:131072, which cannot be
// reduced.
TEST(ZantScaleNegotiation, RefusesWhatTheLibraryCannotServeWithAMessage)
{
    const struct {
        const char* name;
        const char* input;
        const char* downstream;
        const char* message;  // part of the error text
    } cases[] = {
        {"odd output width", kSd43, "video/x-raw,format=YUY2,width=1919,height=1080", "even output width"},
        {"fields in planes of their own",
         "video/x-raw,format=YUY2,width=720,height=480,interlace-mode=fields,framerate=30000/1001", k1080,
         "interlace-mode=fields, fields in buffers or planes of their own, is refused"},
        {"interlaced, odd input height",
         "video/x-raw,format=YUY2,width=720,height=481,interlace-mode=interleaved,framerate=30000/1001", k1080,
         "field by field, which needs an even input height and an even output height of at least 32: cannot scale "
         "720x481 into 1920x1080"},
        {"mixed, output 30 lines high",
         "video/x-raw,format=YUY2,width=720,height=480,interlace-mode=mixed,framerate=30000/1001",
         "video/x-raw,format=YUY2,width=720,height=30", "cannot scale 720x480 into 720x30"},
        {"interlaced, fields of 3 lines",
         "video/x-raw,format=YUY2,width=720,height=6,interlace-mode=interleaved,framerate=30000/1001", k1080,
         "into 1920x1080 (display 16:9) by fields with these settings"},
        {"output too wide", kSd43, "video/x-raw,format=YUY2,width=4002,height=1080", "16..4000"},
        {"output too low", kSd43, "video/x-raw,format=YUY2,width=1920,height=8", "16..4000"},
        {"plan refused: input of 2 lines", "video/x-raw,format=YUY2,width=720,height=2,framerate=25/1", k1080,
         "cannot scale 720x2"},
        {"aspect terms too large",
         "video/x-raw,format=YUY2,width=720,height=480,pixel-aspect-ratio=65537/65536,framerate=25/1", k1080,
         "display aspect ratio of the input, 720x480 at pixel-aspect-ratio 65537/65536: in lowest terms a term "
         "exceeds 65535."},
        {"pixel aspect 0", "video/x-raw,format=YUY2,width=720,height=480,pixel-aspect-ratio=0/1,framerate=25/1",
         k1080, "display aspect ratio of the input, 720x480 at pixel-aspect-ratio 0/1: a term is 0."},
        {"other colorimetry downstream", kSd43, "video/x-raw,format=YUY2,width=1920,height=1080,colorimetry=bt709",
         "converts no colours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.Negotiate(c.input, c.downstream);
        // The frames are made to the size of the case's own input caps, so the buffer is the right
        // size and the refusal has to come from the caps.
        const GstVideoInfo in = InfoOf(c.input);
        // Every frame is refused; the reason is posted once.
        for (int frame = 0; frame < 2; ++frame)
            EXPECT_EQ(h.Push(NoiseFrame(GST_VIDEO_INFO_WIDTH(&in), GST_VIDEO_INFO_HEIGHT(&in), 7)),
                      GST_FLOW_NOT_NEGOTIATED);
        const std::string error = h.Error();
        EXPECT_NE(error.find(c.message), std::string::npos) << "error: \"" << error << "\"";
        // The first call took the error off the bus. Another one here would mean that the second
        // frame posted the reason again.
        EXPECT_EQ(h.Error(), "");
    }

    // A field per buffer (interlace-mode=alternate) comes with the caps
    // feature format:Interlaced, which the pad templates leave out: such caps
    // are refused before the element sees them, so that upstream can offer
    // interleaved frames instead.
    Harness h;
    h.Negotiate("video/x-raw(format:Interlaced),format=YUY2,width=720,height=480,interlace-mode=alternate,"
                "framerate=30000/1001",
                k1080);
    // Only the return value is checked: the element does not see these caps and so has no reason
    // of its own to post.
    EXPECT_EQ(h.Push(NoiseFrame(720, 480, 7)), GST_FLOW_NOT_NEGOTIATED);
}

}  // namespace

int main(int argc, char** argv)
{
    // The plugin from the build tree alone, scanned in this process (an
    // instrumented plugin cannot load into the uninstrumented scanner).
    g_setenv("GST_PLUGIN_PATH", ZANT_GST_PLUGIN_DIR, TRUE);
    g_setenv("GST_PLUGIN_SYSTEM_PATH_1_0", "", TRUE);
    g_setenv("GST_REGISTRY_FORK", "no", TRUE);
    // A registry file of the tests' own keeps their plugin list apart from the user's normal
    // GStreamer cache.
    g_setenv("GST_REGISTRY", ZANT_GST_REGISTRY, TRUE);
    // Takes the GStreamer options out of argc and argv, then GoogleTest takes out its own.
    gst_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Kept in a variable because gst_deinit has to run after the last test, and GStreamer cannot
    // be used again in the process afterwards.
    const int result = RUN_ALL_TESTS();
    gst_deinit();
    return result;
}
