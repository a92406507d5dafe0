// JPEG (libjpeg-turbo), PNG (libpng) and GIF (giflib) decoding.
#include "platform/image_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "platform/image_pixels.h"

namespace platform {

namespace {
using namespace image_detail;

// manager has to stay the first member: libjpeg hands back just the jpeg_error_mgr pointer kept in
// info->err, and jpegFail casts it to JpegErrors to reach escape.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

// Replaces libjpeg's default error_exit, which would end the process. It must not return, because
// libjpeg does not expect to go on after an error.
void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}
// Takes libjpeg's warnings and trace messages. Dropping them lets a picture with recoverable
// damage still come out as kImageOk.
void jpegQuiet(j_common_ptr, int) {}

// libjpeg leaves by longjmp on any error; only plain data lives in this frame
// across the jump (the vectors are owned by the caller).
int decodeJpeg(const std::uint8_t* data, std::size_t size, PixelFormat format, const ImageLimits& limits, Image* image,
               std::vector<std::uint8_t>* rgba) {
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    JpegErrors errors;
    // The error manager has to be in place before jpeg_create_decompress, which can already report
    // an error.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.emit_message = jpegQuiet;
    // volatile keeps the value defined after a longjmp lands back in this frame. It starts as
    // corrupt, so a jump from any step below yields that code.
    volatile int result = kImageCorrupt;
    if (setjmp(errors.escape) == 0) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        jpeg_read_header(&info, TRUE);
        // libjpeg-turbo then delivers four bytes per pixel whether the file is grey or colour. Set
        // it after jpeg_read_header, which picks a default, and before jpeg_start_decompress,
        // which acts on it.
        info.out_color_space = JCS_EXT_RGBA;
        // Before the decompressor sizes its own buffers by the picture.
        int code = sizeAcceptable(info.image_width, info.image_height, limits) ? kImageOk : kImageTooLarge;
        if (code == kImageOk) {
            jpeg_start_decompress(&info);
            code = allocate(image, static_cast<std::int32_t>(info.output_width),
                            static_cast<std::int32_t>(info.output_height), bytesPerPixelOf(format));
        }
        if (code == kImageOk) {
            rgba->resize(static_cast<std::size_t>(info.output_width) * 4);
            while (info.output_scanline < info.output_height) {
                // Taken before the read, because jpeg_read_scanlines moves output_scanline on and
                // the row would otherwise land one too low.
                std::int32_t y = static_cast<std::int32_t>(info.output_scanline);
                JSAMPROW line = rgba->data();
                jpeg_read_scanlines(&info, &line, 1);
                convertRow(rgba->data(), 0, 2, image->width, format, image->row(y));
            }
            jpeg_finish_decompress(&info);
        }
        result = code;
    }
    // Reached after success, refusal and jump alike; it releases the decompressor's memory even
    // when decoding stopped midway.
    jpeg_destroy_decompress(&info);
    // A late error can come after allocate has filled the image, so the caller gets an empty one
    // instead of a half-decoded one.
    if (result != kImageOk) *image = Image();
    return result;
}

// Works through libpng's simplified API, which reports errors by return value, so vectors can live
// in this frame without a setjmp. *image is assigned only at the end and keeps its old content on
// failure.
int decodePng(const std::uint8_t* data, std::size_t size, PixelFormat format, const ImageLimits& limits, Image* image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) return kImageCorrupt;
    if (!sizeAcceptable(png.width, png.height, limits)) {
        // After a successful begin_read libpng holds memory until finish_read or png_image_free,
        // so an exit between the two has to free it.
        png_image_free(&png);
        return kImageTooLarge;
    }
    // Must precede PNG_IMAGE_SIZE, which works from the format: 10 by 4 pixels at four bytes each
    // need 160 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba;
    try {
        rgba.resize(static_cast<std::size_t>(PNG_IMAGE_SIZE(png)));
    } catch (const std::bad_alloc&) {
        png_image_free(&png);
        return kImageTooLarge;
    }
    // A row stride of 0 means tightly packed rows, which the offset y * width * 4 below relies on.
    // This call releases libpng's state whether it succeeds or fails, so the exits after it free
    // nothing.
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return kImageCorrupt;
    Image result;
    int code = allocate(&result, static_cast<std::int32_t>(png.width), static_cast<std::int32_t>(png.height),
                        bytesPerPixelOf(format));
    if (code != kImageOk) return code;
    for (std::int32_t y = 0; y < result.height; ++y)
        convertRow(rgba.data() + static_cast<std::size_t>(y) * result.width * 4, 0, 2, result.width, format,
                   result.row(y));
    *image = std::move(result);
    return kImageOk;
}

// Cursor over the caller's bytes, which it does not own. at never exceeds size, so size - at
// cannot wrap.
struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

