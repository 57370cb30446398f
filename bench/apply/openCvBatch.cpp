// The peer a run of many files is measured against: OpenCV's read, 3 x 3
// median and write of each PNG file in turn, in one process.
//
//   openCvBatch OUTDIR IN.png...
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: openCvBatch OUTDIR IN.png...\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string input = argv[i];
        const cv::Mat image = cv::imread(input, cv::IMREAD_UNCHANGED);
        if (image.empty()) {
            std::fprintf(stderr, "openCvBatch: cannot read %s\n", input.c_str());
            return 1;
        }
        cv::Mat filtered;
        cv::medianBlur(image, filtered, 3);
        const std::string output = folder + "/" + input.substr(input.find_last_of('/') + 1);
        if (!cv::imwrite(output, filtered)) {
            std::fprintf(stderr, "openCvBatch: cannot write %s\n", output.c_str());
            return 1;
        }
    }
    return 0;
}
