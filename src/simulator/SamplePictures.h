#pragma once
// Real pictures for the simulator's catalogue, made with the picture library the first time a
// shape is asked for: JPEG, PNG with a transparent edge, GIF with two frames, CMYK JPEG, of
// mixed sizes and shapes, and spacer-sized ones. The picture's name picks its shape and is
// written into a comment of the file, so that every name has bytes of its own, except names
// that repeat a picture on purpose ("same-KEY-..." names share KEY's bytes).

#include <optional>
#include <string>

namespace simulator {

// The picture for `name` (its path below /pic/), or nothing for a name whose extension is not
// .jpg, .png or .gif, or when the picture library cannot start.
std::optional<std::string> SamplePicture(const std::string& name);

} // namespace simulator
