/*
 * Reloads the picture when its file's stamp changes, and lets one failed load pass before dropping
 * a picture already shown.
 */
#include "globe/screensaver/picture_watch.h"

#include <utility>

PictureWatch::PictureWatch(std::string path, StampReader readStamp, PictureLoader load)
    : path_(std::move(path)), readStamp_(readStamp), load_(load) {}

bool PictureWatch::poll() {
    // Read before loading, so a change during the load shows as a new stamp at the next poll.
    FileStamp now = readStamp_(path_.c_str());
    if (started_ && now == settled_) return false;
    started_ = true;

    platform::Image loaded;
    int code = load_(path_.c_str(), &loaded);
    if (code == platform::kImageOk) {
        picture_ = std::move(loaded);
        hasPicture_ = true;
        hasDoubt_ = false;
        settled_ = now;
        result_ = code;
        return true;
    }
    // A copy in progress: give the old picture one more look at this stamp.
    if (hasPicture_ && !(hasDoubt_ && doubted_ == now)) {
        // settled_ stays as it was, which makes the next poll load again.
        doubted_ = now;
        hasDoubt_ = true;
        return false;
    }
    picture_ = {};
    hasPicture_ = false;
    hasDoubt_ = false;
    settled_ = now;
    result_ = code;
    return true;
}