// giflib treats fewer bytes than it asked for as a failed read, so a truncated file ends in an
// error and not in a read past the end. With 10 bytes left and 16 wanted, it copies 10 and returns
// 10.
int readGifBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    std::size_t n = count < 0 ? 0 : static_cast<std::size_t>(count);
    if (n > reader->size - reader->at) n = reader->size - reader->at;
    std::memcpy(out, reader->data + reader->at, n);
    reader->at += n;
    return static_cast<int>(n);
}
}  // namespace

int decodeImage(const void* data, std::size_t size, PixelFormat format, Image* image) {
    return decodeImage(data, size, format, image, ImageLimits{});
}

int decodeImage(const void* data, std::size_t size, PixelFormat format, Image* image, const ImageLimits& limits) {
    auto* bytes = static_cast<const std::uint8_t*>(data);
    switch (sniff(data, size)) {
        case Container::Jpeg: {
            // Lives here, outside the frame that longjmp returns into, so its destructor runs as
            // usual after an error.
            std::vector<std::uint8_t> rgba;
            return decodeJpeg(bytes, size, format, limits, image, &rgba);
        }
        case Container::Png:
            return decodePng(bytes, size, format, limits, image);
        default:
            return kImageCorrupt;
    }
}

int decodeGif(const void* data, std::size_t size, IndexedImage* image) {
    return decodeGif(data, size, image, ImageLimits{});
}

int decodeGif(const void* data, std::size_t size, IndexedImage* image, const ImageLimits& limits) {
    if (sniff(data, size) != Container::Gif) return kImageCorrupt;
    if (checkGifSizes(data, size, limits) != kImageOk) return kImageTooLarge;
    MemoryReader reader{static_cast<const std::uint8_t*>(data), size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readGifBytes, &error);
    if (!gif) return kImageCorrupt;
    // Stays corrupt for each early break and for a file that ends without a picture.
    int result = kImageCorrupt;
    // The first picture is all that is used; reading on would only cost time
    // and memory for animations.
    GifRecordType record;
    while (DGifGetRecordType(gif, &record) == GIF_OK) {
        if (record == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* extension;
            if (DGifGetExtension(gif, &code, &extension) != GIF_OK) break;
            // Skips the extension's data blocks. giflib sets extension to null after the last one,
            // so a pointer that is still set means the loop ended on an error.
            while (extension && DGifGetExtensionNext(gif, &extension) == GIF_OK) {
            }
            if (extension) break;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) break;
        const GifImageDesc& desc = gif->Image;
        // A picture's own colour table takes precedence over the one shared by the whole file.
        const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!colors || colors->ColorCount <= 0 || colors->ColorCount > 256) break;
        if (!sizeAcceptable(desc.Width, desc.Height, limits)) {
            result = kImageTooLarge;
            break;
        }
        // The rows in the order the file holds them, grown as they come: a
        // file that claims a large picture but carries few rows costs little.
        std::vector<std::uint8_t> indices;
        const std::size_t rowBytes = static_cast<std::size_t>(desc.Width);
        bool ok = true;
        try {
            std::vector<std::uint8_t> line(rowBytes);
            for (int y = 0; y < desc.Height && ok; ++y) {
                ok = DGifGetLine(gif, line.data(), desc.Width) == GIF_OK;
                if (ok) indices.insert(indices.end(), line.begin(), line.end());
            }
        } catch (const std::bad_alloc&) {
            result = kImageTooLarge;
            break;
        }
        if (!ok) break;
        // An interlaced file holds every 8th row from 0, every 8th from 4,
        // every 4th from 2, then every 2nd from 1.
        std::vector<std::int32_t> fileRowOf(static_cast<std::size_t>(desc.Height));
        // fileRowOf maps a picture row to its place in indices. With ten interlaced rows, file
        // rows 0 and 1 are picture rows 0 and 8, file row 2 is row 4, 3 and 4 are rows 2 and 6,
        // and 5 to 9 are the odd rows.
        std::int32_t fileRow = 0;
        if (desc.Interlace) {
            static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) fileRowOf[y] = fileRow++;
        } else {
            for (int y = 0; y < desc.Height; ++y) fileRowOf[y] = fileRow++;
        }
        PaletteColor palette[256];
        for (int i = 0; i < colors->ColorCount; ++i)
            palette[i] = {colors->Colors[i].Red, colors->Colors[i].Green, colors->Colors[i].Blue};
        result = storeIndexedRows(
            [&](std::int32_t y) { return indices.data() + static_cast<std::size_t>(fileRowOf[y]) * rowBytes; },
            desc.Width, desc.Height, palette, colors->ColorCount, image);
        break;
    }
    DGifCloseFile(gif, &error);
    return result;
}

}  // namespace platform
