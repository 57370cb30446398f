// The record and replay files' text reader on any bytes. Accepted text gives
// numeric items whose keys are four printable characters and whose values
// were written as an optional sign and decimal digits, after the type when
// one is named, nothing else; the items written out again read back the
// same. Refused text names the line.
#include <string>
#include <vector>

#include "fuzz/fuzzInput.h"
#include "testhost/scriptText.h"

namespace {

bool printable(DescriptorKeyID key) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(key >> shift);
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}

// Every line that is neither blank nor a comment holds a key, blanks, a
// numeric type and blanks or nothing, and a number that is only a sign and
// digits.
bool onlyPlainNumbers(const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const size_t last = line.find_last_not_of(" \t\r");
        const size_t valueStart = line.find_first_not_of(" \t\r", first + 4);
        if (valueStart == std::string::npos || valueStart > last) return false;
        std::string value = line.substr(valueStart, last - valueStart + 1);
        for (const char* type : {"long ", "doub ", "shor ", "comp ", "long\t", "doub\t", "shor\t", "comp\t"}) {
            if (value.rfind(type, 0) == 0) value = value.substr(value.find_first_not_of(" \t\r", 4));
        }
        const size_t digits = (value[0] == '-' || value[0] == '+') ? 1 : 0;
        if (digits == value.size() || value.find_first_not_of("0123456789", digits) != std::string::npos) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<DescriptorItem> items;
    std::string error;
    if (!parseScriptText(text, &items, &error)) {
        check(error.rfind("line ", 0) == 0);
        return 0;
    }
    check(onlyPlainNumbers(text));
    for (const DescriptorItem& item : items) check(isNumericType(item.type) && printable(item.key));

    std::string written;
    check(formatScriptText(items, &written, &error));
    std::vector<DescriptorItem> again;
    check(parseScriptText(written, &again, &error));
    check(again.size() == items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        check(again[i].key == items[i].key && again[i].type == items[i].type && again[i].value == items[i].value);
    }
    return 0;
}
