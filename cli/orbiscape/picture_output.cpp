/*
 * Picks the picture format from a file name and converts the rendered BMP into it. A caller first
 * asks pictureFormatOf(), has the frame rendered to renderedFramePath(), then calls
 * finishPicture() with the same path and format. For a BMP the frame already is the picture, so
 * the last step does nothing.
 */
#include "cli/orbiscape/picture_output.h"

#include <cctype>
#include <vector>

#include "platform/file.h"
#include "platform/image_codec.h"

namespace {

std::string lowerExtension(const std::string& path) {
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('/');
    // A dot in a folder name is no extension: "maps.d/earth" gives an empty text.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    // tolower() is undefined for negative values, which a plain char may hold, hence the unsigned
    // char.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

bool pictureFormatOf(const std::string& path, PictureFormat& format) {
    const std::string extension = lowerExtension(path);
    if (extension == "bmp")
        format = PictureFormat::Bmp;
    else if (extension == "png")
        format = PictureFormat::Png;
    else if (extension == "jpg" || extension == "jpeg")
        format = PictureFormat::Jpeg;
    else
        return false;
    return true;
}

std::string renderedFramePath(const std::string& target, PictureFormat format) {
    // "earth.png" is rendered to "earth.png.frame.bmp" in the same folder.
    return format == PictureFormat::Bmp ? target : target + ".frame.bmp";
}

int finishPicture(const std::string& framePath, const std::string& target, PictureFormat format, int jpegQuality) {
    if (format == PictureFormat::Bmp) return platform::kImageOk;
    platform::Image frame;
    int result = platform::loadBmpFile(framePath.c_str(), &frame);
    // The frame is deleted before the result is looked at, so that an unreadable one does not stay
    // behind either.
    platform::deleteFile(framePath.c_str());
    if (result != platform::kImageOk) return result;
    std::vector<std::uint8_t> bytes;
    result = format == PictureFormat::Png ? platform::encodePng(frame, &bytes, platform::kPngFastestCompression)
                                          : platform::encodeJpeg(frame, jpegQuality, &bytes);
    if (result != platform::kImageOk) return result;
    // Whoever shows the picture sees the old one or the new one, never half.
    if (platform::writeWholeFile(target.c_str(), bytes.data(), bytes.size()) != platform::WholeFileWrite::Written)
        return platform::kImageUnreadable;
    return platform::kImageOk;
}
