#pragma once
// A product wizard window as the application object drives it. The wizard
// forms implement it; until one exists for a product, the application object
// says so and ends the program instead of opening a window. GUI thread only.
#include "IView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tdl {

class Document;
class IConfigController;
class IDevice;

class IWizardView : public IView {
public:
    virtual void SetCaption(const std::string& caption) = 0;
    // productClass: the board-product class the wizard works with
    // ("WirelynIOBoard", "Tarn_HD15"), empty for the USB boards.
    // False: no communication or no products.
    virtual bool Init(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device,
                      Document& document, const std::string& productClass) = 0;
    virtual void SetCurrentProduct(const std::string& productName) = 0;
    virtual void CommFailure(const std::string& message) = 0;
    virtual void UpdateUI(int32_t kind, const std::string& name) = 0;
    // The settings changed outside the wizard (a value typed in the advanced
    // view it opened): they are modified until saved.
    virtual void MarkModified() = 0;
    virtual void ShowModeless() = 0;
    // Makes the window visible and gives it the focus.
    virtual void BringUp() = 0;
    virtual void HideView() = 0;
    virtual void Unload() = 0;
    // Called when the window is unloaded (closed by the operator or Unload).
    virtual void SetOnUnload(std::function<void()> handler) = 0;
    // Lets the window go. The application object calls it rather than
    // deleting the window: the window may be inside its own close handler
    // (closing it unloads the other forms, which ends the application object).
    // It no longer calls the unload handler.
    virtual void Dispose() { delete this; }
};

} // namespace tdl
