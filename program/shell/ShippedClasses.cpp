#include "ShippedClasses.h"

#include "DependencyCheck.h"
#include "XmlComponentObject.h"

#include "CorvaneRegistration.h"
#include "com/ClassRegistry.h"
#include "error/ProgramError.h"

#include <iostream>

namespace tdl {

void RegisterShippedClasses() {
    plat::ClassRegistry& registry = plat::ClassRegistry::Instance();
    registry.Register(DependencyCheck::kXmlClass,
                      plat::ClassRegistration::InProcess([] { return std::make_shared<XmlComponentObject>(); }));
    corvane::RegisterCorvaneClasses(registry);
    try {
        registry.ApplyEnvironment();
    } catch (const plat::ProgramError& e) {
        // The shipped table stays in force; the dependency check reports what is missing.
        std::cerr << "Tindrel: class registration file not applied: " << e.Description() << "\n";
    }
}

} // namespace tdl
