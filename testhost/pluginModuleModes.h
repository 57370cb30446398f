// The image modes a module's property list enables: from the 'mode' flags and
// from the 'enbl' expression, as a set with one bit per image mode number.
#pragma once

#include <cstdint>
#include <string>

typedef uint32_t ImageModeSet;

// Modes 0 (Bitmap) to 15 (Duotone16): those both properties can name.
constexpr int16_t imageModeCount = 16;

constexpr ImageModeSet imageModeBit(int16_t mode) {
    return mode >= 0 && mode < imageModeCount ? ImageModeSet(1) << mode : 0;
}

inline bool modeIsInSet(ImageModeSet modes, int16_t mode) { return (modes & imageModeBit(mode)) != 0; }

// The 'mode' flags as PiplInfo keeps them, the first flag byte in the high
// half: its top bit is mode 0, each lower bit the next mode.
ImageModeSet imageModesOfFlags(uint16_t flags);

// The one form of enable expression this host evaluates,
//   in (PSHOP_ImageMode, Name, Name, ...)
// with the names as the property spells them (GrayScaleMode, RGBMode, ...),
// at least one of them, and spaces allowed between the parts. Anything else,
// an unknown name included, is not understood: false, and the host falls
// back to the 'mode' flags.
bool evaluateEnableExpression(const std::string& expression, ImageModeSet* modes);

// A user's name for the mode ("Grayscale", "RGB48"); "mode N" for others.
std::string imageModeName(int16_t mode);

// The modes of the set by name, in mode order, separated by ", "; "none"
// for the empty set.
std::string imageModeList(ImageModeSet modes);
