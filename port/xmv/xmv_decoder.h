#pragma once
// Our movie decoder library over FFmpeg: the six calls the movie player makes, reading the
// movie through the caller's read and seek callbacks. The console container (WMV2 pictures,
// PCM or ADPCM sound) is read by libavformat's xmv demuxer; other containers that FFmpeg
// recognises by their content play too when the source can seek.
//
// Frames come out one per XMVGetNextFrame call as 32-bit pixels, bytes blue, green, red and
// alpha 255 (the device's format 18). Sound, once enabled, is decoded while frames are
// demuxed and handed to the submit callback at once as interleaved signed 16-bit samples.
// Every callback runs on the calling thread, inside these calls.
#include <cstdint>

struct XMVDecoder;

// Bytes read into the buffer (up to count); 0 at the end of the data, negative on an error.
using XMVReadCallback = int32_t (*)(void* source, void* buffer, uint32_t count);
// Moves the read position: origin 0 from the start, 1 from the current position, 2 from the
// end; with kXmvSeekSize the size of the data is asked instead. kXmvSeekForce may be ORed
// into the origin. Returns the new position from the start (or the size), -1 on failure.
using XMVSeekCallback = int32_t (*)(void* source, int32_t offset, int32_t origin);
inline constexpr int32_t kXmvSeekSize = 0x10000;
inline constexpr int32_t kXmvSeekForce = 0x20000;

// Audio: the decoded samples (copied by the callee before it returns), the time played so
// far and whether the stream is playing (1) or not (0).
using XMVAudioSubmitCallback = void (*)(void* stream, const void* data, uint32_t bytes);
using XMVAudioTimeCallback = float (*)(void* stream);
using XMVAudioStatusCallback = int32_t (*)(void* stream);

// The largest picture side taken: the largest texture the graphics device can describe (its
// size word keeps width and height minus 1 in 12 bits each), so the movie's texture.
inline constexpr uint32_t kXmvLargestPicture = 4096;
// XMVCreateDecoder's answer to a movie whose picture is wider or higher than that: refused
// before any frame is decoded.
inline constexpr int32_t kXmvPictureTooLarge = -2;

// Creates a decoder over the source (handed back by XMVCloseDecoder). The seek callback may
// be null: the data is then read once, front to back, and the decoder keeps the recent bytes
// itself so that the container's seeks back inside a packet still work. Returns 0 with the
// decoder in *out, or non-zero with *out null: kXmvPictureTooLarge, or -1 (no data, nothing
// recognised, no video stream, no WMV2 or other picture decoder). A failed call has called no
// callback after its return.
int32_t XMVCreateDecoder(XMVDecoder** out, XMVReadCallback read, XMVSeekCallback seek,
                         void* source);

// The picture size; the duration in milliseconds and the frame rate in frames per second
// (0 when the container does not say) when asked for.
void XMVGetVideoDescriptor(XMVDecoder* decoder, uint32_t* width, uint32_t* height,
                           uint32_t* durationMs, uint32_t* framesPerSecond);

// Non-zero when the movie has sound; the channels (more than two are mixed to stereo), the
// rate and 16 bits per sample: the form in which samples are submitted.
int32_t XMVGetAudioDescriptor(XMVDecoder* decoder, uint32_t* channels, uint32_t* samplesPerSecond,
                              uint32_t* bitsPerSample);

// Routes the movie's sound to the callbacks, each called with `stream`. Sound met before
// this call is dropped. The two reserved arguments are 0.
void XMVEnableAudioStream(XMVDecoder* decoder, uint32_t reserved0, uint32_t reserved1,
                          XMVAudioSubmitCallback submit, XMVAudioTimeCallback time,
                          XMVAudioStatusCallback status, void* stream);

// Decodes the next picture into `pixels` (rows `pitch` bytes apart; no row gets more than
// width x 4 bytes, and no more rows than the movie's height). Returns 0 with a frame written,
// non-zero after the last frame and on a read or decode failure (nothing written then).
// Null pixels or a pitch below 1 decode the frame without writing it.
int32_t XMVGetNextFrame(XMVDecoder* decoder, void* pixels, int32_t pitch);

// Frees the decoder and everything it holds; hands back the source and the audio stream it
// was given (null when none was enabled) for the caller to delete and release.
void XMVCloseDecoder(XMVDecoder* decoder, void** source, void** stream);
