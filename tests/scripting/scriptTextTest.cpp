/*
 * Checks the text form of a script, one line for each descriptor item, in both directions.
 * formatScriptText and parseScriptText are tested as a pair, with items going out and coming back
 * equal, and then apart on input each must refuse. Both report by return value and fill an error
 * string, and a refused call must leave the caller's output as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testhost/scriptText.h"

namespace {

TEST(ScriptText, RecordedItemsComeBackInOrder) {
    // Keys repeat on purpose: a reader that gathered items by key would lose some or change their
    // order. The values reach both ends of int32_t.
    const std::vector<DescriptorItem> items = {{fourCharCode("Amnt"), typeInteger, 3},
                                               {fourCharCode("Wigt"), typeInteger, -65536},
                                               {fourCharCode("Thsh"), typeInteger, INT32_MAX},
                                               {fourCharCode("Amnt"), typeInteger, INT32_MIN},
                                               {fourCharCode("Wigt"), typeFloat, 40},
                                               {fourCharCode("Thsh"), typeSInt16, -7},
                                               {fourCharCode("Amnt"), typeSInt64, 2}};
    std::string text, error;
    ASSERT_TRUE(formatScriptText(items, &text, &error)) << error;
    // A typeInteger item is written as key and value alone. Another numeric type puts its
    // four-character code between them, as in "Wigt doub 40".
    EXPECT_NE(text.find("\nAmnt 3\nWigt -65536\nThsh 2147483647\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nWigt doub 40\nThsh shor -7\nAmnt comp 2\n"), std::string::npos) << text;
    std::vector<DescriptorItem> parsed;
    ASSERT_TRUE(parseScriptText(text, &parsed, &error)) << error;
    ASSERT_EQ(parsed.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(parsed[i].key, items[i].key) << i;
        EXPECT_EQ(parsed[i].type, items[i].type) << i;
        EXPECT_EQ(parsed[i].value, items[i].value) << i;
    }
}

TEST(ScriptText, CommentsBlankLinesAndSpacingAreAllowed) {
    std::vector<DescriptorItem> parsed;
    std::string error;
    ASSERT_TRUE(parseScriptText("# replay\r\n\n  Wigt\t 50  \r\n", &parsed, &error)) << error;
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].key, fourCharCode("Wigt"));
    EXPECT_EQ(parsed[0].value, 50);
}

TEST(ScriptText, MalformedLinesAreRefusedWithTheirNumber) {
    // The second text gives its length, 13, because a plain literal would end at the zero byte and
    // hide the junk. 2147483648 and -2147483649 lie one past either end of int32_t and must be
    // refused, not wrapped.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"Amnt 3\nAmt 3\n", "line 2: the key"},
        {std::string("Wigt 1\0 junk\n", 13), "line 1: the value"},
        {"Amnt \v3\n", "line 1: the value"},
        {"Amnt -\n", "line 1: the value"},
        {"Amount 3\n", "line 1: the key"},
        {"Amnt\n", "line 1: the value"},
        {"Amnt three\n", "line 1: the value"},
        {"Amnt 3x\n", "line 1: the value"},
        {"Amnt 2147483648\n", "line 1: the value"},
        {"Amnt -2147483649\n", "line 1: the value"},
        {"Amnt TEXT 3\n", "line 1: the type"},
        {"Amnt doub 2.5\n", "line 1: the value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<DescriptorItem> parsed = {{fourCharCode("Keep"), typeInteger, 1}};
        std::string error;
        EXPECT_FALSE(parseScriptText(c.text, &parsed, &error));
        // rfind from position 0 matches only at the start, so the line number and the faulty part
        // must open the message.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
        EXPECT_EQ(parsed.size(), 1u) << "nothing is returned from a refused text";
    }
}

TEST(ScriptText, OnlyNumericItemsWithPrintableKeysHaveAText) {
    std::string text = "unchanged", error;
    EXPECT_FALSE(formatScriptText({{fourCharCode("Amnt"), fourCharCode("TEXT"), 3}}, &text, &error));
    // The key holds the bytes 0x00 and 0x0A between two letters; a line break there would split
    // the item's line.
    EXPECT_FALSE(formatScriptText({{0x41000A42u, typeInteger, 3}}, &text, &error));
    EXPECT_EQ(text, "unchanged");
}

}  // namespace
