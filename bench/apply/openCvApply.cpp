// The peer a whole apply is measured against: OpenCV's read, 3 x 3 median and
// write of the same PNG file, as one program. With --same it reads two PNG
// files instead and says whether they hold the same samples.
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--same") == 0) {
        const cv::Mat a = cv::imread(argv[2], cv::IMREAD_UNCHANGED);
        const cv::Mat b = cv::imread(argv[3], cv::IMREAD_UNCHANGED);
        const bool same = !a.empty() && a.size == b.size && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
        std::printf("%s\n", same ? "same samples" : "DIFFERENT samples");
        return same ? 0 : 1;
    }
    if (argc != 3) return 2;
    const cv::Mat image = cv::imread(argv[1], cv::IMREAD_UNCHANGED);
    if (image.empty()) return 1;
    cv::Mat filtered;
    cv::medianBlur(image, filtered, 3);
    return cv::imwrite(argv[2], filtered) ? 0 : 1;
}
