/*
 * Builds the XML of an init file from a list of products and can write it to disk.
 * GeneratedInitText appends one component per product to a single string, and WriteGeneratedInit
 * saves that string and hands back the path for the code that loads it. The output depends only on
 * the products passed in, so the same list gives the same file on each run.
 */
#pragma once
// Init files made for the view tests and benchmarks: one product with any
// number of 8-bit registers (addresses 0, 1, 2...; defaults address mod 256),
// the first bits of each register with mixed access flags.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tdl::test {

// Names and links go into the XML as they stand, so they must hold no markup characters such as &
// or <. A count of 0 registers gives an empty register list.
struct GeneratedProduct {
    std::string name = "Alpha";
    int registers = 20;
    std::vector<std::string> links = {"Demo"};
};

inline std::string GeneratedInitText(const std::vector<GeneratedProduct>& products) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SignalTindrel version=\"2.5.0\">\n  <VID>7a31</VID>\n";
    // Products are numbered by position from 0001, so two with the same name still get different
    // PIDs.
    int pid = 1;
    for (const GeneratedProduct& p : products) {
        char pidText[16];
        std::snprintf(pidText, sizeof pidText, "%04X", pid++);
        text += "  <FunctionalComponent>\n    <Name>" + p.name + " Component</Name>\n    <Option>\n";
        text += "      <Product name=\"" + p.name + "\">\n        <ProductDescription>\n          <Name>" + p.name +
                "</Name>\n          <PID>" + pidText + "</PID>\n          <BoardID>C4A0</BoardID>\n"
                "          <ConfigInterface>I2C</ConfigInterface>\n        </ProductDescription>\n";
        for (const std::string& link : p.links)
            text += "        <CommLink>\n          <Name>" + link +
                    "</Name>\n          <Protocol>CVSignalProcessing</Protocol>\n        </CommLink>\n";
        text += "      </Product>\n    </Option>\n    <Attributes>\n      <I2CAttributes>\n"
                "        <RegisterWordSize>1</RegisterWordSize>\n"
                "        <RegisterList baseAddress=\"0A00\" description=\"Main\">\n";
        for (int i = 0; i < p.registers; ++i) {
            // Must hold one whole register element with its end mark; snprintf cuts longer text
            // short, which would break the XML. Allow for this when adding lines to the template.
            char line[512];
            // The address and default are in hex, the name and description in decimal. Register
            // 300 gets address 12C, name Reg 300 and default 2C, since 300 mod 256 is 44.
            std::snprintf(line, sizeof line,
                          "          <Register>\n            <Address>%X</Address>\n"
                          "            <RegisterName>Reg %03d</RegisterName>\n"
                          "            <Description>Register %d</Description>\n"
                          "            <Default>%X</Default>\n"
                          "            <Bits access=\"ReadWrite\" description=\"low\">0:5</Bits>\n"
                          "            <Bits access=\"ReadOnly\">6</Bits>\n"
                          "            <Bits access=\"Reserved\">7</Bits>\n"
                          "          </Register>\n",
                          i, i, i, i % 256);
            text += line;
        }
        text += "        </RegisterList>\n      </I2CAttributes>\n    </Attributes>\n  </FunctionalComponent>\n";
    }
    text += "</SignalTindrel>\n";
    return text;
}

inline std::string WriteGeneratedInit(const std::filesystem::path& path, const std::vector<GeneratedProduct>& products) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Binary mode keeps the line ends the same on every platform.
    std::ofstream(path, std::ios::binary) << GeneratedInitText(products);
    return path.string();
}

} // namespace tdl::test
