#pragma once
// A folder of its own for each test, and the document as it is saved there.
#include "xml/XmlElement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class XmlSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("xml_save_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The element saved as a file, read back.
    std::string Saved(const plat::XmlElement& element)
    {
        const std::string path = (dir_ / "saved.xml").string();
        EXPECT_TRUE(element.SaveXml(path)) << element.LastErrorText();
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static plat::XmlElement NewDocument()
    {
        plat::XmlElement root = plat::XmlElement::Create();
        root.Tag("Data");
        root.NewChild("VID", "7A31");
        return root;
    }

    std::filesystem::path dir_;
};
