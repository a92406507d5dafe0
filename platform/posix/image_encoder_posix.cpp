// Encoders for the native data tools: giflib, libpng and libjpeg-turbo.
#include "platform/image_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace platform {

namespace {
// giflib's write callback: UserData is the vector given to EGifOpen. Returning the full count
// reports success.
int writeGifBytes(GifFileType* gif, const GifByteType* data, int count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// Precondition shared by encodePng and encodeJpeg: one byte (grey) or three bytes (colour) per
// pixel, rows no shorter than their pixels, and a buffer that holds all the rows. Both encoders
// then walk the rows without further checks.
bool plainImage(const Image& image) {
    return (image.bytesPerPixel == 1 || image.bytesPerPixel == 3) && image.width > 0 && image.height > 0 &&
           image.stride >= image.width * image.bytesPerPixel &&
           image.pixels.size() >= static_cast<std::size_t>(image.stride) * image.height;
}
}  // namespace

int encodeGif(const IndexedImage& image, std::vector<std::uint8_t>* bytes) {
    // GIF stores width and height in 16 bits, hence 65535, and an 8-bit index can address at most
    // 256 colours.
    if (image.bitsPerPixel != 8 || image.width <= 0 || image.height <= 0 || image.width > 65535 ||
        image.height > 65535 || image.palette.empty() || image.palette.size() > 256 ||
        image.pixels.size() < static_cast<std::size_t>(image.stride) * image.height)
        return kImageUnsupported;
    // The colour table of a GIF has a power-of-two size of at least two.
    int bits = 1;
    while ((1u << bits) < image.palette.size()) ++bits;
    // A palette of 5 colours gives bits = 3 and a table of 8; the loop below fills entries 5 to 7
    // with black.
    ColorMapObject* colors = GifMakeMapObject(1 << bits, nullptr);
    if (!colors) return kImageTooLarge;
    for (int i = 0; i < colors->ColorCount; ++i) {
        PaletteColor c = i < static_cast<int>(image.palette.size()) ? image.palette[i] : PaletteColor{0, 0, 0};
        colors->Colors[i] = {c.red, c.green, c.blue};
    }
    bytes->clear();
    int error = 0;
    GifFileType* gif = EGifOpen(bytes, writeGifBytes, &error);
    int result = kImageCorrupt;
    if (gif) {
        // false selects the older GIF87a header, which is enough for a single picture without
        // extensions.
        EGifSetGifVersion(gif, false);
        // giflib copies the colour table here, so colors still belongs to this function and is
        // freed at the end. The picture has no table of its own and uses this one.
        bool ok = EGifPutScreenDesc(gif, image.width, image.height, bits, 0, colors) == GIF_OK &&
                  EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < image.height; ++y) {
            auto* line = const_cast<GifPixelType*>(image.pixels.data() + static_cast<std::size_t>(y) * image.stride);
            ok = EGifPutLine(gif, line, image.width) == GIF_OK;
        }
        // Closing writes the trailer and frees gif, so it runs even after a failed row, and its
        // own failure makes the whole file invalid.
        if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
        if (ok) result = kImageOk;
    }
    GifFreeMapObject(colors);
    return result;
}

namespace {
// Serves as both the I/O pointer and the error pointer of libpng, so appendPngBytes finds the
// output and pngFail finds the jump target in the same object.
struct PngWriter {
    std::vector<std::uint8_t>* bytes;
    std::jmp_buf escape;
};
void appendPngBytes(png_structp png, png_bytep data, png_size_t count) {
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    writer->bytes->insert(writer->bytes->end(), data, data + count);
}
// Memory output has nothing to flush, but libpng gets its own function here so that it does not
// fall back on its default for a FILE.
void flushNothing(png_structp) {}
// libpng requires its error handler not to return; the jump leads back to the setjmp in encodePng.
[[noreturn]] void pngFail(png_structp png, png_const_charp) {
    std::longjmp(static_cast<PngWriter*>(png_get_error_ptr(png))->escape, 1);
}
void pngWarning(png_structp, png_const_charp) {}
}  // namespace

int encodePng(const Image& image, std::vector<std::uint8_t>* bytes, int compressionLevel) {
    if (!plainImage(image) || compressionLevel < 1 || compressionLevel > 9) return kImageUnsupported;
    bytes->clear();
    PngWriter writer{bytes, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, pngFail, pngWarning);
    if (!png) return kImageTooLarge;
    png_infop info = png_create_info_struct(png);
    volatile int result = kImageCorrupt;
    // If info could not be created, the block is skipped, result stays corrupt and the clean-up
    // below frees png alone.
    if (info && setjmp(writer.escape) == 0) {
        png_set_write_fn(png, &writer, appendPngBytes, flushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     image.bytesPerPixel == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, compressionLevel);
        // At the fastest level the adaptive filter search costs more than it saves.
        if (compressionLevel <= 2) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_write_info(png, info);
        // Colour rows are held blue first while PNG stores red first; libpng swaps them while
        // writing, so this has to be set before the first row.
        if (image.bytesPerPixel == 3) png_set_bgr(png);
        for (std::int32_t y = 0; y < image.height; ++y) png_write_row(png, const_cast<png_bytep>(image.row(y)));
        png_write_end(png, nullptr);
        result = kImageOk;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // Rows are appended as they are compressed, so after an error the vector may hold the start of
    // a file.
    if (result != kImageOk) bytes->clear();
    return result;
}

namespace {
// As in any libjpeg error handler of this kind, manager must come first for the cast in jpegFail
// to hold.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};
void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}
}  // namespace

int encodeJpeg(const Image& image, int quality, std::vector<std::uint8_t>* bytes) {
    if (!plainImage(image) || quality < 1 || quality > 100) return kImageUnsupported;
    jpeg_compress_struct info;
    std::memset(&info, 0, sizeof info);
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    volatile int result = kImageCorrupt;
    if (setjmp(errors.escape) == 0) {
        jpeg_create_compress(&info);
        // With a null buffer libjpeg allocates the output itself with malloc and enlarges it as
        // needed, which is why it is released with std::free below.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(image.width);
        info.image_height = static_cast<JDIMENSION>(image.height);
        info.input_components = image.bytesPerPixel;
        // Must be set before jpeg_set_defaults, which derives the file's colour space from it.
        // JCS_EXT_BGR is a libjpeg-turbo extension that takes blue-first rows directly.
        info.in_color_space = image.bytesPerPixel == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
        jpeg_set_defaults(&info);
        // Scales the default tables, so it has to follow jpeg_set_defaults. TRUE keeps the table
        // values within the 8 bits that baseline JPEG allows.
        jpeg_set_quality(&info, quality, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            auto* line = const_cast<JSAMPLE*>(image.row(static_cast<std::int32_t>(info.next_scanline)));
            // Advances next_scanline, which drives the loop.
            jpeg_write_scanlines(&info, &line, 1);
        }
        jpeg_finish_compress(&info);
        // buffer and size are final only after jpeg_finish_compress. Until this line *bytes is
        // untouched, so a failed call leaves the caller's old content.
        bytes->assign(buffer, buffer + size);
        result = kImageOk;
    }
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return result;
}

}  // namespace platform
