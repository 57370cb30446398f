/*
 * Builds zero-filled images sized from their dimensions: 2 x 3 pixels, 3 planes and 2 bytes give
 * 36 bytes.
 */
#include "testhost/hostImage.h"

HostImage makeHostImage(int32_t rows, int32_t columns, int32_t planes, int32_t bytesPerSample) {
    HostImage image;
    image.rows = rows;
    image.columns = columns;
    image.planes = planes;
    image.bytesPerSample = bytesPerSample;
    image.bytes.assign(size_t(rows) * size_t(columns) * size_t(planes) * size_t(bytesPerSample), 0);
    return image;
}
