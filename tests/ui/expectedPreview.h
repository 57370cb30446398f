// The picture the preview frame should show, worked out here from the
// document alone: the image window for a zoom level and view centre, and
// which image pixel each frame pixel shows. Documents without a selection
// mask or a separate transparency; 16-bit samples shown as their top 8 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "entry/globals.h"
#include "testhost/hostImage.h"

struct PreviewView {
    int32_t frameWidth;
    int32_t frameHeight;
    int16_t zoomLevel;
    double centreV;
    double centreH;
};

// The image window shown, in image coordinates.
Rect expectedWindow(const HostImage& image, const PreviewView& view);

// The preview bytes (one per plane per pixel, frame rows after each other)
// for a picture read from `shown`, a document of the image's size.
std::vector<uint8_t> expectedPicture(const HostImage& shown, const PreviewView& view);

// The picture of a filtered render: the document as the filtering run
// leaves it, filterRect filtered (its windows clipped at filterRect's edges).
std::vector<uint8_t> expectedFilteredPicture(const HostImage& image, const Rect& filterRect, const PreviewView& view,
                                             const FilterParameters& parameters);

// The view centre after dragging by (dx, dy) frame pixels.
void expectedPan(const HostImage& image, PreviewView* view, int32_t dx, int32_t dy);
