#pragma once
// The screen saver's picture: loaded through the bounds-checked BMP reader,
// and loaded again whenever the file's stamp (last-write time and size)
// changes. The program replaces the file by copying a finished picture over
// it, so a reader can meet a half-copied file: a failed load keeps the old
// picture for one more look before it gives up on it.

#include <cstdint>
#include <string>

#include "platform/image_codec.h"

struct FileStamp {
    std::int64_t writeTime = -1;  // any unit, as fine as the system keeps it
    std::int64_t size = -1;       // -1 with writeTime -1: no such file
    bool operator==(const FileStamp&) const = default;
};

using StampReader = FileStamp (*)(const char* path);
using PictureLoader = int (*)(const char* path, platform::Image* image);

class PictureWatch {
public:
    PictureWatch(std::string path, StampReader readStamp, PictureLoader load = platform::loadBmpFile);

    // Looks at the file; true when what is to be shown has changed (a new
    // picture, or no picture any more).
    bool poll();

    // Nullptr when there is nothing to show; result() then says why.
    const platform::Image* picture() const { return hasPicture_ ? &picture_ : nullptr; }
    // kImageOk, or the reader's code for the file as it is now.
    int result() const { return result_; }

private:
    std::string path_;
    StampReader readStamp_;
    PictureLoader load_;
    bool started_ = false;
    FileStamp settled_;  // the stamp of what picture() and result() describe
    FileStamp doubted_;  // a stamp whose load failed once while a picture was shown
    bool hasDoubt_ = false;
    bool hasPicture_ = false;
    platform::Image picture_;
    int result_ = platform::kImageUnreadable;
};
