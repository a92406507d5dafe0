// JPEG, PNG and GIF decoding through the Windows Imaging Component.
#include "platform/image_codec.h"

#include <wincodec.h>
#include <windows.h>

#include "platform/image_pixels.h"

namespace platform {

namespace {
using namespace image_detail;

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // Hands the slot to a COM call that stores an already counted reference. The old pointer is
    // not released, so use it once, on an empty holder.
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// COM for the calling thread; left alone when the thread already chose
// another apartment model, which serves as well.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        // Each successful CoInitializeEx needs its own CoUninitialize, including S_FALSE for a
        // thread already initialised. A refused apartment change took no reference and must not be
        // balanced.
        if (SUCCEEDED(result_)) CoUninitialize();
    }

private:
    HRESULT result_;
};

// The first frame of an image held in memory, from a decoder of the expected
// container format. The stream reads the caller's bytes in place.
struct Decoded {
    // Members are released in reverse order, so the frame and decoder go before the stream they
    // read from, and the factory goes last.
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
};

// Needs COM running on the thread, and the caller's bytes must stay in place as long as d is used.
// On failure d may be partly filled; its holders release whatever was obtained.
int openFrame(const void* data, std::size_t size, const GUID& container, const ImageLimits& limits, Decoded* d) {
    if (size > 0x7FFFFFFF) return kImageTooLarge;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(d->factory.out()))))
        return kImageUnsupported;
    if (FAILED(d->factory->CreateStream(d->stream.out())) ||
        FAILED(d->stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), static_cast<DWORD>(size))))
        return kImageTooLarge;
    if (FAILED(d->factory->CreateDecoderFromStream(d->stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                   d->decoder.out())))
        return kImageCorrupt;
    GUID format;
    // The system picks a decoder from the content by itself, so this makes sure it chose the
    // format that the caller's own check of the leading bytes found.
    if (FAILED(d->decoder->GetContainerFormat(&format)) || !IsEqualGUID(format, container)) return kImageCorrupt;
    if (FAILED(d->decoder->GetFrame(0, d->frame.out())) || FAILED(d->frame->GetSize(&d->width, &d->height)))
        return kImageCorrupt;
    // Checked again with the decoder's own numbers, because these are the ones that later size the
    // buffers.
    if (!sizeAcceptable(d->width, d->height, limits)) return kImageTooLarge;
    return kImageOk;
}
}  // namespace

int decodeImage(const void* data, std::size_t size, PixelFormat format, Image* image) {
    return decodeImage(data, size, format, image, ImageLimits{});
}

int decodeImage(const void* data, std::size_t size, PixelFormat format, Image* image, const ImageLimits& limits) {
    const GUID* container = nullptr;
    switch (sniff(data, size)) {
        case Container::Jpeg:
            container = &GUID_ContainerFormatJpeg;
            break;
        case Container::Png:
            container = &GUID_ContainerFormatPng;
            break;
        default:
            return kImageCorrupt;
    }
    // The system decoder may decode, and allocate for, the whole picture
    // when it opens it: a size beyond the limit is refused from the header.
    std::int64_t declaredWidth = 0, declaredHeight = 0;
    // When no size can be read from the header, decoding goes on and openFrame's check decides.
    if (declaredSize(data, size, &declaredWidth, &declaredHeight) &&
        !sizeAcceptable(declaredWidth, declaredHeight, limits))
        return kImageTooLarge;
    // Declared before the interface holders so that it is destroyed after them; releasing them
    // once COM has been shut down would be invalid.
    ComScope com;
    Decoded d;
    int code = openFrame(data, size, *container, limits, &d);
    if (code != kImageOk) return code;
    ComPtr<IWICBitmapSource> bgra;
    // One conversion covers grey, palette and colour sources alike, so the loop below deals with a
    // single layout: blue at byte 0, green, red at byte 2, then alpha.
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, d.frame.get(), bgra.out())))
        return kImageUnsupported;
    // Filled locally and moved out only after the last row, so a failure part-way leaves the
    // caller's image as it was.
    Image result;
    code = allocate(&result, static_cast<std::int32_t>(d.width), static_cast<std::int32_t>(d.height),
                    bytesPerPixelOf(format));
    if (code != kImageOk) return code;
    // Row by row, so that only one row of four-byte pixels is held beside the result.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(d.width) * 4);
    for (UINT y = 0; y < d.height; ++y) {
        // A rectangle one row high; the stride is width times 4, so 100 pixels need 400 bytes,
        // exactly the size of the line buffer.
        WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(d.width), 1};
        if (FAILED(bgra->CopyPixels(&rect, d.width * 4, static_cast<UINT>(line.size()), line.data())))
            return kImageCorrupt;
        convertRow(line.data(), 2, 0, result.width, format, result.row(static_cast<std::int32_t>(y)));
    }
    *image = std::move(result);
    return kImageOk;
}

int decodeGif(const void* data, std::size_t size, IndexedImage* image) {
    return decodeGif(data, size, image, ImageLimits{});
}

int decodeGif(const void* data, std::size_t size, IndexedImage* image, const ImageLimits& limits) {
    if (sniff(data, size) != Container::Gif) return kImageCorrupt;
    // The system decoder may read every picture of the file when it opens it.
    if (checkGifSizes(data, size, limits) != kImageOk) return kImageTooLarge;
    ComScope com;
    Decoded d;
    int code = openFrame(data, size, GUID_ContainerFormatGif, limits, &d);
    if (code != kImageOk) return code;
    WICPixelFormatGUID pixelFormat;
    // The indices are copied out unconverted at one byte per pixel, so a frame in another format
    // would not fit the buffer's layout.
    if (FAILED(d.frame->GetPixelFormat(&pixelFormat)) || !IsEqualGUID(pixelFormat, GUID_WICPixelFormat8bppIndexed))
        return kImageUnsupported;
    ComPtr<IWICPalette> palette;
    UINT colorCount = 0;
    WICColor colors[256];
    if (FAILED(d.factory->CreatePalette(palette.out())) || FAILED(d.frame->CopyPalette(palette.get())) ||
        FAILED(palette->GetColors(256, colors, &colorCount)))
        return kImageCorrupt;
    std::vector<std::uint8_t> indices;
    try {
        // The width is widened first, so that the product is computed in size_t and not in 32-bit
        // UINT.
        indices.resize(static_cast<std::size_t>(d.width) * d.height);
    } catch (const std::bad_alloc&) {
        return kImageTooLarge;
    }
    if (FAILED(d.frame->CopyPixels(nullptr, d.width, static_cast<UINT>(indices.size()), indices.data())))
        return kImageCorrupt;
    PaletteColor converted[256];
    // A WICColor is 0xAARRGGBB: 0xFF102030 becomes red 0x10, green 0x20, blue 0x30, and the alpha
    // is dropped.
    for (UINT i = 0; i < colorCount && i < 256; ++i)
        converted[i] = {static_cast<std::uint8_t>(colors[i] >> 16), static_cast<std::uint8_t>(colors[i] >> 8),
                        static_cast<std::uint8_t>(colors[i])};
    // Rows were copied without padding, so the stride equals the width. Earlier returns leave the
    // caller's image untouched.
    return storeIndexed(indices.data(), d.width, static_cast<std::int32_t>(d.width),
                        static_cast<std::int32_t>(d.height), converted, static_cast<int>(colorCount), image);
}

}  // namespace platform
