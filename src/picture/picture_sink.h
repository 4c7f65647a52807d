#pragma once
#include <functional>
#include <string_view>

namespace tavix {

// Where the bytes of a picture go; false when they could not go, which ends the picture.
using PictureSink = std::function<bool(std::string_view)>;

}  // namespace tavix
