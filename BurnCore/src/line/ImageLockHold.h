#pragma once
// Holds the shared image lock for one scope through a line's hooks
// (CallChildImageLock / CallChildImageUnLock): every line's image preparation
// waits on it, so no exit may leave it taken. Serves the line object and the
// flows' view of it alike.

namespace BurnCore {

template <class Line>
class ImageLockHold {
public:
    explicit ImageLockHold(Line& line) : line(line) { line.CallChildImageLock(); }
    ~ImageLockHold() { line.CallChildImageUnLock(); }
    ImageLockHold(const ImageLockHold&) = delete;
    ImageLockHold& operator=(const ImageLockHold&) = delete;

private:
    Line& line;
};

} // namespace BurnCore
