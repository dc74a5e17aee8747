#pragma once
// The settings controller: owns the model of the current board product (its
// registers, properties with their bit sets, and register groups), built from
// the init file or a saved data file, and reads and writes it through the
// device the caller passes, reporting progress and status text.
//
// A product load builds the new model aside and makes it current only when
// it succeeded, so a failed load leaves the previous product in place. The
// controller never deletes a file it was given; it deletes only the init-file
// copy it made itself (CopyInitFile). GUI thread only; events are raised
// synchronously inside the call that causes them.
#include "error/ProgramError.h"
#include "model/ControllerEventSink.h"
#include "model/IConfigController.h"
#include "model/IStatusDisplay.h"
#include "xml/XmlElement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tdl {

class TindrelController : public IConfigController {
public:
    TindrelController() = default;
    ~TindrelController() override;
    TindrelController(const TindrelController&) = delete;
    TindrelController& operator=(const TindrelController&) = delete;

    void Init(TindrelData* initFile) override;
    std::string GetInitFileVersion() override;
    std::vector<std::string> GetCommLinkNames(const std::string& productName, const std::string& protocol) override;
    std::vector<std::string> GetDeviceNames(const std::string& optionName, const std::string& protocol) override;
    int32_t pid() override { return productId_; }
    void pid(int32_t productId) override { productId_ = productId; }
    int32_t BoardID() override { return boardId_; }
    std::string deviceName() override { return deviceName_; }
    int32_t vid() override { return vendorId_; }
    void SetCommLink(const std::string&, const std::string&) override {}
    void SetProgressBar(IProgress* progress) override;
    bool InitDevice(const std::string& productName) override;
    bool InitDeviceFromFile(const std::string& dataFilePath) override;
    bool ConnectDevice(const std::string& path, IDevice& device) override;
    int16_t GetI2CRegisterCount() override;
    std::shared_ptr<RegisterObject> GetI2CRegister(int16_t index) override;
    int16_t GetI2CRegisterIndex(const std::string& registerName) override;
    std::shared_ptr<RegisterObject> GetI2CRegisterByName(const std::string& registerName) override;
    void SetI2CRegisterValue(int32_t, int32_t) override {}
    void ReadI2CRegister(IDevice& device, const std::string& registerName) override;
    void WriteI2CRegister(IDevice& device, const std::string& registerName) override;
    int16_t GetGroupCount() override { return 0; }
    std::shared_ptr<TindlGroup> GetGroup(int32_t, int32_t) override { return nullptr; }
    void WriteGroup(int32_t) override {}
    void ReadGroup(int32_t) override {}
    int16_t GetPropertyCount() override;
    std::shared_ptr<TindlProperty> GetProperty(int16_t index) override;
    std::shared_ptr<TindlProperty> GetPropertyByName(const std::string& propertyName) override;
    std::shared_ptr<Bitset> GetPropertyBitsetByName(const std::string& bitsetName) override;
    void SetProperty(int32_t, int32_t) override {}
    int32_t GetPropertyValue(int32_t) override { return 0; }
    void ReadProperty(int32_t) override {}
    void ReadPropertyByName(IDevice& device, const std::string& propertyName) override;
    void WriteProperty(int32_t) override {}
    void WritePropertyByName(IDevice& device, const std::string& propertyName) override;

    // Beyond the interface.
    std::string GetComponentName(const std::string& productName);
    int16_t GetComponentProductNames(const std::string& componentName, std::vector<std::string>& names);
    void Subscribe(ControllerEventSink* sink);
    void Unsubscribe(ControllerEventSink* sink);
    // Where status texts go; none drops them.
    void SetStatusDisplay(IStatusDisplay* display) { status_ = display; }
    // Copies the init file into the temporary folder (file name without its
    // extension + suffix + ".xml") and returns the copy's path, which the
    // controller deletes when it ends. An empty text when the copy failed.
    std::string CopyInitFile(const std::string& initFilePath, const std::string& suffix);

private:
    // The registers, properties and groups of one product.
    struct ProductModel {
        std::vector<std::shared_ptr<RegisterObject>> registers;
        std::unordered_map<std::string, size_t> registerKeys;  // lower-case name -> position
        std::vector<std::shared_ptr<TindlProperty>> properties;
        std::vector<std::shared_ptr<TindlGroup>> groups;
        std::unordered_map<std::string, size_t> groupKeys;
    };

    void BuildProduct(ProductModel& model, plat::XmlElement i2cAttributes, bool fromDataFile);
    void ReadRegisterLists(ProductModel& model, plat::XmlElement i2cAttributes, int16_t wordSize, bool fromDataFile);
    void ReadProperties(ProductModel& model, plat::XmlElement i2cAttributes, int16_t wordSize);
    void AppendProductNames(plat::XmlElement component, const std::string& optionName,
                            std::vector<std::string>& names);
    plat::ProgramError SyntaxError(const std::string& member) const;
    // The component name four levels above the element that names a product.
    std::string ComponentNameOf(const plat::XmlElement& found) const;
    void Status(const std::string& text);
    void Tick();
    void RaiseCurrentProductChanged();

    plat::XmlElement initRoot_;
    std::string initPath_;
    int32_t vendorId_ = 0;
    int32_t productId_ = 0;
    int32_t boardId_ = 0;
    std::string deviceName_;
    std::string componentName_;
    ProductModel model_;
    std::vector<std::string> productNames_;
    std::vector<std::string> componentNames_;
    std::vector<std::string> commLinkNames_;
    IProgress* progress_ = nullptr;
    IStatusDisplay* status_ = nullptr;
    std::vector<ControllerEventSink*> sinks_;
    std::string ownInitCopy_;
};

} // namespace tdl
