#pragma once
// The photo string: a profile photo as canonical padded base64 of a small,
// stripped 96 × 96 JPEG. Profiles, public cards from other players and the
// cloud copy all carry photos in this form, so every check here is strict.
// These are the parts that need no Qt; making photos from pictures lives in
// shell/profile/profile_photo_image.h.
#include "platform/jpeg/jpeg_check.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brevanox::ProfilePhoto {

inline constexpr std::size_t MAX_SOURCE_BYTES = 8u * 1024u * 1024u;
inline constexpr int MAX_SOURCE_EDGE = 4096;
inline constexpr long MAX_SOURCE_PIXELS = 16000000;
inline constexpr std::size_t MAX_PHOTO_BYTES = 12u * 1024u;
inline constexpr std::size_t MAX_ENCODED_LENGTH = 4 * ((MAX_PHOTO_BYTES + 2) / 3);
inline constexpr int PHOTO_EDGE = 96;

// Standard padded base64 (RFC 4648).
std::string base64_encode(std::string_view bytes);
// The bytes of a canonical padded base64 text: length a multiple of 4, only
// the standard alphabet, "=" only as the last one or two characters, and
// zero spare bits (so encoding the result gives the same text again).
std::optional<std::string> base64_decode(std::string_view text);

// 1 to 4096 on each edge and at most 16000000 pixels.
bool within_source_limits(PictureSize size);

// The size in a PNG's header: at least 33 bytes, the signature, a first chunk
// of length 13 named IHDR, each edge 1 to 4096. The pixel limit is the
// caller's check.
std::optional<PictureSize> _png_size(std::string_view data);

// Walks a JPEG's markers without decoding it and returns the frame header's
// size. Only Huffman-coded baseline, extended or progressive frames with 8-bit
// samples and 1 or 3 components pass; the file must end at its end marker.
// The strict form (stripped_only) also refuses comments and every
// application segment but APP0.
std::optional<PictureSize> _jpeg_size(std::string_view data, bool stripped_only);

// The JPEG bytes of a text that passes every rule of a photo string with the
// given walk: length, alphabet, decoded size, canonical base64, the walk with
// 96 × 96 in its frame header, and a clean decode to 96 × 96.
std::optional<std::string> _photo_bytes(std::string_view text, bool stripped_only);

// The text is a valid photo string. An empty text is none.
bool valid(std::string_view text);

}  // namespace brevanox::ProfilePhoto
