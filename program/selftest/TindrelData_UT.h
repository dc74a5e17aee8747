#pragma once
// Unit test of the data-file class against the program's init file: the
// read and write constructors, the product list, a product's comm links and
// the board products found by board ID.
#include "selftest/UT_TestCase.h"

#include <string>

namespace tdl {

class TindrelData;

class TindrelData_UT : public UT_TestCase {
public:
    static constexpr int32_t kTestCount = 5;
    // programFolder: where the init file lies and the test's data file is
    // written; the running program's folder when empty.
    explicit TindrelData_UT(const std::string& programFolder = {});

    const std::string& InitFilePath() const { return initFilePath_; }
    const std::string& DataFilePath() const { return dataFilePath_; }

private:
    void TestReadConstructor();
    void TestWriteConstructor();
    void TestProductList();
    void TestGetSupportedCommList();
    void TestGetProductByBoardID();

    // InitToRead of the init file; a failure is recorded.
    bool OpenInitFile(TindrelData& data);

    std::string initFilePath_;
    std::string dataFilePath_;
};

} // namespace tdl
