// The decode tables: each holds exactly the characters of its alphabet mapped
// to their positions and reports every other byte absent.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "base32/base32.h"
#include "base64/base64.h"
#include "codecs/codec_test_support.h"
#include "common/decode_table.h"

namespace {

using tessora::DecodeTable;
using tessora::DecodeTableFromAlphabet;
using tessora::LookUpSymbol;
using tessora::SymbolValueOrZero;
using tessora_test::Escaped;

struct TableRow {
    const char* name;
    const DecodeTable* table;
    std::string alphabet;  // position i holds the character with symbol value i
    std::string absent;    // characters worth naming that the table must not hold
};

void PrintTo(const TableRow& row, std::ostream* out) { *out << row.name; }

const TableRow kTables[] = {
    {"Base64DecodeTable", &tessora::Base64DecodeTable,
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
     std::string("=-_ \t\r\n\v\f\x7F\x80\xFF") + '\0'},
    {"Base64UrlDecodeTable", &tessora::Base64UrlDecodeTable,
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_",
     std::string("=+/ \t\r\n\v\f\x7F\x80\xFF") + '\0'},
    {"Base32DecodeTable", &tessora::Base32DecodeTable, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567",
     std::string("abcxyz0189=+/-_ \t\r\n\x80\xFF") + '\0'},
};

class DecodeTables : public ::testing::TestWithParam<TableRow> {};

// All 256 byte values: the alphabet's characters map to their positions,
// every other byte (0x80 and above included) is absent and adds 0.
TEST_P(DecodeTables, HoldExactlyTheAlphabet) {
    const TableRow& row = GetParam();
    std::size_t held = 0;
    for (unsigned code = 0; code < 256; ++code) {
        const unsigned char character = static_cast<unsigned char>(code);
        const std::size_t position = row.alphabet.find(static_cast<char>(character));
        const std::int32_t value = LookUpSymbol(*row.table, character);
        if (position == std::string::npos) {
            EXPECT_EQ(value, DecodeTable::kAbsent) << "character 0x" << std::hex << code;
            EXPECT_EQ(SymbolValueOrZero(*row.table, character), 0u) << "character 0x" << std::hex << code;
        } else {
            ++held;
            EXPECT_EQ(value, static_cast<std::int32_t>(position)) << "character 0x" << std::hex << code;
            EXPECT_EQ(SymbolValueOrZero(*row.table, character), position) << "character 0x" << std::hex << code;
        }
    }
    EXPECT_EQ(held, row.alphabet.size());
}

TEST_P(DecodeTables, ReportPaddingWhiteSpaceAndForeignCharactersAbsent) {
    const TableRow& row = GetParam();
    for (char c : row.absent) {
        const unsigned char character = static_cast<unsigned char>(c);
        EXPECT_EQ(LookUpSymbol(*row.table, character), DecodeTable::kAbsent)
            << "character " << Escaped(std::string(1, c));
    }
}

INSTANTIATE_TEST_SUITE_P(Library, DecodeTables, ::testing::ValuesIn(kTables));

// Building a table from an alphabet: the positions, not the alphabet order of
// the library's tables, decide the values, and characters of 0x80 and above
// land at their unsigned index. The table is built as a constant expression.
TEST(DecodeTableFromAlphabet, MapsEachCharacterToItsPosition) {
    static constexpr char kAlphabet[] = "z\x80=A\xFF";
    static constexpr DecodeTable kTable = DecodeTableFromAlphabet(kAlphabet);
    EXPECT_EQ(LookUpSymbol(kTable, 'z'), 0);
    EXPECT_EQ(LookUpSymbol(kTable, 0x80), 1);
    EXPECT_EQ(LookUpSymbol(kTable, '='), 2);
    EXPECT_EQ(LookUpSymbol(kTable, 'A'), 3);
    EXPECT_EQ(LookUpSymbol(kTable, 0xFF), 4);
    std::size_t held = 0;
    for (unsigned code = 0; code < 256; ++code) {
        if (LookUpSymbol(kTable, static_cast<unsigned char>(code)) != DecodeTable::kAbsent) ++held;
    }
    EXPECT_EQ(held, 5u) << "the terminating zero of the alphabet must not become an entry";
}

}  // namespace
