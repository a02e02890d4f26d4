#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ZUNOString.h"
#include "ZUNOStringAsciiCharUtil.h"

namespace {

// Builds wide text from code points, as UTF-16 where wchar_t is 16 bits.
std::wstring Wide(std::initializer_list<char32_t> codePoints) {
  std::wstring out;
  for (char32_t c : codePoints) {
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

}  // namespace

TEST(ZUNOStringTest, ValidUTF8RoundTrips) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  const Case cases[] = {
      {"", Wide({})},
      {"model.pdf", Wide({'m', 'o', 'd', 'e', 'l', '.', 'p', 'd', 'f'})},
      {"mod\xC3\xA8les", Wide({'m', 'o', 'd', 0xE8, 'l', 'e', 's'})},
      {"\xE2\x82\xAC", Wide({0x20AC})},
      {"\xF0\x9F\x98\x80", Wide({0x1F600})},
      {"\xF4\x8F\xBF\xBF", Wide({0x10FFFF})},
      {"\xEF\xBF\xBD", Wide({0xFFFD})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    const ZUNOString s = ZUNOString::FromUTF8(c.utf8);
    EXPECT_EQ(s.str(), c.wide) << c.utf8;
    EXPECT_EQ(s.ToUTF8(), c.utf8);
    EXPECT_EQ(ZUNOString(c.utf8.c_str()).str(), c.wide);
  }
}

TEST(ZUNOStringTest, InvalidBytesAreKeptAndGivenBack) {
  // Each byte outside valid UTF-8 is kept as U+DC00 + byte.
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  const Case cases[] = {
      {"lat\xE9.u3d", Wide({'l', 'a', 't', 0xDCE9, '.', 'u', '3', 'd'})},  // Latin-1 name
      {"a\xFF" "b", Wide({'a', 0xDCFF, 'b'})},
      {"\xC0\xAF", Wide({0xDCC0, 0xDCAF})},                    // overlong '/'
      {"\xED\xA0\x80", Wide({0xDCED, 0xDCA0, 0xDC80})},        // encoded surrogate
      {"\xE2\x82", Wide({0xDCE2, 0xDC82})},                    // cut short at the end
      {"\xE2\x82x", Wide({0xDCE2, 0xDC82, 'x'})},
      {"\xF4\x90\x80\x80", Wide({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},  // above U+10FFFF
      {"\x80\xC3\xA8", Wide({0xDC80, 0xE8})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    const ZUNOString s = ZUNOString::FromUTF8(c.utf8);
    EXPECT_EQ(s.str(), c.wide) << testing::PrintToString(c.utf8);
    EXPECT_EQ(s.ToUTF8(), c.utf8);
  }
}

TEST(ZUNOStringTest, ValidUTF8ForOutput) {
  struct Case {
    std::wstring wide;
    std::string valid;
  };
  const Case cases[] = {
      {Wide({'l', 'a', 't', 0xDCE9}), "lat\xEF\xBF\xBD"},
      {Wide({'a', 0xD800, 'b'}), "a\xEF\xBF\xBD" "b"},     // lone surrogate
      {Wide({'a', 0xDC10, 'b'}), "a\xEF\xBF\xBD" "b"},     // not an escaped byte
      {Wide({0xE8}), "\xC3\xA8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.valid));
    EXPECT_EQ(ZUNOString(c.wide).ToValidUTF8(), c.valid);
  }
  // Lone surrogates that are no escaped bytes cannot be given back.
  EXPECT_EQ(ZUNOString(Wide({'a', 0xD800})).ToUTF8(), "a\xEF\xBF\xBD");
}

TEST(ZUNOStringTest, NullTextIsEmpty) {
  EXPECT_TRUE(ZUNOString(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_TRUE(ZUNOString(static_cast<const wchar_t*>(nullptr)).IsEmpty());
}

TEST(ZUNOStringTest, CompareIgnoringAsciiCase) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  };
  const Case cases[] = {
      {L"pdf", L"PDF", 0},  {L"Pdf", L"pDf", 0}, {L"pdf", L"u3d", -1}, {L"U3D", L"pdf", 1},
      {L"pd", L"pdf", -1},  {L"pdf", L"pd", 1},  {L"", L"", 0},        {L"\u00E8", L"\u00C8", 1},
  };
  for (const Case& c : cases) {
    const int result = ZUNOString(c.a).compareToIgnoreCase(ZUNOString(c.b));
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << ZUNOString(c.a).ToUTF8() << " vs " << ZUNOString(c.b).ToUTF8();
  }
}

TEST(ZUNOStringTest, NarrowCopies) {
  struct Case {
    std::wstring text;
    bool keepUTF8;
    std::string narrow;
  };
  const Case cases[] = {
      {L"u3d", false, "u3d"},
      {Wide({'m', 'o', 'd', 0xE8, 'l', 'e', 's'}), false, "mod_les"},
      {Wide({'a', 0x1F600, 'b'}), false, "a_b"},  // one character, one replacement
      {Wide({'a', 0, 'b'}), false, "a_b"},
      {Wide({'a', 0xD800, 'b'}), false, "a_b"},  // a lone surrogate is one bad character
      {Wide({'a', 0xD800, 'b'}), true, "a\xEF\xBF\xBD" "b"},
      {Wide({'m', 'o', 'd', 0xE8, 'l', 'e', 's'}), true, "mod\xC3\xA8les"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.narrow) + (c.keepUTF8 ? " keeping UTF-8" : ""));
    const ZUNOStringAsciiCharUtil narrow(ZUNOString(c.text), c.keepUTF8, '_');
    EXPECT_EQ(narrow.str(), c.narrow);
    EXPECT_STREQ(static_cast<const char*>(narrow), c.narrow.c_str());
  }
}

TEST(ZUNOStringTest, JoinAndEquality) {
  ZUNOString a(L"model");
  const ZUNOString b = a + ZUNOString(".pdf");
  EXPECT_TRUE(b.equals(ZUNOString(L"model.pdf")));
  a += L'!';
  EXPECT_EQ(a, ZUNOString("model!"));
  EXPECT_NE(a, b);
}

TEST(ZUNOStringTest, AnyBytesRoundTripExactly) {
  // Whatever bytes come in, they come back out unchanged, and the valid
  // form decodes to text without kept bytes.
  std::mt19937 random(20261223);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 24, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    const ZUNOString text = ZUNOString::FromUTF8(bytes);
    EXPECT_EQ(text.ToUTF8(), bytes);
    const std::string valid = text.ToValidUTF8();
    const ZUNOString again = ZUNOString::FromUTF8(valid);
    EXPECT_EQ(again.ToUTF8(), valid);
    EXPECT_EQ(again.ToValidUTF8(), valid) << testing::PrintToString(bytes);  // no kept bytes left
  }
}
