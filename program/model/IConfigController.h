#pragma once
// The one interface through which the application object and the views reach
// the board model of the current product: bind it to the opened init file,
// choose a product, find registers, properties and groups, and have them read
// from or written to a device with progress. Called in this order: Init once,
// InitDevice on every change of product, the register and property members
// after a product is loaded. GUI thread only.
#include "model/Bitset.h"
#include "model/IDevice.h"
#include "model/IProgress.h"
#include "model/RegisterObject.h"
#include "model/TindlGroup.h"
#include "model/TindlProperty.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tdl {

class TindrelData;

class IConfigController {
public:
    virtual ~IConfigController() = default;

    virtual void Init(TindrelData* initFile) = 0;
    virtual std::string GetInitFileVersion() = 0;
    virtual std::vector<std::string> GetCommLinkNames(const std::string& productName, const std::string& protocol) = 0;
    virtual std::vector<std::string> GetDeviceNames(const std::string& optionName, const std::string& protocol) = 0;
    virtual int32_t pid() = 0;
    virtual void pid(int32_t productId) = 0;
    virtual int32_t BoardID() = 0;
    virtual std::string deviceName() = 0;
    virtual int32_t vid() = 0;
    virtual void SetCommLink(const std::string& first, const std::string& second) = 0;
    // None given leaves the current sink.
    virtual void SetProgressBar(IProgress* progress) = 0;
    virtual bool InitDevice(const std::string& productName) = 0;
    virtual bool InitDeviceFromFile(const std::string& dataFilePath) = 0;
    virtual bool ConnectDevice(const std::string& path, IDevice& device) = 0;
    virtual int16_t GetI2CRegisterCount() = 0;
    virtual std::shared_ptr<RegisterObject> GetI2CRegister(int16_t index) = 0;
    virtual int16_t GetI2CRegisterIndex(const std::string& registerName) = 0;
    virtual std::shared_ptr<RegisterObject> GetI2CRegisterByName(const std::string& registerName) = 0;
    virtual void SetI2CRegisterValue(int32_t first, int32_t second) = 0;
    // An empty name reads (writes) every register.
    virtual void ReadI2CRegister(IDevice& device, const std::string& registerName) = 0;
    virtual void WriteI2CRegister(IDevice& device, const std::string& registerName) = 0;
    virtual int16_t GetGroupCount() = 0;
    virtual std::shared_ptr<TindlGroup> GetGroup(int32_t first, int32_t second) = 0;
    virtual void WriteGroup(int32_t group) = 0;
    virtual void ReadGroup(int32_t group) = 0;
    virtual int16_t GetPropertyCount() = 0;
    virtual std::shared_ptr<TindlProperty> GetProperty(int16_t index) = 0;
    virtual std::shared_ptr<TindlProperty> GetPropertyByName(const std::string& propertyName) = 0;
    virtual std::shared_ptr<Bitset> GetPropertyBitsetByName(const std::string& bitsetName) = 0;
    virtual void SetProperty(int32_t first, int32_t second) = 0;
    virtual int32_t GetPropertyValue(int32_t property) = 0;
    virtual void ReadProperty(int32_t property) = 0;
    // An empty name reads (writes) every property.
    virtual void ReadPropertyByName(IDevice& device, const std::string& propertyName) = 0;
    virtual void WriteProperty(int32_t property) = 0;
    virtual void WritePropertyByName(IDevice& device, const std::string& propertyName) = 0;
};

} // namespace tdl
