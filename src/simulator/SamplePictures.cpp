/*
 * Makes the simulator's catalogue pictures from their names. The prefix, extension and digits of a
 * name pick a Shape. Each Shape is rendered and encoded once and cached for the process. Every
 * request then gets a copy of those bytes with the content key written into a comment that the
 * decoder skips. ShapeOf decides the size, Make draws and encodes, and WithComment splices a
 * comment block of the right format into the encoded file. The cache and its mutex live in
 * SamplePicture, so every caller shares them.
 */
#include "simulator/SamplePictures.h"

#include "imaging/ImagingRuntime.h"

#include <vips/vips8>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <tuple>

namespace simulator {
namespace {

using vips::VImage;

enum class Kind { Jpeg, CmykJpeg, Png, Gif };

// The cache key: names that land on the same kind and size share one rendering. The operator<
// orders by kind, then width, then height, so std::map can hold it.
struct Shape {
    Kind kind = Kind::Jpeg;
    int width = 0;
    int height = 0;
    bool operator<(const Shape& other) const {
        return std::tie(kind, width, height) < std::tie(other.kind, other.width, other.height);
    }
};

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Mixes each byte into a 64-bit value with xor, then multiply, so a name always gives the same
// value and therefore the same shape from run to run.
std::uint64_t Hash(std::string_view text) {
    std::uint64_t seed = 1469598103934665603ull;
    for (unsigned char c : text)
        seed = (seed ^ c) * 1099511628211ull;
    return seed;
}

// The name without the part that only tells repeats apart.
std::string ContentKey(const std::string& name) {
    // Only repeat names carry a counter to drop; any other name is its own key.
    if (!StartsWith(name, "same-"))
        return name;
    const std::size_t dash = name.rfind('-');
    // Cuts at the last dash, so same-shoe-3.jpg gives same-shoe. When the last dash is the one
    // right after same- or earlier, the name is kept whole.
    return dash > 5 ? name.substr(0, dash) : name;
}

// The n of a name such as main-ID-n.jpg, or 0.
int Position(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t dash = name.rfind('-', dot);
    // The digit must sit alone between the dot and the last dash before it. So main-ab-3.jpg gives
    // 3, while main-ab-12.jpg (dot three past the dash) and a name without a dot or dash give 0.
    if (dot == std::string_view::npos || dash == std::string_view::npos || dot - dash != 2)
        return 0;
    const char digit = name[dash + 1];
    return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

// A GIF of two frames takes long to make: its longer side stays within 480.
Shape Smaller(Shape shape) {
    const int longer = std::max(shape.width, shape.height);
    if (shape.kind != Kind::Gif || longer <= 480)
        return shape;
    // Scales both sides so the longer becomes 480, keeping the ratio by integer division: a
    // 1600x1000 GIF becomes 480x300.
    return {shape.kind, shape.width * 480 / longer, shape.height * 480 / longer};
}

// Full size for the products that show picture work (ids from 67); every other product's
// pictures are small real pictures, quick to serve in bulk.
bool FullSize(std::string_view name) {
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos)
        return false;
    std::string_view number = name.substr(dash + 1);
    if (StartsWith(number, "cmyk-"))
        number.remove_prefix(5);
    // A prefix test, so main-67-1.jpg, icon-cmyk-670.png and any id starting with 67 are full
    // size, while main-5-1.jpg is shrunk; a name with no dash is always shrunk.
    return StartsWith(number, "67");
}

Shape Small(Shape shape) {
    const int longer = std::max(shape.width, shape.height);
    if (longer <= 240)
        return shape;
    // The max(1, ...) keeps thin pictures at least one pixel: 1200x900 becomes 240x180 and a
    // 750x12 line becomes 240x3.
    return {shape.kind, std::max(1, shape.width * 240 / longer),
            std::max(1, shape.height * 240 / longer)};
}

Shape FullShapeOf(const std::string& name, Kind kind) {
    if (StartsWith(name, "spacer-"))
        return {kind, 1, 1};
    if (StartsWith(name, "icon-"))
        return {kind, 24, 24};
    if (StartsWith(name, "line-"))
        return {kind, 750, 12};
    // Main pictures: the position picks the shape, so a product shows each kind of picture.
    static constexpr std::array<std::pair<int, int>, 6> kMain = {
        {{1200, 900}, {800, 1200}, {600, 600}, {1600, 1000}, {480, 320}, {1000, 1000}}};
    if (StartsWith(name, "main-")) {
        const int position = Position(name);
        // The position, 0 to 9, wraps over the six shapes, so main-x-7.jpg takes index 1, which is
        // 800x1200.
        const auto& [width, height] = kMain[static_cast<std::size_t>(position) % kMain.size()];
        return Smaller({kind, width, height});
    }
    static constexpr std::array<std::pair<int, int>, 5> kOther = {
        {{750, 500}, {600, 800}, {640, 640}, {400, 300}, {500, 750}}};
    // Other pictures hash the content key, so every same-KEY repeat gets the same shape.
    const auto& [width, height] = kOther[Hash(ContentKey(name)) % kOther.size()];
    return Smaller({kind, width, height});
}

Shape ShapeOf(const std::string& name, Kind kind) {
    const Shape shape = FullShapeOf(name, kind);
    return FullSize(name) ? shape : Small(shape);
}

// A gradient with a block of colour in the middle, like a product on a backdrop.
VImage Canvas(int width, int height, const std::vector<double>& block) {
    // The xyz bands hold each pixel's x and y, so red rises from 40 left to right, green from 40
    // top to bottom, and blue from 100 along the diagonal.
    const VImage xy = VImage::xyz(width, height);
    const VImage red = xy[0] * (200.0 / width) + 40;
    const VImage green = xy[1] * (200.0 / height) + 40;
    const VImage blue = (xy[0] + xy[1]) * (120.0 / (width + height)) + 100;
    VImage canvas = red.bandjoin(green)
                        .bandjoin(blue)
                        .cast(VIPS_FORMAT_UCHAR)
                        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                        .copy_memory();
    // The block covers the middle half each way: a 24x24 icon gets a 12x12 square from (6,6).
    // Pictures under 4 pixels on a side, such as 1x1 spacers, get no block.
    if (width >= 4 && height >= 4)
        canvas.draw_rect(block, width / 4, height / 4, width / 2, height / 2,
                         VImage::option()->set("fill", true));
    return canvas;
}

std::string Encoded(const VImage& image, const char* suffix) {
    void* data = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(suffix, &data, &size);
    // The encoder's buffer is released with g_free once its bytes are copied into the returned
    // string, even if that copy throws.
    std::unique_ptr<void, decltype(&g_free)> owned(data, &g_free);
    return std::string(static_cast<const char*>(data), size);
}

std::string Make(const Shape& shape) {
    const VImage canvas = Canvas(shape.width, shape.height, {200, 40, 40});
    switch (shape.kind) {
    case Kind::Jpeg:
        return Encoded(canvas, ".jpg[Q=85]");
    case Kind::CmykJpeg:
        return Encoded(canvas.colourspace(VIPS_INTERPRETATION_CMYK), ".jpg[Q=85]");
    case Kind::Png: {
        // Transparent outside an ellipse that fills the picture.
        const VImage xy = VImage::xyz(shape.width, shape.height);
        const double cx = shape.width / 2.0;
        const double cy = shape.height / 2.0;
        const VImage dx = (xy[0] - cx) / cx;
        const VImage dy = (xy[1] - cy) / cy;
        // Normalised distances make the ellipse touch all four edges. The comparison band becomes
        // the alpha, so corners such as (0,0), where dx*dx+dy*dy is 2, are transparent.
        const VImage inside = (dx * dx + dy * dy) < 1.0;
        return Encoded(canvas.bandjoin(inside), ".png[compression=1]");
    }
    case Kind::Gif: {
        if (shape.width < 100)
            return Encoded(canvas, ".gif");
        // Two frames, the second with another block.
        const VImage second = Canvas(shape.width, shape.height, {40, 40, 200});
        // Frames are stacked top to bottom, and page-height tells the GIF writer where each one
        // ends.
        VImage frames = canvas.join(second, VIPS_DIRECTION_VERTICAL).copy();
        frames.set("page-height", shape.height);
        frames.set("delay", std::vector<int>{200, 200});
        frames.set("loop", 0);
        return Encoded(frames, ".gif");
    }
    }
    return {};
}

// `picture` with `note` in a comment the decoders pass over.
std::string WithComment(std::string picture, const std::string& note, Kind kind) {
    // At most 200 bytes, which also fits the GIF sub-block's one-byte length.
    const std::string text = note.substr(0, 200);
    if (kind == Kind::Png) {
        // A tEXt chunk before IEND, the last twelve bytes.
        const std::string data = "Comment" + std::string(1, '\0') + text;
        // The chunk is a big-endian length of keyword, NUL and text, then the type and data, then
        // a CRC over type and data as PNG requires.
        std::string chunk;
        for (int shift : {24, 16, 8, 0})
            chunk += static_cast<char>((data.size() >> shift) & 0xFF);
        std::string typed = "tEXt" + data;
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char c : typed) {
            crc ^= c;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        chunk += typed;
        for (int shift : {24, 16, 8, 0})
            chunk += static_cast<char>((crc >> shift) & 0xFF);
        // IEND has no data, so it is exactly the last 12 bytes, and the new chunk lands right
        // before it.
        picture.insert(picture.size() - 12, chunk);
        return picture;
    }
    if (kind == Kind::Gif) {
        // A comment extension before the trailer.
        std::string block = "\x21\xFE";
        // One sub-block with its length byte, then a zero byte that ends the extension; it goes
        // before the one-byte trailer.
        block += static_cast<char>(text.size());
        block += text;
        block += '\0';
        picture.insert(picture.size() - 1, block);
        return picture;
    }
    // JPEG: a COM segment after the first segment that follows SOI, so the file still starts
    // as it did.
    std::size_t at = 2;
    // A segment after SOI has a length at bytes 4-5 that counts itself but not its marker, so a
    // 16-byte APP0 puts the COM at offset 20.
    if (picture.size() > 6 && static_cast<unsigned char>(picture[2]) == 0xFF)
        at = 4 + ((static_cast<unsigned char>(picture[4]) << 8) |
                  static_cast<unsigned char>(picture[5]));
    std::string segment = "\xFF\xFE";
    segment += static_cast<char>(((text.size() + 2) >> 8) & 0xFF);
    segment += static_cast<char>((text.size() + 2) & 0xFF);
    segment += text;
    picture.insert(std::min(at, picture.size()), segment);
    return picture;
}

} // namespace

std::optional<std::string> SamplePicture(const std::string& name) {
    Kind kind;
    if (EndsWith(name, ".jpg"))
        kind = name.find("cmyk") != std::string::npos ? Kind::CmykJpeg : Kind::Jpeg;
    else if (EndsWith(name, ".png"))
        kind = Kind::Png;
    else if (EndsWith(name, ".gif"))
        kind = Kind::Gif;
    else
        return std::nullopt;
    if (!imaging::StartImaging())
        return std::nullopt;

    // Each shape is made once per process; the pictures of all names share it.
    static std::mutex mutex;
    // Keyed by shape, not name: many names share one rendering, and only the added comment makes
    // their bytes differ.
    static std::map<Shape, std::string> made;
    const Shape shape = ShapeOf(name, kind);
    std::string base;
    {
        std::lock_guard lock(mutex);
        auto found = made.find(shape);
        // The lock is held while rendering, so concurrent first requests for one shape render it
        // once.
        if (found == made.end()) {
            try {
                found = made.emplace(shape, Make(shape)).first;
            } catch (const vips::VError&) {
                // A failed rendering clears the library's error state and stores nothing, so a
                // later request tries again.
                vips_error_clear();
                return std::nullopt;
            }
        }
        // Copied out so the comment goes into a private copy outside the lock, leaving the cached
        // bytes untouched.
        base = found->second;
    }
    return WithComment(std::move(base), ContentKey(name), kind);
}

} // namespace simulator
