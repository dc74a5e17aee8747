/*
 * Checks the keyword tables that a builder inherits from VormBuilder: their sizes, sample entries
 * and the refusal of unknown table numbers.
 */
#include "model/vorm/tests/RecordingVormBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ky;
using ky::test::RecordingVormBuilder;

TEST(VormBuilder, KeywordTables)
{
    RecordingVormBuilder builder;
    // Indexed by table number, so it needs one entry per table, in the order of the table
    // constants. A new table or keyword means a new figure here.
    const size_t rows[] = {35, 27, 23, 3, 16, 4, 9, 2, 16};
    for (int table = 0; table < VormBuilder::KeywordTableCount; ++table)
        EXPECT_EQ(builder.GetKeywordMap(table).size(), rows[table]) << "table " << table;

    const auto& products = builder.GetKeywordMap(VormBuilder::ProductTable);
    EXPECT_EQ(products.at("sorvik"), 1u);
    EXPECT_EQ(products.at("sorvik256"), 1u);
    EXPECT_EQ(products.at("matrix"), 1u);
    EXPECT_EQ(products.at("zemmit32"), 24u);
    EXPECT_EQ(products.at("tq32Controller"), 24u);
    EXPECT_EQ(products.at("LoopingVM"), 35u);
    EXPECT_EQ(products.count("Sorvik"), 0u);
    EXPECT_EQ(builder.GetKeywordMap(VormBuilder::VmFlagTable).at("vmf_bit15"), 15u);
    EXPECT_EQ(builder.GetKeywordMap(VormBuilder::MappingClassTable).at("mcs_bit2"), 2u);
    EXPECT_EQ(builder.GetKeywordMap(VormBuilder::SerialProtocolTable).at("character232_stat"), 191u);
    EXPECT_EQ(builder.GetKeywordMap(VormBuilder::DeviceClassTable).at("AES/EBU"), 14u);

    // The nearest numbers outside the valid range 0 to 8. An exception of another type is not
    // caught below and also fails the test.
    for (int table : {-1, 9}) {
        try {
            builder.GetKeywordMap(table);
            ADD_FAILURE() << "table " << table;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "invalid symbol table");
        }
    }
}
