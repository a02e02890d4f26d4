#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "ScratchFile.h"
#include "ZUNODefaultBinaryBuffer.h"
#include "ZUNODefaultTxtBuffer.h"
#include "ZUNOMemoryManager.h"

namespace {

constexpr size_t kWindow = ZUNODefaultBuffer::kWindowSize;

std::string Narrow(const ZUNOString& text) {
  std::string out;
  for (size_t i = 0; i < text.Length(); ++i) out += static_cast<char>(text[i] & 0xFF);
  return out;
}

TEST(ZUNODefaultTxtBuffer, LinesEndAtCrLfLfOrLoneCrAndKeepEveryByte) {
  const std::string bytes = std::string("a\r\nb\nc\rd\r\n\r\n") + std::string("\0\xFF\x80z", 4) + "\rlast";
  ScratchFile file(bytes);
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  ASSERT_TRUE(buffer.IsOpen());
  const std::vector<std::string> expected = {"a", "b", "c", "d", "", std::string("\0\xFF\x80z", 4)};
  for (const std::string& line : expected) {
    SCOPED_TRACE(testing::PrintToString(line));
    ZUNOString text;
    EXPECT_EQ(buffer.ReadLine(text), ZUNO_SUCCESS);
    EXPECT_EQ(Narrow(text), line);
  }
  ZUNOString last;
  EXPECT_EQ(buffer.ReadLine(last), ZUNO_END_OF_FILE);
  EXPECT_EQ(Narrow(last), "last");
  EXPECT_EQ(buffer.ReadLine(last), ZUNO_END_OF_FILE);
  EXPECT_TRUE(last.IsEmpty());
}

TEST(ZUNODefaultTxtBuffer, CrLfSplitAcrossTheWindowIsOneLineEnd) {
  std::string bytes(kWindow - 1, 'x');
  bytes += "\r\nnext\r\n";
  ScratchFile file(bytes);
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  bool equal = false;
  EXPECT_EQ(buffer.ReadLineEquals(std::string(kWindow - 1, 'x').c_str(), equal), ZUNO_SUCCESS);
  EXPECT_TRUE(equal);
  EXPECT_EQ(buffer.ReadLineEquals("next", equal), ZUNO_SUCCESS);
  EXPECT_TRUE(equal);
}

TEST(ZUNODefaultTxtBuffer, ReadLineEqualsMatchesWholeLinesOnly) {
  struct Case {
    const char* line;
    bool equal;
  } cases[] = {
      {"startxref", true}, {"startxref ", false}, {"startxre", false}, {" startxref", false},
      {"startxrefs", false}, {"", false},
  };
  for (const Case& c : cases) {
    ScratchFile file(std::string(c.line) + "\r\n");
    ZUNODefaultTxtBuffer buffer(file.Handle(), false);
    bool equal = !c.equal;
    EXPECT_EQ(buffer.ReadLineEquals("startxref", equal), ZUNO_SUCCESS) << c.line;
    EXPECT_EQ(equal, c.equal) << "line \"" << c.line << "\"";
  }
}

// SkipPastLine must land where a loop of ReadLineEquals lands, wherever the
// line falls against the window.
TEST(ZUNODefaultTxtBuffer, SkipPastLineFindsWhatReadingLineByLineFinds) {
  const std::string line = "startxref";
  std::vector<std::string> inputs = {
      "startxref\r\n42", "x startxref\r\nstartxref\n42", "startxref \r\nstartxref\r42", "\rstartxref\r\n42",
      "sstartxref\nstartxref\r\n42", "startxre\nf\nstartxref", "startxref", "", "startxrefstartxref\r\n",
      "\n\nstartxref\n\n42",
  };
  for (size_t edge : {kWindow - 12, kWindow - 10, kWindow - 9, kWindow - 8, kWindow - 1, kWindow, kWindow + 1}) {
    for (const char* before : {"\r\n", "\r", "\n", "x"}) {
      std::string bytes(edge - std::strlen(before), 'q');
      bytes += before;
      bytes += "startxref\r\n42";
      inputs.push_back(bytes);
    }
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    ScratchFile file(inputs[i]);
    ZUNODefaultTxtBuffer byLines(file.Handle(), false);
    bool found = false;
    ZUNOResult lineResult = ZUNO_SUCCESS;
    while (!found && lineResult.IsSuccess()) lineResult = byLines.ReadLineEquals(line.c_str(), found);
    // A last line without its line end does not count.
    const bool expected = found && lineResult.IsSuccess();
    ZUNODefaultTxtBuffer searched(file.Handle(), false);
    const ZUNOResult searchResult = searched.SkipPastLine(line.c_str());
    EXPECT_EQ(searchResult.IsSuccess(), expected) << "input " << i;
    if (expected) {
      EXPECT_EQ(searched.GetOffset64(), byLines.GetOffset64()) << "input " << i;
    } else {
      EXPECT_EQ(searchResult, ZUNO_END_OF_FILE) << "input " << i;
      EXPECT_TRUE(searched.IsAtEnd()) << "input " << i;
    }
  }
  ScratchFile file("abc");
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  EXPECT_EQ(buffer.SkipPastLine(""), ZUNO_FAILURE);
  EXPECT_EQ(buffer.SkipPastLine("a\rb"), ZUNO_FAILURE);
  EXPECT_EQ(buffer.GetOffset64(), 0u);
}

TEST(ZUNODefaultTxtBuffer, ALongLineWithoutEndStopsAtTheEndOfTheFile) {
  ScratchFile file(std::string(3 * kWindow + 17, 's'));
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  bool equal = true;
  EXPECT_EQ(buffer.ReadLineEquals("startxref", equal), ZUNO_END_OF_FILE);
  EXPECT_FALSE(equal);
  EXPECT_TRUE(buffer.IsAtEnd());
  EXPECT_EQ(buffer.SkipLine(), ZUNO_END_OF_FILE);
}

TEST(ZUNODefaultTxtBuffer, UnsignedNumbers) {
  struct Case {
    const char* text;
    uint32_t result;
    unsigned int value;  // after the read, from a preset of 77
    char following;      // next byte after the read, 0 for the end
  } cases[] = {
      {"0000004136 00000 n", ZUNO_SUCCESS, 4136, ' '},
      {" \r\n\t 6461\r\n", ZUNO_SUCCESS, 6461, '\r'},
      {"4294967295", ZUNO_SUCCESS, 4294967295u, 0},
      {"4294967296x", ZUNO_FAILURE, 77, 'x'},
      {"99999999999999999999999", ZUNO_FAILURE, 77, 0},
      {"-5", ZUNO_FAILURE, 77, '-'},
      {"+5", ZUNO_FAILURE, 77, '+'},
      {"xref", ZUNO_FAILURE, 77, 'x'},
      {"", ZUNO_END_OF_FILE, 77, 0},
      {"   ", ZUNO_END_OF_FILE, 77, 0},
  };
  for (const Case& c : cases) {
    ScratchFile file(c.text);
    ZUNODefaultTxtBuffer buffer(file.Handle(), false);
    unsigned int value = 77;
    EXPECT_EQ(buffer.ReadULngInt(value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    char next = 0;
    buffer.PeekChar(next);
    EXPECT_EQ(next, c.following) << c.text;
  }
}

TEST(ZUNODefaultTxtBuffer, SignedNumbers) {
  struct Case {
    const char* text;
    uint32_t result;
    int value;  // from a preset of 77
  } cases[] = {
      {"10000 /AN", ZUNO_SUCCESS, 10000}, {"-12", ZUNO_SUCCESS, -12},       {"+7", ZUNO_SUCCESS, 7},
      {"007", ZUNO_SUCCESS, 7},           {"2147483647", ZUNO_SUCCESS, 2147483647},
      {"-2147483648", ZUNO_SUCCESS, -2147483647 - 1},
      {"2147483648", ZUNO_FAILURE, 77},   {"-2147483649", ZUNO_FAILURE, 77}, {"-", ZUNO_FAILURE, 77},
      {"- 5", ZUNO_FAILURE, 77},          {"/AN", ZUNO_FAILURE, 77},         {"", ZUNO_END_OF_FILE, 77},
  };
  for (const Case& c : cases) {
    ScratchFile file(c.text);
    ZUNODefaultTxtBuffer buffer(file.Handle(), false);
    int value = 77;
    EXPECT_EQ(buffer.ReadInt(value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ZUNODefaultTxtBuffer, DecimalNumbers) {
  struct Case {
    const char* text;
    uint32_t result;
    double value;  // from a preset of -1
    char following;
  } cases[] = {
      {"0.500 0.250", ZUNO_SUCCESS, 0.5, ' '},
      {"\r\n -22.208 ", ZUNO_SUCCESS, -22.208, ' '},
      {"30.000 /XN", ZUNO_SUCCESS, 30.0, ' '},
      {"+3.25]", ZUNO_SUCCESS, 3.25, ']'},
      {".5", ZUNO_SUCCESS, 0.5, 0},
      {"-.5", ZUNO_SUCCESS, -0.5, 0},
      {"5.", ZUNO_SUCCESS, 5.0, 0},
      {"1e3", ZUNO_SUCCESS, 1000.0, 0},
      {"1E-2", ZUNO_SUCCESS, 0.01, 0},
      {"2e", ZUNO_SUCCESS, 2.0, 'e'},
      {"2e+x", ZUNO_SUCCESS, 2.0, 'e'},
      {"1e999", ZUNO_FAILURE, -1.0, 0},
      {"nan", ZUNO_FAILURE, -1.0, 'n'},
      {"inf", ZUNO_FAILURE, -1.0, 'i'},
      {"-inf", ZUNO_FAILURE, -1.0, '-'},
      {"[1.0", ZUNO_FAILURE, -1.0, '['},
      {".", ZUNO_FAILURE, -1.0, '.'},
      {"-", ZUNO_FAILURE, -1.0, '-'},
      {"", ZUNO_END_OF_FILE, -1.0, 0},
  };
  for (const Case& c : cases) {
    ScratchFile file(c.text);
    ZUNODefaultTxtBuffer buffer(file.Handle(), false);
    double value = -1.0;
    EXPECT_EQ(buffer.ReadDouble(value), c.result) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    char next = 0;
    buffer.PeekChar(next);
    EXPECT_EQ(next, c.following) << c.text;
  }
}

TEST(ZUNODefaultTxtBuffer, AnOverlongNumberIsUnreadableAndConsumed) {
  ScratchFile file(std::string(400, '1') + " 2");
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  double value = -1.0;
  EXPECT_EQ(buffer.ReadDouble(value), ZUNO_FAILURE);
  EXPECT_EQ(value, -1.0);
  EXPECT_EQ(buffer.ReadDouble(value), ZUNO_SUCCESS);
  EXPECT_EQ(value, 2.0);
}

TEST(ZUNODefaultTxtBuffer, NumbersAcrossTheWindowEdge) {
  for (size_t cut = 1; cut < 8; ++cut) {
    std::string bytes(kWindow - cut, ' ');
    bytes += "-1234.5e-1 9876543";
    ScratchFile file(bytes);
    ZUNODefaultTxtBuffer buffer(file.Handle(), false);
    double value = 0.0;
    unsigned int count = 0;
    EXPECT_EQ(buffer.ReadDouble(value), ZUNO_SUCCESS) << cut;
    EXPECT_DOUBLE_EQ(value, -123.45) << cut;
    EXPECT_EQ(buffer.ReadULngInt(count), ZUNO_SUCCESS) << cut;
    EXPECT_EQ(count, 9876543u) << cut;
  }
}

TEST(ZUNODefaultTxtBuffer, Read3DoublesKeepsPresetsOfUnreadableNumbers) {
  ScratchFile file("0.1 x");
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  double r = -1.0, g = -1.0, b = -1.0;
  EXPECT_EQ(buffer.Read3Doubles(r, g, b), ZUNO_FAILURE);
  EXPECT_DOUBLE_EQ(r, 0.1);
  EXPECT_EQ(g, -1.0);
  EXPECT_EQ(b, -1.0);
}

TEST(ZUNODefaultTxtBuffer, NumbersIgnoreTheProcessLocale) {
  const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "de-DE", "German_Germany.1252"};
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* chosen = nullptr;
  for (const char* name : candidates) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  ScratchFile file("0.500 1,5");
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  double half = 0.0, next = 0.0;
  EXPECT_EQ(buffer.ReadDouble(half), ZUNO_SUCCESS);
  EXPECT_EQ(buffer.ReadDouble(next), ZUNO_SUCCESS);
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(half, 0.5);
  EXPECT_EQ(next, 1.0);  // the comma ends the number
}

TEST(ZUNODefaultTxtBuffer, SkipCharsStopsAtTheFirstByteOutsideTheSet) {
  ScratchFile file("9 0 obj\r<</Type /3DView /CO 30.000");
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  EXPECT_TRUE(buffer.SkipChars(" \r\n\t90obj"));
  char next = 0;
  buffer.PeekChar(next);
  EXPECT_EQ(next, '<');
  EXPECT_TRUE(buffer.SkipLiteral("<</Type /3DView /CO "));
  EXPECT_FALSE(buffer.SkipLiteral("31"));
  double co = 0.0;
  EXPECT_EQ(buffer.ReadDouble(co), ZUNO_SUCCESS);
  EXPECT_EQ(co, 30.0);
  EXPECT_FALSE(buffer.SkipChars("0123456789"));
  EXPECT_TRUE(buffer.IsAtEnd());
}

TEST(ZUNODefaultTxtBuffer, OffsetsMoveAnywhereAndStopAtTheEnd) {
  std::string bytes;
  for (int i = 0; i < 3 * static_cast<int>(kWindow); ++i) bytes += static_cast<char>('a' + i % 26);
  ScratchFile file(bytes);
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  ASSERT_EQ(buffer.GetSize(), bytes.size());
  const unsigned int offsets[] = {0, 5, static_cast<unsigned int>(kWindow) - 1, static_cast<unsigned int>(kWindow),
                                  static_cast<unsigned int>(2 * kWindow + 3), 7,
                                  static_cast<unsigned int>(bytes.size() - 1)};
  for (unsigned int offset : offsets) {
    EXPECT_EQ(buffer.SetOffsetExplicit(offset), ZUNO_SUCCESS);
    unsigned int at = 0;
    EXPECT_EQ(buffer.GetOffset(at), ZUNO_SUCCESS);
    EXPECT_EQ(at, offset);
    char c = 0;
    EXPECT_EQ(buffer.ReadChar(c), ZUNO_SUCCESS);
    EXPECT_EQ(c, bytes[offset]) << offset;
  }
  char c = 'q';
  EXPECT_EQ(buffer.ReadChar(c), ZUNO_END_OF_FILE);
  EXPECT_EQ(c, 'q');
  EXPECT_EQ(buffer.SetOffsetExplicit(static_cast<unsigned int>(bytes.size())), ZUNO_SUCCESS);
  EXPECT_EQ(buffer.SetOffsetExplicit(static_cast<unsigned int>(bytes.size() + 1)), ZUNO_END_OF_FILE);
  unsigned int at = 0;
  buffer.GetOffset(at);
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(buffer.ReadChar(c), ZUNO_END_OF_FILE);
  EXPECT_EQ(buffer.SetOffsetExplicit(4000000000u), ZUNO_END_OF_FILE);
  EXPECT_TRUE(buffer.IsAtEnd());
}

TEST(ZUNODefaultTxtBuffer, PerByteReadsReturnTheWholeFile) {
  std::string bytes;
  for (size_t i = 0; i < 2 * kWindow + 333; ++i) bytes += static_cast<char>((i * 131) & 0xFF);
  ScratchFile file(bytes);
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  std::string read;
  char c = 0;
  while (buffer.ReadChar(c) == ZUNO_SUCCESS) read += c;
  EXPECT_EQ(read, bytes);
}

TEST(ZUNODefaultTxtBuffer, AsciiStrings) {
  ScratchFile file("11 0 obj\r<</Subtype /SC /C[0.500 \xC3\xA9\xFF");
  ZUNODefaultTxtBuffer buffer(file.Handle(), false);
  ZUNOString text;
  EXPECT_EQ(buffer.ReadAsciiString(text, 26, "US-ASCII"), ZUNO_SUCCESS);
  EXPECT_EQ(Narrow(text), "11 0 obj\r<</Subtype /SC /C");
  EXPECT_EQ(buffer.ReadAsciiString(text, -1, "US-ASCII"), ZUNO_FAILURE);
  EXPECT_EQ(buffer.ReadAsciiString(text, 1, "EBCDIC"), ZUNO_FAILURE);
  EXPECT_EQ(buffer.ReadAsciiString(text, 7, "US-ASCII"), ZUNO_SUCCESS);
  EXPECT_EQ(Narrow(text), "[0.500 ");
  EXPECT_EQ(buffer.ReadAsciiString(text, 2, "UTF-8"), ZUNO_SUCCESS);
  EXPECT_EQ(text, ZUNOString(L"\u00e9"));
  EXPECT_EQ(buffer.ReadAsciiString(text, 1000000, "US-ASCII"), ZUNO_END_OF_FILE);
  EXPECT_EQ(text, ZUNOString(L"\ufffd"));
}

TEST(ZUNODefaultTxtBuffer, ByteOrderMarkIsSkippedOnlyWhenAsked) {
  ScratchFile file("\xEF\xBB\xBFxref\r\n");
  for (bool skip : {false, true}) {
    ZUNODefaultTxtBuffer buffer(file.Handle(), skip);
    bool equal = false;
    buffer.ReadLineEquals("xref", equal);
    EXPECT_EQ(equal, skip);
  }
}

TEST(ZUNODefaultTxtBuffer, FilesThatCannotBeReadGiveAClosedBuffer) {
  const std::string folder = ::testing::TempDir();
  const ZUNOFileHandle handles[] = {
      ZUNOFileHandle(),
      ZUNOFileHandle::Create(ZUNOFilePath((folder + "zuno-no-such-file.pdf").c_str())),
      ZUNOFileHandle::Create(ZUNOFilePath(folder.c_str())),
  };
  for (const ZUNOFileHandle& handle : handles) {
    SCOPED_TRACE("handle " + std::to_string(&handle - handles));
    ZUNODefaultTxtBuffer buffer(handle, false);
    EXPECT_FALSE(buffer.IsOpen());
    EXPECT_TRUE(buffer.IsAtEnd());
    char c = 'q';
    EXPECT_EQ(buffer.ReadChar(c), ZUNO_END_OF_FILE);
    unsigned int number = 5;
    EXPECT_EQ(buffer.ReadULngInt(number), ZUNO_END_OF_FILE);
    EXPECT_EQ(number, 5u);
    ZUNOString line;
    EXPECT_EQ(buffer.ReadLine(line), ZUNO_END_OF_FILE);
    EXPECT_NE(buffer.SetOffsetExplicit(0), ZUNO_SUCCESS);
  }
}

TEST(ZUNODefaultTxtBuffer, NoWindowNoBufferAndNothingLeaks) {
  ScratchFile file("xref\r\n");
  const ZUNOFileHandle handle = file.Handle();
  const size_t before = ZUNOMemoryManager::GetBytesOutstanding();
  {
    // The window is the buffer's only allocation.
    ZUNOScopedAllocationFailure failure(1);
    ZUNODefaultTxtBuffer buffer(handle, false);
    EXPECT_TRUE(failure.Delivered());
    EXPECT_FALSE(buffer.IsOpen());
  }
  EXPECT_EQ(ZUNOMemoryManager::GetBytesOutstanding(), before);
}

TEST(ZUNODefaultBinaryBuffer, ReadsOnFromTheTextBufferAndMovesIt) {
  std::string bytes = "abc\r\n";
  bytes += std::string("\x01\x02\x03\x04\x05\x06", 6);
  ScratchFile file(bytes);
  ZUNODefaultTxtBuffer text(file.Handle(), false);
  text.SkipLine();
  ZUNODefaultBinaryBuffer binary(text);
  unsigned char byte = 0;
  EXPECT_EQ(binary.ReadUChar(byte), ZUNO_SUCCESS);
  EXPECT_EQ(byte, 0x01);
  uint16_t little = 0;
  EXPECT_EQ(binary.ReadUShort(little), ZUNO_SUCCESS);
  EXPECT_EQ(little, 0x0302);
  binary.SetEndianness(ZUNODefaultBinaryBuffer::ZUNOBigEndian);
  uint16_t big = 0;
  EXPECT_EQ(binary.ReadUShort(big), ZUNO_SUCCESS);
  EXPECT_EQ(big, 0x0405);
  unsigned int at = 0;
  text.GetOffset(at);
  EXPECT_EQ(at, 10u);
  uint32_t cut = 9;
  EXPECT_EQ(binary.ReadUInt(cut), ZUNO_END_OF_FILE);
  EXPECT_EQ(cut, 9u);
  EXPECT_EQ(binary.ReadUChar(byte), ZUNO_END_OF_FILE);
}

TEST(ZUNODefaultBinaryBuffer, BulkReadsOfAnySizeFromAnyOffset) {
  std::string bytes;
  for (size_t i = 0; i < 5 * kWindow + 77; ++i) bytes += static_cast<char>((i * 7 + i / 251) & 0xFF);
  ScratchFile file(bytes);
  ZUNODefaultTxtBuffer text(file.Handle(), false);
  ZUNODefaultBinaryBuffer binary(text);
  struct Case {
    size_t offset, count;
  } cases[] = {{0, 10}, {3, kWindow}, {kWindow - 1, 2 * kWindow + 5}, {100, 3}, {7, bytes.size() - 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " bytes from " + std::to_string(c.offset));
    ASSERT_EQ(binary.SetOffsetExplicit(static_cast<unsigned int>(c.offset)), ZUNO_SUCCESS);
    std::string read(c.count, '\0');
    size_t got = 0;
    EXPECT_EQ(binary.ReadBytes(&read[0], c.count, got), ZUNO_SUCCESS);
    EXPECT_EQ(got, c.count);
    EXPECT_TRUE(read == bytes.substr(c.offset, c.count)) << c.offset << "+" << c.count;
  }
  std::string tail(100, '\0');
  size_t got = 0;
  binary.SetOffsetExplicit(static_cast<unsigned int>(bytes.size() - 10));
  EXPECT_EQ(binary.ReadBytes(&tail[0], tail.size(), got), ZUNO_END_OF_FILE);
  EXPECT_EQ(got, 10u);
}

}  // namespace
