/*
 * Finds which file or Windows device a path's last part names, by cutting the path down and
 * comparing text.
 */
#include "tools/soblen-host/fileNames.h"

#include <cctype>

std::string lastNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string deviceNameOf(const std::string& path) {
    std::string base = lastNameOf(path);
    // "C:\x\nul .txt" gives "nul " here, and "NUL" after trimming and capitals; a name without a
    // dot stays whole.
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (base == device) return base;
    }
    const bool numbered = base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
                          base[3] >= '1' && base[3] <= '9';
    return numbered ? base : std::string();
}
