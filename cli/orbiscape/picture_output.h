#pragma once
// The picture formats `orbiscape` writes. The renderer makes a BMP; PNG and
// JPEG are made from it, chosen by the name of the file asked for.

#include <string>

#include "platform/image_encoder.h"

enum class PictureFormat { Bmp, Png, Jpeg };

inline constexpr int kDefaultJpegQuality = 90;

// By the extension, in any case: .bmp, .png, .jpg or .jpeg; false for any other.
bool pictureFormatOf(const std::string& path, PictureFormat& format);

// The file a picture asked for as `path` is written to: the path itself, or
// when it is a symbolic link the file the link names (followed link by link,
// existing or not), so that the link stays and what it points to is
// replaced, as a shell's redirection does. False for a loop of links.
bool linkTarget(const std::string& path, std::string& target);

// Where the renderer is to write the frame for `target`: the target itself
// for a BMP, otherwise a BMP beside it.
std::string renderedFramePath(const std::string& target, PictureFormat format);

// Turns the frame rendered into `framePath` into `target`: PNG at the fastest
// compression, so that writing costs less than rendering, or JPEG at
// `jpegQuality` (1..100). The target is replaced in one step and the frame is
// removed in every case. 0 or an ImageResult (kImageUnreadable also for a
// target that cannot be written).
int finishPicture(const std::string& framePath, const std::string& target, PictureFormat format, int jpegQuality);
